#include "pack/stream_writer.h"

namespace pack {

void ControlBytes::spill(uint32_t pattern, int count) {
    while (count > 0) {
        // A new control byte is taken only when a bit is needed and the last
        // one is full, so it lands behind every byte written so far.
        if (free_ == 0) {
            control_ = out_.size();
            out_.push_back(0);
            free_ = 8;
        }
        int k = count < free_ ? count : free_;
        uint32_t part = (pattern >> (count - k)) & ((1u << k) - 1);
        out_[control_] = uint8_t(out_[control_] | part << (free_ - k));
        free_ -= k;
        count -= k;
    }
}

void ControlBytes::restart(int free) {
    out_.assign(1, 0);
    control_ = 0;
    free_ = free;
    dataBytes_ = codeBits_ = 0;
}

} // namespace pack
