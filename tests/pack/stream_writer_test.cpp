// The stream writer: control bytes where the decoder looks for them, against
// the format's example streams and the hand-made test writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "pack/stream_join.h"
#include "pack/stream_writer.h"
#include "support/test_name.h"
#include "support/test_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A step of a test stream: a literal byte, a match, or a chunk end.
struct Step {
    enum Kind { literal, run, match, chunkEnd } kind;
    int a = 0, b = 0; // the byte; the run's length; the match's length and distance; more
};

template <class Writer>
void apply(Writer& w, const Step* from, const Step* to, const Bytes& runBytes) {
    for (const Step* s = from; s != to; s++) {
        switch (s->kind) {
        case Step::literal: w.literal(uint8_t(s->a)); break;
        case Step::run: w.literalRun(runBytes.data(), s->a); break;
        case Step::match: w.match(s->a, s->b); break;
        case Step::chunkEnd: w.chunkEnd(s->a != 0); break;
        }
    }
}

Bytes write(const std::vector<Step>& steps, const Bytes& runBytes = Bytes(72, 0x33)) {
    pack::StreamWriter w;
    apply(w, steps.data(), steps.data() + steps.size(), runBytes);
    return w.bytes();
}

struct Example {
    const char* what;
    std::vector<Step> steps;
    Bytes stream;
};

class ExampleStream : public testing::TestWithParam<Example> {};

TEST_P(ExampleStream, IsWrittenByteForByte) {
    EXPECT_EQ(write(GetParam().steps), GetParam().stream);
}

const Step a = {Step::literal, 0x61}, b = {Step::literal, 0x62}, c = {Step::literal, 0x63};
const Step last = {Step::chunkEnd, 0}, more = {Step::chunkEnd, 1};

INSTANTIATE_TEST_SUITE_P(
    FormatExamples, ExampleStream,
    testing::Values(
        Example{"empty", {last}, {0x3C, 0x00}},
        Example{"abc three times",
                {a, b, c, {Step::match, 6, 3}, last},
                {0x04, 0x61, 0x62, 0x63, 0x9E, 0x02, 0x00}},
        Example{"literal behind a full control byte",
                {a,
                 b,
                 c,
                 {Step::literal, 0x64},
                 {Step::literal, 0x65},
                 {Step::literal, 0x66},
                 {Step::match, 6, 6},
                 last},
                {0x00, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x93, 0x05, 0xC0, 0x00}},
        Example{"distance 1", {a, {Step::match, 5, 1}, last}, {0x14, 0x61, 0x00, 0xF0, 0x00}},
        Example{"two chunks",
                {a, b, c, {Step::match, 6, 3}, more, {Step::literal, 0x7A}, last},
                {0x04, 0x61, 0x62, 0x63, 0x9F, 0x02, 0x00, 0x78, 0x7A, 0x00}}),
    [](const testing::TestParamInfo<Example>& i) { return testName(i.param.what); });

std::vector<Step> randomSteps(std::mt19937& rng, teststream::Writer* t, const Bytes& runBytes) {
    std::vector<Step> steps;
    int n = 1 + int(rng() % 60);
    for (int i = 0; i < n; i++) {
        switch (rng() % 4) {
        case 0: {
            int v = int(rng() & 0xFF);
            steps.push_back({Step::literal, v});
            if (t) t->literal(uint8_t(v));
            break;
        }
        case 1: {
            int len = 12 + 4 * int(rng() % 16);
            steps.push_back({Step::run, len});
            if (t) t->literalRun(runBytes.data(), len);
            break;
        }
        case 2: {
            int len = 2 + int(rng() % 262);
            int dist = 1 + int(rng() % (len == 2 ? 256 : 4096));
            steps.push_back({Step::match, len, dist});
            if (t) t->match(len, dist);
            break;
        }
        default:
            steps.push_back(more);
            if (t) t->chunkEnd(true);
        }
    }
    steps.push_back(last);
    if (t) t->chunkEnd(false);
    return steps;
}

// Random streams of every kind of step come out as the test writer, which
// places its bits one by one, writes them.
TEST(StreamWriter, AgreesWithTheBitByBitWriter) {
    std::mt19937 rng(17);
    Bytes runBytes(72);
    for (uint8_t& x : runBytes) x = uint8_t(rng());
    for (int round = 0; round < 200; round++) {
        teststream::Writer t;
        std::vector<Step> steps = randomSteps(rng, &t, runBytes);
        ASSERT_EQ(write(steps, runBytes), t.bytes()) << "round " << round;
    }
}

// A stream cut into pieces, each counted, then written behind the code bits
// of those before it, and joined, is the stream written in one go: pieces
// of a few bits that take no control byte of their own, pieces that begin
// on a full control byte, and long ones.
TEST(StreamWriter, PiecesWrittenApartJoinToTheSameStream) {
    std::mt19937 rng(23);
    Bytes runBytes(72);
    for (uint8_t& x : runBytes) x = uint8_t(rng());
    for (int round = 0; round < 300; round++) {
        std::vector<Step> steps = randomSteps(rng, nullptr, runBytes);
        std::vector<size_t> cuts = {0, steps.size()};
        for (int k = int(rng() % 6); k > 0; k--) cuts.push_back(rng() % (steps.size() + 1));
        std::sort(cuts.begin(), cuts.end());
        Bytes joined;
        pack::StreamJoin join(
            UINT64_MAX, [&](const uint8_t* b, size_t n) { joined.insert(joined.end(), b, b + n); });
        uint64_t bitsBefore = 0;
        for (size_t c = 0; c + 1 < cuts.size(); c++) {
            const Step *from = steps.data() + cuts[c], *to = steps.data() + cuts[c + 1];
            pack::CodeBitCounter counter;
            apply(counter, from, to, runBytes);
            pack::StreamWriter piece(pack::ControlBytes::freeAfter(bitsBefore));
            apply(piece, from, to, runBytes);
            ASSERT_EQ(counter.codeBits(), piece.codeBits());
            join.add(piece, 0, nullptr, 0);
            bitsBefore += counter.codeBits();
        }
        pack::EncodedStream e = join.finish();
        ASSERT_EQ(joined, write(steps, runBytes)) << "round " << round;
        EXPECT_EQ(e.size, joined.size());
    }
}

// A stretch of literals costs what its cheapest split into single literals
// and runs costs.
TEST(StreamWriter, LiteralsTakeTheCheapestSplit) {
    Bytes bytes(400, 0x20);
    std::vector<uint64_t> cheapest(bytes.size() + 1, 0);
    for (size_t k = 1; k <= bytes.size(); k++) {
        cheapest[k] = cheapest[k - 1] + 9;
        for (size_t run = 12; run <= 72 && run <= k; run += 4)
            cheapest[k] = std::min(cheapest[k], cheapest[k - run] + 9 + 8 * run);
    }
    for (size_t k = 0; k <= bytes.size(); k++) {
        pack::StreamWriter w;
        w.literals(bytes.data(), k);
        EXPECT_EQ(w.cost(), cheapest[k]) << k << " literals";
        EXPECT_EQ(w.bytes().size() * 8, ((w.cost() + 2 + 7) / 8) * 8) << k << " literals";
    }
}

} // namespace
