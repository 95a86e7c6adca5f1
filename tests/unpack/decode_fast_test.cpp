// The fast decoding path against the careful one: every sequence of 11 code
// bits, the width of the decode table's index, at every place in its control
// byte, and every offset code behind a length byte, decoded by the careful
// path and by every build of the fast loop this processor runs, from the
// same bytes. All must give the same output, positions and end.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "format/method2_codes.h"
#include "support/test_stream.h"
#include "unpack/decode_chunks.h"
#include "unpack/input_guard.h"

namespace {

using namespace unpack;

using Bytes = std::vector<uint8_t>;

struct Run {
    DecodeEnd end;
    uint16_t readPos, writePos;
    std::vector<uint32_t> chunkEnds; // readPos << 16 | writePos at each
    Bytes out;                       // the window up to writePos
    bool operator==(const Run&) const = default;
};

// Decodes `stream` into a window that already holds `history` bytes, no two
// 256 bytes apart alike, so that every distance shows in the output. Behind
// them stands the same filler for either path, never what the other wrote,
// so that a copy which reads a byte before it is written shows too.
Run decode(const Bytes& stream, uint16_t history, FastLoop loop) {
    static uint8_t in[65536], window[65536];
    static uint32_t written = sizeof window; // the part of the window a run may have changed
    std::copy(stream.begin(), stream.end(), in);
    for (uint32_t i = 0; i < history; i++) window[i] = uint8_t(i * 7 + i / 256 * 11 + 3);
    std::fill(window + history, window + std::max<uint32_t>(written, history), 0xA5);
    InputView input = {in};
    closeInput(input, uint16_t(stream.size()));
    DecodeStream s = {input, 0, uint16_t(stream.size()), {window}, history};
    Run r;
    auto onChunkEnd = [&](DecodeStream& at) {
        r.chunkEnds.push_back(uint32_t(at.readPos) << 16 | at.writePos);
        return true;
    };
    FastLoop before = chosenFastLoop();
    chooseFastLoop(loop);
    r.end = decodeChunks(s, onChunkEnd);
    chooseFastLoop(before);
    releaseInput(input);
    r.readPos = s.readPos;
    r.writePos = s.writePos;
    // Wide pieces write a little past the output's end.
    written = std::min<uint32_t>(sizeof window, s.writePos + fastOverrun);
    r.out.assign(window, window + s.writePos);
    return r;
}

std::string bitsOf(uint32_t value, int width) {
    std::string s;
    for (int k = width - 1; k >= 0; k--) s += char('0' + (value >> k & 1));
    return s;
}

// Where the code bits begin: behind `literals` literals in the stream's
// first control byte (0 to 5, so that at least one of its six bits is left),
// or in a control byte of its own behind the first (0 to 7). The fast path
// then finds them with or without loading that control byte, and with 1 to
// 8 bits of it left.
struct Place {
    bool ownControlByte;
    int literals;
};

std::vector<Place> places() {
    std::vector<Place> v;
    for (int k = 0; k <= 5; k++) v.push_back({false, k});
    for (int k = 0; k <= 7; k++) v.push_back({true, k});
    return v;
}

// The stream up to the code bits: literals 'a', 'b', ...
teststream::Writer leadIn(const Place& p) {
    teststream::Writer w;
    if (p.ownControlByte)
        for (int k = 0; k < 6; k++) w.literal(uint8_t('A' + k));
    for (int k = 0; k < p.literals; k++) w.literal(uint8_t('a' + k));
    return w;
}

// What stands behind the code bits: its data bytes and the codes after it,
// long enough that the fast path takes the code, then damaged or ending
// somewhere. As offset bytes, 0x00 gives distance 1 or h * 256 + 1, 0x06 and
// 0x0B short distances that the copy repeats by their period, or moves in
// pieces of 8, and random bytes the rest.
Bytes randomTail() {
    std::mt19937 rng(2048);
    Bytes random(112);
    for (uint8_t& b : random) b = uint8_t(rng());
    return random;
}

std::vector<Bytes> tails() {
    return {Bytes(112, 0x00), Bytes(112, 0x06), Bytes(112, 0x0B), randomTail()};
}

// A window with no history makes most matches reach before the first byte;
// one of 4,096 bytes lets every distance copy.
const uint16_t histories[] = {0, 4096};

const struct {
    FastLoop loop;
    const char* name;
} fastLoops[] = {{FastLoop::generic, "generic"}, {FastLoop::bmi2, "bmi2"}};

// Compares the paths on `stream`; false after a difference, reported once.
bool samePaths(const Bytes& stream, const std::string& what) {
    for (uint16_t history : histories) {
        Run careful = decode(stream, history, FastLoop::none);
        for (const auto& f : fastLoops) {
            if (!fastLoopRuns(f.loop)) continue;
            Run fast = decode(stream, history, f.loop);
            if (careful == fast) continue;
            ADD_FAILURE() << what << ", history " << history << ": careful ends "
                          << int(careful.end) << " at " << careful.readPos << "/"
                          << careful.writePos << ", " << f.name << " " << int(fast.end) << " at "
                          << fast.readPos << "/" << fast.writePos;
            return false;
        }
    }
    return true;
}

TEST(FastPath, EveryCodeIndexDecodesAsOnTheCarefulPath) {
    int failures = 0;
    for (const Place& p : places())
        for (const Bytes& tail : tails())
            for (uint32_t index = 0; index < (1u << decodeTableBits) && failures < 5; index++) {
                teststream::Writer w = leadIn(p);
                w.bits(bitsOf(index, decodeTableBits));
                for (uint8_t b : tail) w.byte(b);
                failures += !samePaths(w.bytes(), "code bits " + bitsOf(index, decodeTableBits) +
                                                      " behind " + std::to_string(p.literals) +
                                                      (p.ownControlByte ? " literals, own byte"
                                                                        : " literals, first byte"));
            }
}

// Behind the length byte the offset code is looked up on its own; every
// distance up to 17 and the longest show how the copy moves a match of 9,
// 16 and 263 bytes.
TEST(FastPath, EveryOffsetCodeBehindALengthByteDecodesAsOnTheCarefulPath) {
    int failures = 0;
    const Bytes tail = randomTail();
    std::vector<int> offsetBytes = {255};
    for (int b = 0; b <= 16; b++) offsetBytes.push_back(b);
    for (const Place& p : places())
        for (uint8_t lengthByte : {1, 8, 255})
            for (int offsetByte : offsetBytes)
                for (uint32_t index = 0; index < (1u << offsetTableBits) && failures < 5; index++) {
                    teststream::Writer w = leadIn(p);
                    w.bits("1111");
                    w.byte(lengthByte);
                    w.bits(bitsOf(index, offsetTableBits));
                    w.byte(uint8_t(offsetByte));
                    for (uint8_t b : tail) w.byte(b);
                    failures += !samePaths(w.bytes(),
                                           "length byte " + std::to_string(lengthByte) +
                                               ", offset bits " + bitsOf(index, offsetTableBits) +
                                               ", offset byte " + std::to_string(offsetByte));
                }
}

// Near the chunk's limit a long code is left to the careful path unless its
// pieces fit. Runs and long matches of lengths about their piece sizes, at
// every distance from the limit up to 80 bytes: they fit, fit but for their
// pieces, or are too long, which damages the stream. The chunk ends where
// the window does, so that a piece written past the limit leaves the buffer.
TEST(FastPath, LongCodesNearTheChunksLimitDecodeAsOnTheCarefulPath) {
    const uint16_t history = 0xFFFF - 2000; // the chunk's limit is 0xFFFF
    const int room = 0xFFFF - history, nearest = 80;
    struct LongCode {
        bool run;
        int length, distance;
    };
    std::vector<LongCode> codes;
    for (int n : {12, 16, 28, 32, 72}) codes.push_back({true, n, 0});
    for (int n : {9, 16, 23, 32, 33, 48, 263})
        for (int d : {1, 12, 300}) codes.push_back({false, n, d});
    const Bytes run = randomTail();
    int failures = 0;
    for (int toGo = 0; toGo <= nearest; toGo++)
        for (const LongCode& c : codes) {
            teststream::Writer w;
            int produced = 0;
            while (room - nearest - produced > 0) {
                int n = std::min(format::maxMatch, room - nearest - produced);
                if (n < format::minMatch) {
                    w.literal('x');
                    n = 1;
                } else {
                    w.match(n, 1);
                }
                produced += n;
            }
            for (int k = toGo; k < nearest; k++) w.literal(uint8_t('a' + k % 26));
            if (c.run)
                w.literalRun(run.data(), c.length);
            else
                w.match(c.length, c.distance);
            w.literal('z');
            w.chunkEnd(false);
            for (uint8_t b : run) w.byte(b); // so that the input's end is far
            std::string what = std::string(c.run ? "run of " : "match of ") +
                               std::to_string(c.length) + ", distance " +
                               std::to_string(c.distance) + ", " + std::to_string(toGo) +
                               " bytes before the limit";
            auto careful = decode(w.bytes(), history, FastLoop::none);
            EXPECT_EQ(careful.end, c.length + 1 <= toGo ? streamEnded : streamDamaged) << what;
            for (const auto& f : fastLoops) {
                if (!fastLoopRuns(f.loop) || failures >= 5) continue;
                bool same = decode(w.bytes(), history, f.loop) == careful;
                EXPECT_TRUE(same) << what << ", " << f.name;
                failures += !same;
            }
        }
}

} // namespace
