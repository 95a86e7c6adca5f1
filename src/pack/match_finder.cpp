#include "pack/match_finder.h"

#include <algorithm>

namespace pack {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "commonLength counts bytes from the low end");

TreeMatchFinder::TreeMatchFinder(int depthLimit)
    : depthLimit_(depthLimit), hashBits_(depthLimit == unlimited ? 14 : 12),
      head_(size_t(1) << hashBits_), pairs_(65536), son_(2 * slots) {}

void TreeMatchFinder::reset(const Window& data) {
    data_ = data;
    std::fill(head_.begin(), head_.end(), 0);
    std::fill(pairs_.begin(), pairs_.end(), 0);
}

int TreeMatchFinder::walk(size_t pos, Match* out) {
    size_t rest = data_.end - pos;
    int limit = rest < size_t(maxMatch) ? int(rest) : maxMatch;
    if (limit < minMatch) return 0;
    const uint8_t* cur = data_.at(pos);
    const uint32_t self = uint32_t(pos + 1);

    // Only 16 bits are kept: an entry so old that its distance wraps would
    // have been replaced by any newer position with the same two bytes, so
    // one that wraps into reach fails the check of its bytes. Those are
    // read in any case, at the current position when the pair is out of reach.
    uint16_t& pair = pairs_[cur[0] | cur[1] << 8];
    uint32_t near = uint16_t(self - pair);
    pair = uint16_t(self);
    bool inReach = near - 1 < uint32_t(maxShortDistance) && near <= pos;
    uint16_t here2, there2;
    __builtin_memcpy(&here2, cur, 2);
    __builtin_memcpy(&there2, cur - (inReach ? near : 0), 2);
    bool paired = inReach && here2 == there2;
    out[0] = {2, uint16_t(near)};
    int count = paired, best = 1 + paired;
    const uint32_t pairDistance = paired ? near : 0; // a record there is the same position
    if (limit < 3) return count;

    uint32_t v = uint32_t(cur[0]) | uint32_t(cur[1]) << 8 | uint32_t(cur[2]) << 16;
    uint32_t& head = head_[(v * 2654435761u) >> (32 - hashBits_)];
    uint32_t node = head; // position + 1, 0 for none
    head = self;

    // The current position becomes the top; the walk splits the old tree into
    // its smaller and larger halves, hung at *smaller and *larger.
    uint32_t* smaller = &son_[2 * (pos & (slots - 1))];
    uint32_t* larger = smaller + 1;
    int smallerLen = 0, largerLen = 0; // prefixes known to agree on each side
    // Children are older than their parents, so past the first node out of
    // reach (or none, 0) the whole subtree is.
    const uint32_t oldest = self > uint32_t(maxDistance) ? self - maxDistance : 1;
    // Away from the data's end the comparison reads 8 bytes at a time
    // without counting them against the end.
    const bool fast = rest >= size_t(maxMatch + 8);
    for (int depth = depthLimit_; node >= oldest && depth != 0; depth--) {
        uint32_t distance = self - node;
        const uint8_t* cand = cur - distance;
        int len = std::min(smallerLen, largerLen);
        bool below; // whether the candidate sorts before the current position
        if (fast) {
            uint64_t x, y;
            for (;;) {
                __builtin_memcpy(&x, cand + len, 8);
                __builtin_memcpy(&y, cur + len, 8);
                if (x != y || len + 8 >= limit) break;
                len += 8;
            }
            below = __builtin_bswap64(x) < __builtin_bswap64(y);
            len = x != y ? std::min(len + (__builtin_ctzll(x ^ y) >> 3), limit) : limit;
        } else {
            len = commonLength(cand, cur, len, limit);
            below = len < limit && cand[len] < cur[len];
        }
        if (len > best) {
            best = len;
            count -= distance == pairDistance;
            out[count++] = {uint16_t(len), uint16_t(distance)};
        }
        // The slot of the position 4,096 back is the current one's now.
        if (distance == uint32_t(maxDistance)) break;
        uint32_t* pair = &son_[2 * ((node - 1) & (slots - 1))];
        if (len == limit) {
            // As good as the current position in every way that can still
            // count, and farther: it leaves the tree, its children stay.
            *smaller = pair[0];
            *larger = pair[1];
            return count;
        }
        if (below) {
            *smaller = node;
            smaller = pair + 1;
            node = *smaller;
            smallerLen = len;
        } else {
            *larger = node;
            larger = pair;
            node = *larger;
            largerLen = len;
        }
    }
    *smaller = *larger = 0;
    return count;
}

ChainMatchFinder::ChainMatchFinder(int depth)
    : depth_(depth), chained_(depth > 1), head_(size_t(1) << hashBits),
      prev_(chained_ ? slots : 0) {}

void ChainMatchFinder::reset(const Window& data) {
    data_ = data;
    std::fill(head_.begin(), head_.end(), 0);
}

uint32_t ChainMatchFinder::hash(size_t pos) const {
    const uint8_t* b = data_.at(pos);
    uint32_t v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16;
    return (v * 2654435761u) >> (32 - hashBits);
}

void ChainMatchFinder::insert(size_t pos) {
    if (data_.end - pos < 3) return;
    uint32_t& h = head_[hash(pos)];
    if (chained_) prev_[pos & (slots - 1)] = h;
    h = uint32_t(pos + 1);
}

Match ChainMatchFinder::longest(size_t pos, int niceLength) {
    Match best = {0, 0};
    size_t rest = data_.end - pos;
    if (rest < 3) return best;
    int limit = rest < size_t(maxMatch) ? int(rest) : maxMatch;
    if (niceLength > limit) niceLength = limit;
    const uint8_t* cur = data_.at(pos);
    uint32_t& h = head_[hash(pos)];
    uint32_t node = h;
    uint32_t self = uint32_t(pos + 1);
    if (chained_) prev_[pos & (slots - 1)] = node;
    h = self;
    for (int depth = depth_; node != 0 && depth > 0; depth--) {
        uint32_t distance = self - node;
        if (distance > uint32_t(maxDistance)) break;
        const uint8_t* cand = cur - distance;
        // A longer match must agree at the byte just past the best so far.
        if (cand[best.length] == cur[best.length] || best.length == 0) {
            int len = commonLength(cand, cur, 0, limit);
            if (len > best.length) {
                best = {uint16_t(len), uint16_t(distance)};
                if (len >= niceLength) break;
            }
        }
        if (!chained_) break;
        node = prev_[(node - 1) & (slots - 1)];
    }
    if (best.length < 3) best = {0, 0};
    return best;
}

} // namespace pack
