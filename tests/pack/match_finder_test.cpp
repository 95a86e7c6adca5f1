// The match finders against a search of every distance: the tree's records
// are exactly the nearest match of each length, and the chains, deep enough,
// find the longest.
#include "pack/match_finder.h"

#include <gtest/gtest.h>

#include "pack_test_support.h"

namespace {

using namespace packtest;

// Prose, then bytes of a small alphabet, whose trees grow deep, then both
// again, past the window's 4,096 bytes.
Bytes data() {
    Bytes d = prose(6000, 11);
    Bytes few = randomBytes(5000, 12);
    for (uint8_t& b : few) b = uint8_t('a' + b % 3);
    d.insert(d.end(), few.begin(), few.end());
    Bytes again = prose(3000, 11);
    d.insert(d.end(), again.begin(), again.end());
    return d;
}

int lengthAt(const Bytes& d, size_t pos, size_t distance) {
    const int limit = int(std::min<size_t>(pack::maxMatch, d.size() - pos));
    return pack::commonLength(d.data() + pos, d.data() + pos - distance, 0, limit);
}

// Nearest first: each match longer than every nearer one; length 2 only
// within 256 bytes.
std::vector<pack::Match> records(const Bytes& d, size_t pos) {
    std::vector<pack::Match> out;
    int best = 1;
    for (size_t dist = 1; dist <= std::min<size_t>(pos, pack::maxDistance); dist++) {
        int n = lengthAt(d, pos, dist);
        if (n <= best || (n == 2 && dist > pack::maxShortDistance)) continue;
        out.push_back({uint16_t(n), uint16_t(dist)});
        best = n;
    }
    return out;
}

TEST(TreeMatchFinder, RecordsAreTheNearestMatchOfEveryLength) {
    const Bytes d = data();
    pack::TreeMatchFinder finder;
    finder.reset({d.data(), 0, d.size()});
    pack::Match found[pack::maxMatch];
    size_t wrong = 0;
    for (size_t pos = 0; pos + 3 <= d.size(); pos++) {
        const int n = finder.find(pos, found);
        const std::vector<pack::Match> want = records(d, pos);
        bool same = size_t(n) == want.size();
        for (size_t i = 0; same && i < want.size(); i++)
            same = found[i].length == want[i].length && found[i].distance == want[i].distance;
        if (!same && wrong++ < 5) ADD_FAILURE() << "records differ at " << pos;
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(ChainMatchFinder, DeepEnoughFindsTheLongestMatch) {
    const Bytes d = data();
    pack::ChainMatchFinder finder(pack::maxDistance);
    finder.reset({d.data(), 0, d.size()});
    size_t wrong = 0;
    for (size_t pos = 0; pos + 3 <= d.size(); pos++) {
        const pack::Match m = finder.longest(pos, pack::maxMatch);
        const std::vector<pack::Match> want = records(d, pos);
        const int longest = want.empty() ? 0 : want.back().length;
        if (longest < 3) continue;
        const bool right = m.length == longest && m.distance <= pack::maxDistance &&
                           lengthAt(d, pos, m.distance) >= longest;
        if (!right && wrong++ < 5)
            ADD_FAILURE() << "at " << pos << ": " << m.length << " at " << m.distance << ", not "
                          << longest;
    }
    EXPECT_EQ(wrong, 0u);
}

} // namespace
