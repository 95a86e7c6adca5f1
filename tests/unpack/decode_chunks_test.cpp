// The method-2 decoder on hand-made streams: where control, length and
// offset bytes stand, chunk ends, the largest values, and damaged streams.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/test_stream.h"
#include "unpack/decode_chunks.h"
#include "unpack/input_guard.h"

namespace {

using namespace unpack;

using Bytes = std::vector<uint8_t>;

// What one decoding left behind: the bytes produced, the number of chunk ends reported and the way
// it ended.
struct Decoded {
    Bytes out;
    int chunkEnds = 0;
    DecodeEnd end = streamEnded;
};

// Decodes a stream that fits the input buffer into an empty window. The
// bytes behind the stream are poisoned under AddressSanitizer.
Decoded decode(const Bytes& stream) {
    // Static, so the window still holds bytes of earlier runs; only those below writePos belong to
    // this one.
    static uint8_t in[65536], window[65536];
    std::copy(stream.begin(), stream.end(), in);
    InputView input = {in};
    // The size must fit 16 bits. releaseInput() has to follow before the next call copies a longer
    // stream over the closed bytes.
    closeInput(input, uint16_t(stream.size()));
    DecodeStream s = {input, 0, uint16_t(stream.size()), {window}, 0};
    Decoded d;
    auto onChunkEnd = [&](DecodeStream&) {
        d.chunkEnds++;
        return true;
    };
    d.end = decodeChunks(s, onChunkEnd);
    releaseInput(input);
    d.out.assign(window, window + s.writePos);
    return d;
}

Bytes repeat(const Bytes& b, int times) {
    Bytes r;
    for (int i = 0; i < times; i++) r.insert(r.end(), b.begin(), b.end());
    return r;
}

// A stream written out byte by byte, with the bytes and the number of chunk ends it must give.
// `what` becomes the test's name, so it may hold only letters, digits and underscores.
struct Example {
    const char* what;
    Bytes stream;
    Bytes out;
    int chunkEnds;
};

class ExampleStream : public testing::TestWithParam<Example> {};

TEST_P(ExampleStream, DecodesToItsBytes) {
    Decoded d = decode(GetParam().stream);
    EXPECT_EQ(d.end, streamEnded);
    EXPECT_EQ(d.out, GetParam().out);
    EXPECT_EQ(d.chunkEnds, GetParam().chunkEnds);
}

const Bytes abc = {0x61, 0x62, 0x63};
const Bytes abcdef = {0x61, 0x62, 0x63, 0x64, 0x65, 0x66};

// In the first case 04 is two skipped bits, three 0 bits for the literals, and 100. 9E continues
// with 100: together 10010 is length 6 and 0 the offset's high part, which byte 02 makes distance
// 3. Its remaining 1111 with length byte 00 ends the chunk, and the last 0 says that no other
// follows. In the second case 1111 is split over 93 and C0, which puts C0 between offset byte 05
// and length byte 00.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExampleStream,
    testing::Values(
        Example{"ControlByteAfterTheLiteralItsLastBitsCoded",
                {0x04, 0x61, 0x62, 0x63, 0x9E, 0x02, 0x00},
                repeat(abc, 3),
                1},
        Example{"ControlByteBetweenOffsetAndLengthByte",
                {0x00, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x93, 0x05, 0xC0, 0x00},
                repeat(abcdef, 2),
                1},
        Example{"TwoSkippedBitsAreIgnored",
                {0xC0, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x93, 0x05, 0xC0, 0x00},
                repeat(abcdef, 2),
                1},
        Example{"EmptyStream", {0x3C, 0x00}, {}, 1},
        Example{"DistanceOneRepeatsTheLastByte", {0x14, 0x61, 0x00, 0xF0, 0x00}, Bytes(6, 0x61), 1},
        Example{"TwoChunks",
                {0x04, 0x61, 0x62, 0x63, 0x9F, 0x02, 0x00, 0x78, 0x7A, 0x00},
                [] {
                    // The first chunk ends in 9F, not 9E: its last bit announces another chunk,
                    // which adds one literal, 7A.
                    Bytes b = repeat(abc, 3);
                    b.push_back(0x7A);
                    return b;
                }(),
                2}),
    [](const auto& i) { return std::string(i.param.what); });

// The largest values, written by the test writer and checked byte by byte.
TEST(DecodeChunks, LargestValues) {
    std::mt19937 rng(7);
    // 4,096 literals are just enough history for the longest distance.
    Bytes data(4096);
    for (auto& b : data) b = uint8_t(rng());
    teststream::Writer w;
    for (uint8_t b : data) w.literal(b);
    Bytes expect = data;
    w.match(263, 4096); // length byte FF, offset code 111101, offset byte FF
    // Appending one byte at a time lets a copy read bytes it has itself added, as the decoder
    // must.
    for (int i = 0; i < 263; i++) expect.push_back(expect[expect.size() - 4096]);
    // Length 2 has an offset byte but no offset code, so 256 is its longest distance.
    w.match(2, 256); // 110 and offset byte FF
    for (int i = 0; i < 2; i++) expect.push_back(expect[expect.size() - 256]);
    Bytes run(72);
    for (auto& b : run) b = uint8_t(rng());
    w.literalRun(run.data(), 72); // v = 1111
    expect.insert(expect.end(), run.begin(), run.end());
    w.chunkEnd(false);
    Decoded d = decode(w.bytes());
    EXPECT_EQ(d.end, streamEnded);
    EXPECT_EQ(d.out, expect);
}

// Every length and every offset-code value, each at a distance that tells
// them apart.
TEST(DecodeChunks, EveryLengthAndOffsetCode) {
    Bytes data(4096);
    std::mt19937 rng(11);
    for (auto& b : data) b = uint8_t(rng());
    teststream::Writer w;
    for (uint8_t b : data) w.literal(b);
    Bytes expect = data;
    for (int h = 0; h < 16; h++) {
        for (int len = 3; len <= 10; len++) {
            // `h` is the offset code's value and the rest the offset byte plus 1. For h = 1 and
            // len = 3 that is 256 + 1 + 112 = 369. The largest possible is 4,096, which the
            // literals above cover.
            int dist = h * 256 + 1 + (len * 37 + h) % 256;
            w.match(len, dist);
            for (int i = 0; i < len; i++) expect.push_back(expect[expect.size() - dist]);
        }
    }
    // Steps of 51 meet both ends of the range: 1, 52, 103, 154, 205, 256.
    for (int dist = 1; dist <= 256; dist += 51) {
        w.match(2, dist);
        for (int i = 0; i < 2; i++) expect.push_back(expect[expect.size() - dist]);
    }
    w.chunkEnd(false);
    Decoded d = decode(w.bytes());
    EXPECT_EQ(d.end, streamEnded);
    EXPECT_EQ(d.out, expect);
}

// Short distances repeat their last bytes at every length, also where the
// decoder copies in wide pieces (a long stream keeps it on its fast path).
TEST(DecodeChunks, ShortDistancesRepeatTheirBytesAtEveryLength) {
    std::mt19937 rng(5);
    teststream::Writer w;
    Bytes expect;
    for (int i = 0; i < 300; i++) {
        uint8_t b = uint8_t(rng());
        w.literal(b);
        expect.push_back(b);
    }
    for (int dist = 1; dist <= 17; dist++) {
        // Lengths on either side of 8 and 16, then long ones up to the largest.
        for (int len : {2, 3, 7, 8, 9, 15, 16, 17, 31, 100, 263}) {
            w.match(len, dist);
            for (int i = 0; i < len; i++) expect.push_back(expect[expect.size() - dist]);
            uint8_t b = uint8_t(rng()); // a fresh byte, so that each copy shows
            w.literal(b);
            expect.push_back(b);
        }
    }
    w.chunkEnd(false);
    // All of this is one chunk, which may yield 16,384 bytes at most; it comes to 8,494. Should
    // added cases pass the limit, this fails here and not as a seeming decoder error.
    ASSERT_LE(expect.size(), 16384u);
    Decoded d = decode(w.bytes());
    EXPECT_EQ(d.end, streamEnded);
    EXPECT_EQ(d.out, expect);
}

// From its third byte on, the match reads what it has just written, since only two bytes stand
// before it.
TEST(DecodeChunks, OverlappingCopyRepeatsBytesInOrder) {
    teststream::Writer w;
    w.literal('a'), w.literal('b');
    w.match(9, 2); // ababababa, not a block copy of "ab" garbage
    w.chunkEnd(false);
    Decoded d = decode(w.bytes());
    EXPECT_EQ(std::string(d.out.begin(), d.out.end()), "abababababa");
}

struct Damage {
    const char* what;
    Bytes stream;
};

// Builds the stream for one kind of damage. The first two kinds still get a proper chunk end, so
// that nothing but the damage named can stop the decoder.
Bytes damagedStream(const char* what) {
    teststream::Writer w;
    std::string kind = what;
    if (kind == "DistanceBeforeFirstByte") {
        w.literal('a');
        // Only one byte is out, so distance 2 points one byte before the window's start.
        w.match(3, 2);
    } else if (kind == "ChunkProducesTooMuch") {
        w.literal('a');
        // 62 matches would still fit, at 1 + 62 * 263 = 16,307 bytes; the 63rd crosses the limit
        // of 16,384.
        for (int i = 0; i < 63; i++) w.match(263, 1);
        w.match(2, 1); // 1 + 63 * 263 + 2 = 16,572 bytes in one chunk
    } else if (kind == "LiteralRunPastTheInput") {
        w.bits("10111"), w.bits("1111"); // 72 bytes announced, 3 present
        for (int i = 0; i < 3; i++) w.byte('x');
        // Returned without a chunk end, so that the input stops inside the run.
        return w.bytes();
    }
    w.chunkEnd(false);
    return w.bytes();
}

class DamagedStream : public testing::TestWithParam<Damage> {};

TEST_P(DamagedStream, StopsInsideTheBuffers) {
    // Only the kind of end is compared; what was decoded before the damage is left open.
    EXPECT_EQ(decode(GetParam().stream).end, streamDamaged);
}

// The cut stream is the first example above without its final length byte. In the 200 zero bytes
// every code is a literal, so the input runs out before a chunk end comes.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedStream,
    testing::Values(Damage{"Empty", {}},
                    Damage{"CutBeforeTheChunkEnd", {0x04, 0x61, 0x62, 0x63, 0x9E, 0x02}},
                    Damage{"NoEndAtAll", Bytes(200, 0x00)},
                    Damage{"DistanceBeforeFirstByte", damagedStream("DistanceBeforeFirstByte")},
                    Damage{"ChunkProducesTooMuch", damagedStream("ChunkProducesTooMuch")},
                    Damage{"LiteralRunPastTheInput", damagedStream("LiteralRunPastTheInput")}),
    [](const auto& i) { return std::string(i.param.what); });

TEST(DecodeChunks, ChunkOfExactly16384BytesIsAllowed) {
    teststream::Writer w;
    w.literal('a');
    for (int i = 0; i < 62; i++) w.match(263, 1);
    // Fills the chunk to its last byte: 1 + 62 * 263 = 16,307, which leaves a match of 77.
    w.match(16384 - 1 - 62 * 263, 1);
    w.chunkEnd(false);
    Decoded d = decode(w.bytes());
    EXPECT_EQ(d.end, streamEnded);
    EXPECT_EQ(d.out, Bytes(16384, 'a'));
}

// Random and mutated streams: whatever the bytes, decoding stays inside its
// buffers (the sanitizers watch) and ends.
TEST(DecodeChunks, RandomAndMutatedStreamsEnd) {
    std::mt19937 rng(2024);
    Bytes data(3000);
    // Every seventh byte is random and the others cycle through five letters, which gives the
    // encoder both literals and matches.
    for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i % 7 == 0 ? rng() : 'a' + i % 5);
    // Chunks of 1,000 bytes put several chunk ends in the stream, where changes can hit them too.
    Bytes good = teststream::encode(data, 1000);
    for (int round = 0; round < 3000; round++) {
        Bytes s;
        // Odd rounds decode 0 to 399 random bytes. Even rounds change 1 to 5 bytes of the good
        // stream, and those divisible by 3 also cut it short. The seed is fixed, so a failing
        // round comes back on the next run.
        if (round % 2) {
            s.resize(rng() % 400);
            for (auto& b : s) b = uint8_t(rng());
        } else {
            s = good;
            for (int k = 0; k < 1 + round % 5; k++) s[rng() % s.size()] = uint8_t(rng());
            if (round % 3 == 0) s.resize(rng() % s.size());
        }
        Decoded d = decode(s);
        EXPECT_LE(d.out.size(), 65535u);
    }
}

} // namespace
