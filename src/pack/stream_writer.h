// Writes a method-2 stream: code bits gathered in control bytes that are
// placed where the decoder will look for them, data bytes in between.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/codes.h"

namespace pack {

// One step of a parse. A distance of 0 stands for `length` literal bytes:
// one, or a run of 12 to 72 in steps of 4.
struct Token {
    uint16_t length;
    uint16_t distance;
};

class StreamWriter {
  public:
    StreamWriter();

    void literal(uint8_t b) {
        bits(literalCode);
        out_.push_back(b);
    }
    void literalRun(const uint8_t* bytes, int length);
    void match(int length, int distance);
    // Writes `count` literals as cheaply as single literals and runs allow.
    void literals(const uint8_t* bytes, size_t count);
    void chunkEnd(bool more);

    // The bytes written so far. Those before `settled()` are final; the rest
    // begin with the control byte that is still being filled.
    const std::vector<uint8_t>& bytes() const { return out_; }
    size_t settled() const { return free_ == 0 ? out_.size() : control_; }
    // Drops the first `count` settled bytes (after they were handed on).
    void discard(size_t count);
    // Bytes written since the start, discarded ones included.
    uint64_t written() const { return discarded_ + out_.size(); }
    // The cost so far in the parsers' units: code bits, and 8 per data byte.
    uint64_t cost() const { return 8 * (written() - controlBytes_) + codeBits_; }

  private:
    void bits(uint32_t pattern, int count) {
        codeBits_ += uint64_t(count);
        if (count <= free_) { // the common case: the control byte has room
            free_ -= count;
            out_[control_] = uint8_t(out_[control_] | pattern << free_);
            return;
        }
        spill(pattern, count);
    }
    void bits(Code c) { bits(c.bits, c.count); }
    void spill(uint32_t pattern, int count);

    std::vector<uint8_t> out_;
    size_t control_ = 0; // where the control byte being filled stands
    int free_ = 6;       // its bits not yet used; the first one skips its top two
    uint64_t discarded_ = 0;
    uint64_t controlBytes_ = 1;
    uint64_t codeBits_ = 0;
};

} // namespace pack
