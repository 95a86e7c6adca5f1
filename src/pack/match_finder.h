// Match finders over the 4,096-byte window.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/codes.h"

namespace pack {

struct Match {
    uint16_t length;
    uint16_t distance;
};

// A stretch of the data in memory: bytes[0] is the byte at position `start`.
// The finders take `end` for the end of the data, and read nothing outside.
struct Window {
    const uint8_t* bytes;
    size_t start, end;
    const uint8_t* at(size_t pos) const { return bytes + (pos - start); }
};

// The length of the common prefix of a and b, at most `limit`, knowing that
// the first `known` bytes agree. Both must have `limit` readable bytes.
inline int commonLength(const uint8_t* a, const uint8_t* b, int known, int limit);

// A binary tree of the window's positions per hashed three-byte prefix,
// ordered by what follows, the newest position at the top. Walking down from
// the top towards where the current position belongs meets, for every length,
// the nearest position that matches that far: the newest of a run of
// neighbours in sorted order is an ancestor of the place between them. So
// the walk yields the exact list of "records": each match longer and farther
// than the one before, and for every length from 3 the nearest distance that
// reaches it. Length 2 counts only within 256 bytes, where the newest
// position with the same two bytes is the nearest. With a depth limit the
// walk stops early and the list may miss records.
class TreeMatchFinder {
  public:
    static const int unlimited = 1 << 30;

    explicit TreeMatchFinder(int depthLimit = unlimited);
    // Starts over on new data; only positions taken in from now on are
    // match sources. Positions stay those of the whole data.
    void reset(const Window& data);
    // The records at `pos` into `out` (room for maxMatch), longest last; the
    // count is the result. Positions must come in increasing order; any
    // skipped one is never a match source.
    int find(size_t pos, Match* out) { return walk(pos, out); }
    // Takes `pos` into the tree without reporting its matches.
    void insert(size_t pos) { walk(pos, unused_); }

  private:
    int walk(size_t pos, Match* out);

    // As many slots as the window has positions: the one that the current
    // position takes over is exactly 4,096 back, a leaf from now on.
    static const uint32_t slots = maxDistance;
    Window data_ = {nullptr, 0, 0};
    int depthLimit_;
    // Prefixes that share a hash share a tree, and each walk passes their
    // nodes too. The unlimited walk keeps them few; a limited one keeps the
    // hash it has always had, which its records depend on.
    int hashBits_;
    std::vector<uint32_t> head_;  // per hashed prefix: newest position + 1, or 0
    std::vector<uint16_t> pairs_; // per two-byte prefix: newest position + 1, low 16 bits
    std::vector<uint32_t> son_;   // per slot: the smaller and the larger subtree
    Match unused_[maxMatch];      // where insert's records go
};

// Hash chains of three-byte prefixes for the fast levels: the newest
// `depth` candidates are tried. With a depth of one there are no chains to
// keep, only the newest position per prefix.
class ChainMatchFinder {
  public:
    explicit ChainMatchFinder(int depth);
    void reset(const Window& data);
    // The longest match at `pos` among `depth` candidates, and whether a
    // length-2 match lies within 256; pos is then taken into the chains.
    Match longest(size_t pos, int niceLength);
    void insert(size_t pos);

  private:
    static const int hashBits = 14;
    static const uint32_t slots = 8192;
    uint32_t hash(size_t pos) const;

    Window data_ = {nullptr, 0, 0};
    int depth_;
    bool chained_;
    std::vector<uint32_t> head_;
    std::vector<uint32_t> prev_;
};

inline int commonLength(const uint8_t* a, const uint8_t* b, int known, int limit) {
    int n = known;
    while (n + 8 <= limit) {
        uint64_t x, y;
        __builtin_memcpy(&x, a + n, 8);
        __builtin_memcpy(&y, b + n, 8);
        if (x != y) return n + (__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) n++;
    return n;
}

} // namespace pack
