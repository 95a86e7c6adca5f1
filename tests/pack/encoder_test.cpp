// The method-2 encoder against the extractor's decoder, against an
// exhaustive search for the cheapest parse, and across levels and threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "pack/optimal_parse.h"
#include "pack_test_support.h"
#include "support/test_name.h"

namespace {

using namespace unpack;

using namespace packtest;

struct Case {
    const char* what;
    Bytes data;
};

std::vector<Case> edgeCases() {
    Bytes block = randomBytes(4096, 7);
    return {
        {"empty", {}},
        {"one byte", {0x41}},
        {"run longer than 263", Bytes(1000, 'a')},
        {"distance exactly 4096", concat({block, Bytes(block.begin(), block.begin() + 300)})},
        {"incompressible, several chunks", randomBytes(100000, 1)},
        {"repetitive, several chunks", Bytes(200000, 0)},
        {"prose, several segments", prose(600000, 3)},
        {"one chunk exactly", prose(16384, 4)},
        {"one byte past a chunk", prose(16385, 5)},
    };
}

struct LevelCase {
    Case c;
    int level;
};

class RoundTrip : public testing::TestWithParam<LevelCase> {};

// Whatever the data and the level, the extractor's decoder gives it back,
// every chunk within the buffers, the CRCs as the encoder reported them.
TEST_P(RoundTrip, DecodesToTheInputWithinTheChunkLimits) {
    const Bytes& data = GetParam().c.data;
    pack::EncodeOptions o;
    o.level = GetParam().level;
    Bytes stream;
    pack::EncodedStream e =
        pack::encodeMethod2(data.data(), data.size(), o, [&](const uint8_t* b, size_t n) {
            stream.insert(stream.end(), b, b + n);
        });
    ASSERT_TRUE(e.complete);
    EXPECT_EQ(e.size, stream.size());
    Decoded d = decode(stream);
    EXPECT_EQ(d.stream.end, goOn);
    EXPECT_EQ(d.data, data);
    EXPECT_EQ(d.stream.unread, 0u);
    EXPECT_EQ(d.stream.packedCrc, e.packedCrc);
    EXPECT_EQ(d.stream.unpackedCrc, e.unpackedCrc);
    // Cut at every 16,384 bytes: the fewest chunk ends there can be.
    uint32_t chunks = data.empty() ? 1 : uint32_t((data.size() + 16383) / 16384);
    EXPECT_EQ(e.chunkEnds, chunks);
    EXPECT_EQ(d.stream.chunkEnds, chunks);
    EXPECT_LE(d.stream.largestChunkOutput, format::maxChunkOutput);
    EXPECT_LE(d.stream.largestChunkInput, format::refillMark);
}

std::vector<LevelCase> levelCases() {
    std::vector<LevelCase> v;
    for (const Case& c : edgeCases())
        for (int level = 1; level <= 9; level++) v.push_back({c, level});
    return v;
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, RoundTrip, testing::ValuesIn(levelCases()),
                         [](const testing::TestParamInfo<LevelCase>& i) {
                             return testName(i.param.c.what) + "_level" +
                                    std::to_string(i.param.level);
                         });

// The cheapest stream by trying every token at every position: a literal,
// each run length, and every length at every distance, with the bit counts
// taken from the code tables as the format gives them. Matches and runs stay
// inside their chunk.
size_t cheapestStreamSize(const Bytes& data, size_t chunk) {
    const size_t n = data.size();
    const int offsetBits[16] = {1, 3, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6};
    const int lengthBits[9] = {0, 0, 3, 4, 4, 4, 5, 5, 5};
    std::vector<uint64_t> best(n + 1, 0);
    for (size_t i = n; i-- > 0;) {
        size_t end = std::min(n, (i / chunk + 1) * chunk);
        uint64_t b = 9 + best[i + 1];
        for (size_t len = 12; len <= 72 && i + len <= end; len += 4)
            b = std::min(b, 9 + 8 * len + best[i + len]);
        for (size_t dist = 1; dist <= 4096 && dist <= i; dist++) {
            for (size_t len = 1; len <= 263 && i + len <= end; len++) {
                if (data[i + len - 1] != data[i + len - 1 - dist]) break;
                if (len == 1) continue;
                uint64_t bits;
                if (len == 2) {
                    if (dist > 256) continue;
                    bits = 3 + 8;
                } else {
                    int code = len <= 8 ? lengthBits[len] : 4 + 8;
                    bits = uint64_t(code + offsetBits[(dist - 1) >> 8] + 8);
                }
                b = std::min(b, bits + best[i + len]);
            }
        }
        best[i] = b;
    }
    size_t chunks = n == 0 ? 1 : (n + chunk - 1) / chunk;
    // Two skipped bits; every chunk end is 1111, a zero byte and one bit.
    uint64_t bits = 2 + best[0] + 13 * chunks;
    return size_t((bits + 7) / 8);
}

struct SearchCase {
    const char* what;
    Bytes data;
    int chunkSize;
};

class ExhaustiveSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(ExhaustiveSearch, LevelNineIsAsShortAsTheCheapestParse) {
    const SearchCase& c = GetParam();
    Bytes stream = encodeAt(c.data, 9, c.chunkSize);
    EXPECT_EQ(stream.size(), cheapestStreamSize(c.data, size_t(c.chunkSize)));
    EXPECT_EQ(decode(stream).data, c.data);
}

std::vector<SearchCase> searchCases() {
    Bytes block = randomBytes(3000, 11);
    Bytes mixed;
    std::mt19937 rng(5);
    while (mixed.size() < 4000) {
        // Copies at all kinds of distances and lengths between fresh bytes.
        size_t len = 1 + rng() % 40;
        if (mixed.size() > 100 && rng() % 2) {
            size_t dist = 1 + rng() % std::min<size_t>(mixed.size(), 4096);
            for (size_t k = 0; k < len; k++) mixed.push_back(mixed[mixed.size() - dist]);
        } else {
            Bytes fresh = randomBytes(len, uint32_t(rng()), 1 + int(rng() % 255));
            mixed.insert(mixed.end(), fresh.begin(), fresh.end());
        }
    }
    return {
        {"empty", {}, 16384},
        {"one byte", {7}, 16384},
        {"two bytes", text("aa"), 16384},
        {"run", Bytes(700, 'x'), 16384},
        {"abc repeated", repeat(text("abc"), 200), 16384},
        {"two letters", randomBytes(2500, 2, 2), 16384},
        {"four letters", randomBytes(2500, 3, 4), 16384},
        {"random bytes", randomBytes(1500, 4), 16384},
        {"prose", prose(3000, 6), 16384},
        {"copies at every distance", mixed, 16384},
        {"repeat at 4096",
         concat({block, randomBytes(1096, 12), Bytes(block.begin(), block.begin() + 400)}), 16384},
        {"small chunks", prose(2000, 8), 100},
        {"small chunks of a run", Bytes(1000, 'z'), 64},
    };
}

INSTANTIATE_TEST_SUITE_P(SmallInputs, ExhaustiveSearch, testing::ValuesIn(searchCases()),
                         [](const testing::TestParamInfo<SearchCase>& i) {
                             return testName(i.param.what);
                         });

// The cheapest parse cannot lose to any other level's parse of the same chunks.
TEST(Levels, NineIsNeverLargerThanAnyOther) {
    for (const Bytes& data : {prose(200000, 21), randomBytes(50000, 22, 16), Bytes(70000, 1)}) {
        size_t nine = encodeAt(data, 9).size();
        for (int level = 1; level < 9; level++)
            EXPECT_LE(nine, encodeAt(data, level).size()) << "level " << level;
    }
}

// Segments are parsed and coded on any thread, in any order, more threads
// than segments included; the stream, and where it stops when it outgrows
// its limit, are the same.
TEST(Threads, TheStreamIsTheSameWhateverTheirNumber) {
    Bytes data = concat({prose(700000, 31), randomBytes(100000, 32, 8)});
    Bytes noise = randomBytes(900000, 33);
    for (int level : {1, 4, 6, 9}) {
        pack::EncodeOptions one, stopped;
        one.level = stopped.level = level;
        one.threads = stopped.threads = 1;
        stopped.sizeLimit = noise.size() / 2;
        const Bytes whole = encode(data, one), cut = encode(noise, stopped);
        for (int threads : {2, 3, 8, 40}) {
            pack::EncodeOptions many = one, stoppedMany = stopped;
            many.threads = stoppedMany.threads = threads;
            EXPECT_EQ(encode(data, many), whole) << "level " << level << ", " << threads;
            EXPECT_EQ(encode(noise, stoppedMany), cut) << "level " << level << ", " << threads;
        }
    }
}

// Data built so that the cheapest parse must use each code: literals, runs of
// every length, matches of every length class and offset codes 0 to 15.
TEST(Codes, EveryCodeIsUsed) {
    std::mt19937 rng(41);
    Bytes data = randomBytes(4200, 40);
    auto fresh = [&](size_t n) {
        for (size_t k = 0; k < n; k++) data.push_back(uint8_t(rng()));
    };
    // A copy of `len` bytes from `dist` back, then a byte that ends it there.
    auto copy = [&](size_t len, size_t dist) {
        size_t from = data.size() - dist;
        for (size_t k = 0; k < len; k++) data.push_back(data[data.size() - dist]);
        data.push_back(uint8_t(data[from + len] ^ 0x55));
    };
    for (int h = 0; h < 16; h++) copy(6, size_t(h) * 256 + 37);
    for (size_t len = 2; len <= 12; len++) copy(len, 200);
    copy(263, 3000);
    copy(150, 1000);
    for (size_t run = 12; run <= 72; run += 4) {
        fresh(run - 1); // with the byte that ended the copy before
        copy(30, 500);
    }

    pack::OptimalParser parser;
    parser.reset({data.data(), 0, data.size()});
    std::vector<pack::Token> tokens;
    std::set<std::string> used;
    for (size_t start = 0; start < data.size(); start += 16384)
        parser.parse(start, std::min(data.size(), start + 16384), tokens);
    for (pack::Token t : tokens) {
        if (t.distance == 0) {
            used.insert(t.length == 1 ? "literal" : "run " + std::to_string(t.length));
            continue;
        }
        used.insert("length " + std::to_string(t.length <= 9 ? t.length : 10));
        if (t.length == 263) used.insert("length 263");
        if (t.length > 2) used.insert("offset " + std::to_string((t.distance - 1) >> 8));
    }
    std::vector<std::string> missing;
    auto want = [&](const std::string& code) {
        if (!used.count(code)) missing.push_back(code);
    };
    want("literal");
    for (int run = 12; run <= 72; run += 4) want("run " + std::to_string(run));
    for (int len = 2; len <= 10; len++) want("length " + std::to_string(len));
    want("length 263");
    for (int h = 0; h < 16; h++) want("offset " + std::to_string(h));
    EXPECT_TRUE(missing.empty()) << testing::PrintToString(missing);
    EXPECT_EQ(decode(encodeAt(data, 9)).data, data);
}

} // namespace
