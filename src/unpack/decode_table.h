// Lookup tables for the fast decoding path: the code that begins with a
// given run of bits, with its offset code where one follows at once.
#pragma once
#include <stdint.h>

#include "format/method2_codes.h"

namespace unpack {

// One entry: the code bits taken (the main code and, for lengths 2 to 8, the
// offset code), the match length or the literal count of a run, and for a
// match the distance less the offset byte, high * 256 + 1; 0 for the others,
// which tells them apart: a run has a length, the length byte code none. A
// match of length 2 is a match whose offset code is missing (high part 0).
// Each field is a load of its own, which costs the fast loop fewer
// instructions than taking them apart from one word.
struct CodeEntry {
    uint8_t codeBits;
    uint8_t length;
    uint16_t distanceBase;
};
inline constexpr CodeEntry matchEntry(uint32_t codeBits, uint32_t length, uint32_t high) {
    return {uint8_t(codeBits), uint8_t(length), uint16_t(high * 256 + 1)};
}

// The longest main code and offset code together: 5 + 6 bits.
const int decodeTableBits = 11;
const int offsetTableBits = 6;

struct DecodeTable {
    CodeEntry entry[1 << decodeTableBits];
};

// The offset code alone, for the matches whose length byte stands between.
struct OffsetTable {
    CodeEntry entry[1 << offsetTableBits];
};

// The high part whose offset code begins the `width` bits of `bits`, and
// that code's length.
constexpr format::Code offsetCodeBeginning(uint32_t bits, int width, uint32_t* high) {
    for (uint32_t h = 0; h < 16; h++) {
        if (!format::begins(format::offsetCodes[h], bits, width)) continue;
        *high = h;
        return format::offsetCodes[h];
    }
    return {0, 0}; // not reached: the offset codes are complete
}

// The entry of the code that begins the bits of `index`, from the codes the
// packer writes.
constexpr CodeEntry readCode(uint32_t index) {
    using namespace format;
    const int w = decodeTableBits;
    // Not met: the fast loop takes the literals before it looks a code up.
    if (begins(literalCode, index, w)) return {literalCode.count, 1, 0};
    if (begins(length2Code, index, w)) return matchEntry(length2Code.count, 2, 0);
    if (begins(lengthByteCode, index, w)) return {lengthByteCode.count, 0, 0};
    if (begins(literalRunCode, index, w)) {
        int bits = literalRunCode.count + runCountBits;
        uint32_t v = index >> (w - bits) & ((1u << runCountBits) - 1);
        return {uint8_t(bits), uint8_t((v + 3) * runStep), 0};
    }
    for (int len = firstShortLength; len <= lastShortLength; len++) {
        Code c = shortLengthCodes[len];
        if (!begins(c, index, w)) continue;
        int rest = w - c.count;
        uint32_t high = 0;
        Code off = offsetCodeBeginning(index & ((1u << rest) - 1), rest, &high);
        return matchEntry(uint32_t(c.count + off.count), uint32_t(len), high);
    }
    return {0, 0, 0}; // not reached: the main codes are complete
}

constexpr DecodeTable makeDecodeTable() {
    DecodeTable t{};
    for (uint32_t i = 0; i < (1u << decodeTableBits); i++) t.entry[i] = readCode(i);
    return t;
}

constexpr OffsetTable makeOffsetTable() {
    OffsetTable t{};
    for (uint32_t i = 0; i < (1u << offsetTableBits); i++) {
        uint32_t high = 0;
        format::Code c = offsetCodeBeginning(i, offsetTableBits, &high);
        t.entry[i] = matchEntry(c.count, 0, high);
    }
    return t;
}

// The long codes, the length byte's and the run's, by their first five
// bits: a set of the five-bit values that begin with one of them.
const int longCodeBits = 5;
constexpr uint32_t beginningsOf(format::Code c) {
    uint32_t set = 0;
    for (uint32_t v = 0; v < (1u << longCodeBits); v++)
        if (format::begins(c, v, longCodeBits)) set |= 1u << v;
    return set;
}
inline constexpr uint32_t longCodeBeginnings =
    beginningsOf(format::lengthByteCode) | beginningsOf(format::literalRunCode);
static_assert(format::lengthByteCode.count <= longCodeBits &&
              format::literalRunCode.count <= longCodeBits);

// Filled by fastDecoder before the fast path first runs, rather than held in
// the program: the extractor's file is smaller by their 8 KiB.
inline DecodeTable decodeTable;
inline OffsetTable offsetTable;

} // namespace unpack
