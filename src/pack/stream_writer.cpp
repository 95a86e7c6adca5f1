#include "pack/stream_writer.h"

namespace pack {

StreamWriter::StreamWriter() : out_(1, 0) {}

void StreamWriter::spill(uint32_t pattern, int count) {
    while (count > 0) {
        // A new control byte is taken only when a bit is needed and the last
        // one is full, so it lands behind every byte written so far.
        if (free_ == 0) {
            control_ = out_.size();
            out_.push_back(0);
            free_ = 8;
            controlBytes_++;
        }
        int k = count < free_ ? count : free_;
        uint32_t part = (pattern >> (count - k)) & ((1u << k) - 1);
        out_[control_] = uint8_t(out_[control_] | part << (free_ - k));
        free_ -= k;
        count -= k;
    }
}

void StreamWriter::literalRun(const uint8_t* bytes, int length) {
    const int countBits = format::runCountBits;
    bits(uint32_t(literalRunCode.bits) << countBits | uint32_t(length / format::runStep - 3),
         literalRunCode.count + countBits);
    out_.insert(out_.end(), bytes, bytes + length);
}

void StreamWriter::match(int length, int distance) {
    uint8_t offsetByte = uint8_t(distance - 1);
    if (length == 2) {
        bits(length2Code);
        out_.push_back(offsetByte);
        return;
    }
    Code off = offsetCodes[offsetHigh(distance)];
    if (length <= 8) {
        Code len = shortLengthCodes[length];
        bits(uint32_t(len.bits) << off.count | off.bits, len.count + off.count);
    } else {
        bits(lengthByteCode);
        out_.push_back(uint8_t(length - 8));
        bits(off);
    }
    out_.push_back(offsetByte);
}

void StreamWriter::literals(const uint8_t* bytes, size_t count) {
    // A run of n saves n - 9 bits over n single literals, so the longest runs
    // win, and a further run pays only when it covers 12 bytes or more.
    while (count >= size_t(minRun)) {
        int n = count >= size_t(maxRun) ? maxRun : int(count) & ~3;
        literalRun(bytes, n);
        bytes += n;
        count -= size_t(n);
    }
    for (size_t i = 0; i < count; i++) literal(bytes[i]);
}

void StreamWriter::chunkEnd(bool more) {
    bits(lengthByteCode);
    out_.push_back(0);
    bits(more ? 1 : 0, 1);
}

void StreamWriter::discard(size_t count) {
    out_.erase(out_.begin(), out_.begin() + std::ptrdiff_t(count));
    control_ = control_ >= count ? control_ - count : 0; // a full control byte is not used again
    discarded_ += count;
}

} // namespace pack
