// Lookup tables for the fast decoding path: the code that begins with a
// given run of bits, with its offset code where one follows at once.
#pragma once
#include <stdint.h>

enum CodeKind : uint8_t { codeLiteral, codeMatch, codeLength2, codeRun, codeLengthByte };

struct DecodeTableEntry {
    uint8_t kind;
    uint8_t codeBits; // main code and, for lengths 3 to 8, the offset code
    uint8_t length;   // match length, or the literal count of a run
    uint8_t high;     // the offset code's value
};

struct OffsetCodeEntry {
    uint8_t codeBits;
    uint8_t high;
};

// The longest main code and offset code together: 5 + 6 bits.
const int decodeTableBits = 11;
const int offsetTableBits = 6;

struct DecodeTable {
    DecodeTableEntry entry[1 << decodeTableBits];
};

struct OffsetTable {
    OffsetCodeEntry entry[1 << offsetTableBits];
};

// Reads a table index as a sequence of code bits, most significant first.
struct IndexBits {
    uint32_t value;
    int width;
    int taken;
    constexpr uint32_t take() { return (value >> (width - 1 - taken++)) & 1; }
};

constexpr OffsetCodeEntry readOffsetCode(IndexBits& b) {
    int start = b.taken;
    uint32_t h;
    if (b.take() == 0) {
        h = 0;
    } else {
        uint32_t a = b.take(), c = b.take();
        if (c == 0) {
            h = a == 1 ? 1 : 2 + b.take();
        } else {
            uint32_t bb = b.take(), e = b.take();
            h = e == 1 ? 4 + 2 * a + bb : 8 + 4 * a + 2 * bb + b.take();
        }
    }
    return {uint8_t(b.taken - start), uint8_t(h)};
}

constexpr DecodeTableEntry readCode(uint32_t index) {
    IndexBits b = {index, decodeTableBits, 0};
    if (b.take() == 0) return {codeLiteral, 1, 0, 0};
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
                return {codeRun, 9, uint8_t((v + 3) * 4), 0};
            }
        }
    } else if (b.take() == 0) {
        return {codeLength2, 3, 2, 0};
    } else if (b.take() == 0) {
        len = 3;
    } else {
        return {codeLengthByte, 4, 0, 0};
    }
    OffsetCodeEntry o = readOffsetCode(b);
    return {codeMatch, uint8_t(b.taken), uint8_t(len), o.high};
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
        t.entry[i] = readOffsetCode(b);
    }
    return t;
}

inline constexpr DecodeTable decodeTable = makeDecodeTable();
inline constexpr OffsetTable offsetTable = makeOffsetTable();
