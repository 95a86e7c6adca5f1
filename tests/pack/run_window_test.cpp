// The run window against the plain minimum of the last 16 keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "pack/run_window.h"

namespace {

struct Sequence {
    const char* what;
    int alphabet; // keys drawn from 0 to alphabet - 1; few values give many ties
    size_t length;
};

class RunWindowTest : public testing::TestWithParam<Sequence> {};

TEST_P(RunWindowTest, GivesTheSmallestOfTheLast16) {
    std::mt19937_64 rng(GetParam().alphabet);
    pack::RunWindow w;
    std::vector<uint64_t> keys;
    for (size_t i = 0; i < GetParam().length; i++) {
        uint64_t key = rng() % uint64_t(GetParam().alphabet);
        // Now and then the largest key there is, as an unreached source is.
        if (rng() % 7 == 0) key = pack::RunWindow::none;
        keys.push_back(key);
        uint64_t want =
            *std::min_element(keys.end() - std::ptrdiff_t(std::min<size_t>(16, i + 1)), keys.end());
        ASSERT_EQ(w.push(key), want) << "key " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, RunWindowTest,
                         testing::Values(Sequence{"ties", 3, 200}, Sequence{"wide", 1 << 30, 500},
                                         Sequence{"shorter_than_a_block", 1000, 15}),
                         [](const testing::TestParamInfo<Sequence>& i) { return i.param.what; });

// Falling keys: each block's minimum is its last key, so the window must not
// keep a block's smallest key past its 16th successor.
TEST(RunWindow, ForgetsKeysOlderThan16) {
    pack::RunWindow w;
    for (uint64_t k = 100; k > 60; k--) w.push(k);
    for (int i = 1; i <= 40; i++)
        EXPECT_EQ(w.push(1000 + uint64_t(i)), i < 16 ? 61u : 1000u + uint64_t(i - 15)) << i;
}

} // namespace
