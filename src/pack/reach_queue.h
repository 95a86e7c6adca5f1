// The optimal parser's reaches of one distance class: the long matches whose
// targets are still ahead, cheapest first.
#pragma once
#include <cassert>
#include <cstdint>

#include "pack/codes.h"

namespace pack {

// Lengths from here on cost the same within a distance class.
const int longStart = 9;

// Targets from + 9 to end, all reached from one source at one cost.
struct Reach {
    uint32_t end;
    uint32_t cost;
    uint16_t from;
    uint16_t distance;
};

// Ends and costs both rise from front to back: a reach that ends no later
// and costs no less than a newer one can never be the cheapest, so the front
// is the cheapest reach that still reaches.
//
// The parser adds at most one reach per source, `longStart` positions after
// it, and expires every reach whose end it has passed by the next step. So
// the sources of the reaches held at once lie within maxMatch + 1 - longStart
// + 1 positions: from one whose longest match ended one step ago to the one
// added now.
class ReachQueue {
  public:
    static constexpr uint32_t bound = maxMatch - longStart + 2;
    static constexpr uint32_t capacity = 256;
    static_assert(capacity >= bound && (capacity & (capacity - 1)) == 0);

    bool empty() const { return head_ == tail_; }
    uint32_t size() const { return tail_ - head_; }
    const Reach& front() const { return item_[head_ & mask]; }
    void clear() { head_ = tail_ = 0; }

    // Adds `r` behind the reaches it does not make useless. One that ends
    // before the back, which only a limited match finder gives, is dropped.
    // Whether `r` became the front.
    bool push(const Reach& r) {
        while (!empty()) {
            const Reach& back = item_[(tail_ - 1) & mask];
            if (back.end > r.end || back.cost < r.cost) break;
            tail_--;
        }
        const bool first = empty();
        if (first || item_[(tail_ - 1) & mask].end <= r.end) {
            assert(size() < bound);
            item_[tail_++ & mask] = r;
        }
        return first;
    }
    // Drops the reaches at the front that end before `target`.
    void expire(uint32_t target) {
        while (!empty() && front().end < target) head_++;
    }

  private:
    static constexpr uint32_t mask = capacity - 1;
    Reach item_[capacity] = {};
    uint32_t head_ = 0, tail_ = 0;
};

} // namespace pack
