// The reach queue against a plain list of every reach added: its front is
// the cheapest reach that still reaches, the newest of equals.
#include <gtest/gtest.h>

#include <random>

#include "pack/reach_queue.h"

namespace {

// The cheapest of the reaches that end at `target` or later, the newest
// winning ties; nullptr for none.
const pack::Reach* cheapest(const std::vector<pack::Reach>& all, uint32_t target) {
    const pack::Reach* best = nullptr;
    for (const pack::Reach& r : all)
        if (r.end >= target && (best == nullptr || r.cost <= best->cost)) best = &r;
    return best;
}

struct Pattern {
    const char* what;
    uint32_t drift;  // cost per source position
    int costSpread;  // how far a new reach's cost strays from that
    int reachChance; // in 8: how often a source adds a reach
};

class ReachQueueTest : public testing::TestWithParam<Pattern> {};

// Reaches as the parser makes them: one per source at most, ends that never
// fall, costs that drift with their source, each expired as the targets pass.
TEST_P(ReachQueueTest, FrontIsTheCheapestStillReaching) {
    std::mt19937 rng(GetParam().costSpread);
    pack::ReachQueue q;
    std::vector<pack::Reach> all;
    uint32_t lastEnd = 0, maxSize = 0;
    for (uint32_t j = pack::longStart; j < 5000; j++) {
        uint32_t source = j - pack::longStart;
        if (int(rng() % 8) < GetParam().reachChance) {
            uint32_t end = std::max(lastEnd, source + pack::longStart + uint32_t(rng() % 255));
            lastEnd = end;
            uint32_t cost =
                GetParam().drift * source + uint32_t(rng() % uint32_t(GetParam().costSpread));
            pack::Reach r = {end, cost, uint16_t(source), uint16_t(1 + rng() % 4096)};
            bool wasFront = q.push(r);
            all.push_back(r);
            EXPECT_EQ(wasFront, q.size() == 1 && q.front().from == r.from) << j;
        }
        maxSize = std::max(maxSize, q.size());
        q.expire(j);
        const pack::Reach* want = cheapest(all, j);
        ASSERT_EQ(q.empty(), want == nullptr) << j;
        if (want == nullptr) continue;
        EXPECT_EQ(q.front().cost, want->cost) << j;
        EXPECT_EQ(q.front().from, want->from) << j;
    }
    EXPECT_LE(maxSize, pack::ReachQueue::bound);
}

INSTANTIATE_TEST_SUITE_P(Reaches, ReachQueueTest,
                         testing::Values(Pattern{"costs_in_order", 9, 1, 8},
                                         Pattern{"costs_mixed", 9, 3000, 8},
                                         Pattern{"many_ties", 0, 3, 8},
                                         Pattern{"sparse", 9, 300, 2}),
                         [](const testing::TestParamInfo<Pattern>& i) { return i.param.what; });

// The most a queue holds: a reach from every source, each as long as a
// match goes and cheaper than the ones before it, none ever made useless.
TEST(ReachQueue, HoldsTheBoundWhenEveryReachStays) {
    pack::ReachQueue q;
    uint32_t most = 0;
    for (uint32_t j = pack::longStart; j < 2000; j++) {
        uint32_t source = j - pack::longStart;
        q.push({source + pack::maxMatch, 100000 + source, uint16_t(source), 1});
        most = std::max(most, q.size());
        q.expire(j);
    }
    EXPECT_EQ(most, pack::ReachQueue::bound);
}

TEST(ReachQueue, DropsAReachThatEndsBeforeTheBack) {
    pack::ReachQueue q;
    q.push({100, 10, 1, 1});
    q.push({200, 20, 2, 1});
    EXPECT_FALSE(q.push({150, 30, 3, 1})); // out of order, dearer
    EXPECT_EQ(q.size(), 2u);
    EXPECT_TRUE(q.push({250, 5, 4, 1})); // ends later, cheaper: the others are of no use
    EXPECT_EQ(q.size(), 1u);
    EXPECT_EQ(q.front().from, 4);
}

} // namespace
