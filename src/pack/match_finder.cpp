#include "pack/match_finder.h"

#include <algorithm>

namespace pack {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "commonLength counts bytes from the low end");

TreeMatchFinder::TreeMatchFinder(int depthLimit)
    : depthLimit_(depthLimit), head_(size_t(1) << hashBits), pairs_(65536), son_(2 * slots) {}

void TreeMatchFinder::reset(const uint8_t* data, size_t size) {
    data_ = data;
    size_ = size;
    std::fill(head_.begin(), head_.end(), 0);
    std::fill(pairs_.begin(), pairs_.end(), 0);
}

int TreeMatchFinder::walk(size_t pos, Match* out) {
    size_t rest = size_ - pos;
    int limit = rest < size_t(maxMatch) ? int(rest) : maxMatch;
    if (limit < minMatch) return 0;
    const uint8_t* cur = data_ + pos;
    const uint32_t self = uint32_t(pos + 1);
    int best = 1, count = 0;

    // Only 16 bits are kept: an entry so old that its distance wraps would
    // have been replaced by any newer position with the same two bytes, so
    // one that wraps into reach fails the check of its bytes.
    uint16_t& pair = pairs_[cur[0] | cur[1] << 8];
    uint32_t near = uint16_t(self - pair);
    pair = uint16_t(self);
    if (near != 0 && near <= uint32_t(maxShortDistance) && near <= pos &&
        cur[0] == (cur - near)[0] && cur[1] == (cur - near)[1]) {
        if (out) out[count] = {2, uint16_t(near)};
        count++;
        best = 2;
    }
    if (limit < 3) return count;

    uint32_t v = uint32_t(cur[0]) | uint32_t(cur[1]) << 8 | uint32_t(cur[2]) << 16;
    uint32_t& head = head_[(v * 2654435761u) >> (32 - hashBits)];
    uint32_t node = head; // position + 1, 0 for none
    head = self;

    // The current position becomes the top; the walk splits the old tree into
    // its smaller and larger halves, hung at *smaller and *larger.
    uint32_t* smaller = &son_[2 * (pos & (slots - 1))];
    uint32_t* larger = smaller + 1;
    int smallerLen = 0, largerLen = 0; // prefixes known to agree on each side
    for (int depth = depthLimit_;; depth--) {
        uint32_t distance = self - node;
        // Children are older than their parents, so the whole subtree is out of reach.
        if (node == 0 || distance > uint32_t(maxDistance) || depth == 0) break;
        const uint8_t* cand = cur - distance;
        int len = commonLength(cand, cur, std::min(smallerLen, largerLen), limit);
        if (len > best) {
            best = len;
            // The length-2 record is the same position when it reaches farther.
            if (count != 0 && out && out[count - 1].distance == distance) count--;
            if (out) out[count] = {uint16_t(len), uint16_t(distance)};
            count++;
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
        if (cand[len] < cur[len]) {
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

void ChainMatchFinder::reset(const uint8_t* data, size_t size) {
    data_ = data;
    size_ = size;
    std::fill(head_.begin(), head_.end(), 0);
}

uint32_t ChainMatchFinder::hash(size_t pos) const {
    uint32_t v =
        uint32_t(data_[pos]) | uint32_t(data_[pos + 1]) << 8 | uint32_t(data_[pos + 2]) << 16;
    return (v * 2654435761u) >> (32 - hashBits);
}

void ChainMatchFinder::insert(size_t pos) {
    if (size_ - pos < 3) return;
    uint32_t& h = head_[hash(pos)];
    if (chained_) prev_[pos & (slots - 1)] = h;
    h = uint32_t(pos + 1);
}

Match ChainMatchFinder::longest(size_t pos, int niceLength) {
    Match best = {0, 0};
    size_t rest = size_ - pos;
    if (rest < 3) return best;
    int limit = rest < size_t(maxMatch) ? int(rest) : maxMatch;
    if (niceLength > limit) niceLength = limit;
    const uint8_t* cur = data_ + pos;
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
