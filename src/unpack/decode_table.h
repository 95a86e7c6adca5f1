// Lookup tables for the fast decoding path: the code that begins with a
// given run of bits, with its offset code where one follows at once.
#pragma once
#include <stdint.h>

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

// Reads a table index as a sequence of code bits, most significant first.
struct IndexBits {
    uint32_t value;
    int width;
    int taken;
    constexpr uint32_t take() { return (value >> (width - 1 - taken++)) & 1; }
};

constexpr uint32_t readOffsetCode(IndexBits& b) {
    if (b.take() == 0) return 0;
    uint32_t a = b.take(), c = b.take();
    if (c == 0) return a == 1 ? 1 : 2 + b.take();
    uint32_t bb = b.take(), e = b.take();
    return e == 1 ? 4 + 2 * a + bb : 8 + 4 * a + 2 * bb + b.take();
}

constexpr uint32_t readCode(uint32_t index) {
    IndexBits b = {index, decodeTableBits, 0};
    if (b.take() == 0) return codeEntry(1, codeLiteral, 1, 0);
    uint32_t len;
    if (b.take() == 0) {
        uint32_t x = b.take(), y = b.take();
        if (y == 0) {
            len = 4 + x;
        } else {
            len = 6 + 2 * x + b.take();
            if (len == 9) {
                uint32_t v = 0;
                for (int k = 0; k < 4; k++) v = v * 2 + b.take();
                return codeEntry(9, codeRun, (v + 3) * 4, 0);
            }
        }
    } else if (b.take() == 0) {
        return codeEntry(3, codeMatch, 2, 0);
    } else if (b.take() == 0) {
        len = 3;
    } else {
        return codeEntry(4, codeLengthByte, 0, 0);
    }
    uint32_t high = readOffsetCode(b);
    return codeEntry(uint32_t(b.taken), codeMatch, len, high);
}

constexpr DecodeTable makeDecodeTable() {
    DecodeTable t{};
    for (uint32_t i = 0; i < (1u << decodeTableBits); i++) t.entry[i] = readCode(i);
    return t;
}

constexpr OffsetTable makeOffsetTable() {
    OffsetTable t{};
    for (uint32_t i = 0; i < (1u << offsetTableBits); i++) {
        IndexBits b = {i, offsetTableBits, 0};
        uint32_t high = readOffsetCode(b);
        t.entry[i] = codeEntry(uint32_t(b.taken), codeMatch, 0, high);
    }
    return t;
}

inline constexpr DecodeTable decodeTable = makeDecodeTable();
inline constexpr OffsetTable offsetTable = makeOffsetTable();

} // namespace unpack
