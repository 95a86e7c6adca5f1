// The method-2 stream: its prefix codes as bit patterns and the limits of
// what they express. The packer writes from these patterns and the decoder's
// tables are built from them; the careful decoding path walks the same codes
// as a tree of its own, and the tests hold it to the tables.
#pragma once
#include <stdint.h>

namespace format {

const int minMatch = 2;
const int maxMatch = 263;
const int maxDistance = 4096;
const int maxShortDistance = 256; // length 2 has an offset byte only
const int minRun = 12;            // literal runs: 12 to 72 bytes in steps of 4
const int maxRun = 72;
const int runStep = 4;
const int runCountBits = 4;
const int firstControlBitsSkipped = 2; // the stream's first control byte gives six

struct Code {
    uint8_t bits; // the pattern, in the low `count` bits, first bit highest
    uint8_t count;
};

// The high part of the distance: h = (distance - 1) >> 8.
inline constexpr Code offsetCodes[16] = {
    {0b0, 1},      {0b110, 3},    {0b1000, 4},   {0b1001, 4},   {0b10101, 5},  {0b10111, 5},
    {0b11101, 5},  {0b11111, 5},  {0b101000, 6}, {0b101001, 6}, {0b101100, 6}, {0b101101, 6},
    {0b111000, 6}, {0b111001, 6}, {0b111100, 6}, {0b111101, 6},
};

// Lengths 3 to 8, each followed by an offset code and an offset byte.
const int firstShortLength = 3, lastShortLength = 8;
inline constexpr Code shortLengthCodes[lastShortLength + 1] = {
    {0, 0},      {0, 0},       {0, 0},       {0b1110, 4},  {0b1000, 4},
    {0b1010, 4}, {0b10010, 5}, {0b10011, 5}, {0b10110, 5},
};
inline constexpr Code literalCode = {0b0, 1};
inline constexpr Code length2Code = {0b110, 3};
// Then a length byte: 0 ends the chunk, and the next bit says whether another
// follows; else the byte is the length less 8, and an offset code follows.
inline constexpr Code lengthByteCode = {0b1111, 4};
// Then runCountBits bits (length / 4 - 3) and the bytes.
inline constexpr Code literalRunCode = {0b10111, 5};

constexpr int offsetHigh(int distance) { return (distance - 1) >> 8; }
static_assert(offsetHigh(maxDistance) == 15 && offsetHigh(maxShortDistance) == 0);
static_assert(maxMatch == 255 + 8 && minRun == 3 * runStep &&
              maxRun == ((1 << runCountBits) - 1 + 3) * runStep);

// Whether the code begins the `width` bits of `bits`.
constexpr bool begins(Code c, uint32_t bits, int width) {
    return c.count <= width && bits >> (width - c.count) == c.bits;
}

// The code tables form complete prefix codes: every sequence of bits begins
// with exactly one main code and, where one is due, exactly one offset code.
constexpr int offsetCodesBeginning(uint32_t bits, int width) {
    int n = 0;
    for (const Code& c : offsetCodes) n += begins(c, bits, width);
    return n;
}
constexpr int mainCodesBeginning(uint32_t bits, int width) {
    int n = begins(literalCode, bits, width) + begins(length2Code, bits, width) +
            begins(lengthByteCode, bits, width) + begins(literalRunCode, bits, width);
    for (int len = firstShortLength; len <= lastShortLength; len++)
        n += begins(shortLengthCodes[len], bits, width);
    return n;
}
constexpr bool codesArePrefixCodes() {
    for (uint32_t bits = 0; bits < 64; bits++)
        if (offsetCodesBeginning(bits, 6) != 1) return false;
    for (uint32_t bits = 0; bits < 32; bits++)
        if (mainCodesBeginning(bits, 5) != 1) return false;
    return true;
}
static_assert(codesArePrefixCodes());

// No code takes more stream bits for each byte it produces than a literal:
// its one code bit and its byte.
const int mostBitsPerByte = literalCode.count + 8;
constexpr bool noCodeTakesMoreBitsPerByte() {
    int offsetMost = 0;
    for (const Code& c : offsetCodes) offsetMost = c.count > offsetMost ? c.count : offsetMost;
    for (int len = minMatch; len <= maxMatch; len++) {
        int bits = len == minMatch          ? length2Code.count + 8
                   : len <= lastShortLength ? shortLengthCodes[len].count + offsetMost + 8
                                            : lengthByteCode.count + 8 + offsetMost + 8;
        if (bits > mostBitsPerByte * len) return false;
    }
    for (int len = minRun; len <= maxRun; len += runStep)
        if (literalRunCode.count + runCountBits + 8 * len > mostBitsPerByte * len) return false;
    return true;
}
static_assert(noCodeTakesMoreBitsPerByte());

// A chunk end: its code, the length byte 0 and the bit that says whether
// another chunk follows.
const int chunkEndBits = lengthByteCode.count + 8 + 1;

} // namespace format
