// Lookup tables for the fast decoding path: the code that begins with a
// given run of bits, with its offset code where one follows at once.
#pragma once
#include <stdint.h>

#include "format/method2_codes.h"

namespace unpack {

// A match of length 2 is a match whose offset code is missing (high part 0).
enum CodeKind : uint32_t { codeLiteral, codeMatch, codeRun, codeLengthByte };

// One entry packs, from bit 0: the code bits taken (4 bits: the main code
// and, for lengths 2 to 8, the offset code), the kind (2), the match length
// or the literal count of a run (7), and the distance less the offset byte,
// high * 256 + 1 (12).
inline constexpr uint32_t codeEntry(uint32_t codeBits, uint32_t kind, uint32_t length,
                                    uint32_t high) {
    return codeBits | kind << 4 | length << 6 | (high * 256 + 1) << 13;
}
inline constexpr uint32_t entryCodeBits(uint32_t e) { return e & 15; }
inline constexpr uint32_t entryKind(uint32_t e) { return e >> 4 & 3; }
inline constexpr uint32_t entryLength(uint32_t e) { return e >> 6 & 127; }
inline constexpr uint32_t entryDistanceBase(uint32_t e) { return e >> 13; }

// The longest main code and offset code together: 5 + 6 bits.
const int decodeTableBits = 11;
const int offsetTableBits = 6;

struct DecodeTable {
    uint32_t entry[1 << decodeTableBits];
};

// The offset code alone, for the matches whose length byte stands between.
struct OffsetTable {
    uint32_t entry[1 << offsetTableBits];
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
constexpr uint32_t readCode(uint32_t index) {
    using namespace format;
    const int w = decodeTableBits;
    if (begins(literalCode, index, w)) return codeEntry(literalCode.count, codeLiteral, 1, 0);
    if (begins(length2Code, index, w)) return codeEntry(length2Code.count, codeMatch, 2, 0);
    if (begins(lengthByteCode, index, w))
        return codeEntry(lengthByteCode.count, codeLengthByte, 0, 0);
    if (begins(literalRunCode, index, w)) {
        int bits = literalRunCode.count + runCountBits;
        uint32_t v = index >> (w - bits) & ((1u << runCountBits) - 1);
        return codeEntry(uint32_t(bits), codeRun, (v + 3) * runStep, 0);
    }
    for (int len = firstShortLength; len <= lastShortLength; len++) {
        Code c = shortLengthCodes[len];
        if (!begins(c, index, w)) continue;
        int rest = w - c.count;
        uint32_t high = 0;
        Code off = offsetCodeBeginning(index & ((1u << rest) - 1), rest, &high);
        return codeEntry(uint32_t(c.count + off.count), codeMatch, uint32_t(len), high);
    }
    return 0; // not reached: the main codes are complete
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
        t.entry[i] = codeEntry(c.count, codeMatch, 0, high);
    }
    return t;
}

inline constexpr DecodeTable decodeTable = makeDecodeTable();
inline constexpr OffsetTable offsetTable = makeOffsetTable();

} // namespace unpack
