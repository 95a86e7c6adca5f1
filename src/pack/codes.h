// The method-2 prefix codes, as bit patterns for the writer and as bit
// counts for the parsers. One table serves both, so the cost model can never
// drift from what is written.
#pragma once
#include <cstdint>

namespace pack {

const int minMatch = 2;
const int maxMatch = 263;
const int maxDistance = 4096;
const int maxShortDistance = 256; // length 2 has an offset byte only
const int minRun = 12;            // literal runs: 12 to 72 bytes in steps of 4
const int maxRun = 72;
const int chunkOutput = 16384; // the most a chunk may produce

struct Code {
    uint8_t bits; // the pattern, in the low `count` bits, first bit highest
    uint8_t count;
};

// The high part of the distance: h = (distance - 1) >> 8.
const Code offsetCodes[16] = {
    {0b0, 1},      {0b110, 3},    {0b1000, 4},   {0b1001, 4},   {0b10101, 5},  {0b10111, 5},
    {0b11101, 5},  {0b11111, 5},  {0b101000, 6}, {0b101001, 6}, {0b101100, 6}, {0b101101, 6},
    {0b111000, 6}, {0b111001, 6}, {0b111100, 6}, {0b111101, 6},
};

// Lengths 3 to 8, each followed by an offset code and an offset byte.
const Code shortLengthCodes[9] = {
    {0, 0},      {0, 0},       {0, 0},       {0b1110, 4},  {0b1000, 4},
    {0b1010, 4}, {0b10010, 5}, {0b10011, 5}, {0b10110, 5},
};
const Code literalCode = {0b0, 1};
const Code length2Code = {0b110, 3};
const Code lengthByteCode = {0b1111, 4};  // then a length byte: 0 ends the chunk, else length - 8
const Code literalRunCode = {0b10111, 5}; // then four bits (length / 4 - 3) and the bytes

inline int offsetHigh(int distance) { return (distance - 1) >> 8; }

// Costs in bits: code bits plus eight for every data byte. The stream's size
// is ceil((2 + total) / 8) bytes, so the cheapest parse in these units is the
// shortest stream.
inline int offsetCost(int distance) { return offsetCodes[offsetHigh(distance)].count + 8; }
const int literalCost = 1 + 8;
const int length2Cost = 3 + 8;
inline int runCost(int length) { return 5 + 4 + 8 * length; }
inline int shortMatchCost(int length, int distance) {
    return shortLengthCodes[length].count + offsetCost(distance);
}
const int longLengthCost = 4 + 8; // lengths 9 to 263, before the offset
inline int matchCost(int length, int distance) {
    if (length == 2) return length2Cost;
    if (length <= 8) return shortMatchCost(length, distance);
    return longLengthCost + offsetCost(distance);
}
const int chunkEndCost = 4 + 8 + 1; // the code, the length byte 0, the bit that says more or not

// The five distance classes that differ in offset cost: up to 256, 512,
// 1,024, 2,048 and 4,096. Within a class every length from 9 up costs the
// same, which is what the parsers exploit.
const int distanceClasses = 5;
const int classLimit[distanceClasses] = {256, 512, 1024, 2048, 4096};
inline int distanceClass(int distance) {
    return distance <= 256    ? 0
           : distance <= 512  ? 1
           : distance <= 1024 ? 2
           : distance <= 2048 ? 3
                              : 4;
}

} // namespace pack
