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

// The codes of each step in the order the decoder reads them, handed to
// `Out` as code bits (`bits`) and data bytes (`data`). Writing a stream and
// counting its code bits go through this one definition.
template <class Out> class CodeWriter : public Out {
  public:
    using Out::Out;

    void literal(uint8_t b) {
        bits(literalCode);
        data(&b, 1);
    }
    void literalRun(const uint8_t* bytes, int length) {
        const int countBits = format::runCountBits;
        bits(uint32_t(literalRunCode.bits) << countBits | uint32_t(length / format::runStep - 3),
             literalRunCode.count + countBits);
        data(bytes, size_t(length));
    }
    void match(int length, int distance) {
        const uint8_t offsetByte = uint8_t(distance - 1);
        if (length == minMatch) {
            bits(length2Code);
            data(&offsetByte, 1);
            return;
        }
        const Code off = offsetCodes[offsetHigh(distance)];
        if (length <= format::lastShortLength) {
            const Code len = shortLengthCodes[length];
            bits(uint32_t(len.bits) << off.count | off.bits, len.count + off.count);
        } else {
            bits(lengthByteCode);
            const uint8_t lengthByte = uint8_t(length - format::lastShortLength);
            data(&lengthByte, 1);
            bits(off);
        }
        data(&offsetByte, 1);
    }
    // Writes `count` literals as cheaply as single literals and runs allow.
    void literals(const uint8_t* bytes, size_t count) {
        // A run of n saves n - 9 bits over n single literals, so the longest
        // runs win, and a further run pays only when it covers 12 bytes or more.
        while (count >= size_t(minRun)) {
            int n = count >= size_t(maxRun) ? maxRun : int(count) & ~(format::runStep - 1);
            literalRun(bytes, n);
            bytes += n;
            count -= size_t(n);
        }
        for (size_t i = 0; i < count; i++) literal(bytes[i]);
    }
    void chunkEnd(bool more) {
        bits(lengthByteCode);
        const uint8_t zero = 0;
        data(&zero, 1);
        bits(more ? 1 : 0, 1);
    }

  private:
    using Out::bits;
    using Out::data;
    void bits(Code c) { bits(c.bits, c.count); }
};

// The stream's bytes. Every control byte is taken when a bit is needed and
// the one before is full, so where each lands depends only on the count of
// code bits before it: a stretch of the stream can be written on its own,
// given that count, and joined to what comes before by one OR.
class ControlBytes {
  public:
    // At the stream's start the first control byte skips its top two bits.
    static const int firstFree = 8 - format::firstControlBitsSkipped;
    // The free bits of the last control byte after `codeBits` code bits.
    static int freeAfter(uint64_t codeBits) {
        return int((8 - (codeBits + format::firstControlBitsSkipped) % 8) % 8);
    }

    // The first byte stands for the control byte being filled, with `free`
    // bits left; with none left it stays 0 and the next bit takes a new one.
    explicit ControlBytes(int free = firstFree) : out_(1, 0), free_(free) {}
    // Starts again so, keeping the memory.
    void restart(int free);

    // The bytes written so far, the control byte still being filled among
    // them.
    const std::vector<uint8_t>& bytes() const { return out_; }
    // The cost so far in the parsers' units: code bits, and 8 per data byte.
    uint64_t cost() const { return 8 * dataBytes_ + codeBits_; }
    uint64_t codeBits() const { return codeBits_; }
    // Where the last control byte taken stands, 0 for none.
    size_t lastControl() const { return control_; }

  protected:
    void bits(uint32_t pattern, int count) {
        codeBits_ += uint64_t(count);
        if (count <= free_) { // the common case: the control byte has room
            free_ -= count;
            out_[control_] = uint8_t(out_[control_] | pattern << free_);
            return;
        }
        spill(pattern, count);
    }
    void data(const uint8_t* bytes, size_t count) {
        dataBytes_ += count;
        if (count == 1)
            out_.push_back(*bytes);
        else
            out_.insert(out_.end(), bytes, bytes + count);
    }

  private:
    void spill(uint32_t pattern, int count);

    std::vector<uint8_t> out_;
    size_t control_ = 0; // where the control byte being filled stands
    int free_;           // its bits not yet used
    uint64_t dataBytes_ = 0;
    uint64_t codeBits_ = 0;
};

// Only the count of code bits.
class CodeBitCount {
  public:
    uint64_t codeBits() const { return codeBits_; }

  protected:
    void bits(uint32_t, int count) { codeBits_ += uint64_t(count); }
    void data(const uint8_t*, size_t) {}

  private:
    uint64_t codeBits_ = 0;
};

using StreamWriter = CodeWriter<ControlBytes>;
using CodeBitCounter = CodeWriter<CodeBitCount>;

} // namespace pack
