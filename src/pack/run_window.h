// The smallest of the last 16 keys of a sequence, for the optimal parser's
// literal runs: a target takes its run from the cheapest of 16 sources.
#pragma once
#include <algorithm>
#include <cstdint>

namespace pack {

// The sequence comes in blocks of 16, so the last 16 keys are the tail of the
// block before (minima from the back, made once when that block is complete)
// and the head of the current one (a running minimum): no branches on the
// keys, and one pass of 16 per block.
class RunWindow {
  public:
    static constexpr int width = 16;
    static constexpr uint64_t none = ~uint64_t(0); // the minimum of no keys

    RunWindow() { clear(); }
    void clear() {
        head_ = none;
        std::fill(tail_, tail_ + width, none);
        count_ = 0;
    }
    // Adds a key; the smallest of it and the 15 keys before it.
    uint64_t push(uint64_t key) {
        const uint32_t at = count_++ & (width - 1); // the key's place in its block
        block_[at] = key;
        head_ = at == 0 ? key : std::min(head_, key);
        if (at != width - 1) return std::min(tail_[at + 1], head_);
        uint64_t m = none;
        for (int q = width - 1; q >= 0; q--) tail_[q] = m = std::min(m, block_[q]);
        return head_;
    }

  private:
    uint64_t head_;         // minimum of the current block so far
    uint64_t tail_[width];  // of the block before: minimum from each place on
    uint64_t block_[width]; // the current block's keys
    uint32_t count_;
};

} // namespace pack
