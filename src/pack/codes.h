// The method-2 prefix codes as the parsers price them. The costs come from
// the patterns the writer writes, so the cost model can never drift from
// what is written.
#pragma once
#include <cstdint>

#include "format/buffer_policy.h"
#include "format/method2_codes.h"

namespace pack {

using format::maxDistance;
using format::maxMatch;
using format::maxRun;
using format::maxShortDistance;
using format::minMatch;
using format::minRun;
const int chunkOutput = int(format::maxChunkOutput); // the most a chunk may produce

using format::Code;
using format::length2Code;
using format::lengthByteCode;
using format::literalCode;
using format::literalRunCode;
using format::offsetCodes;
using format::offsetHigh;
using format::shortLengthCodes;

// Costs in bits: code bits plus eight for every data byte. The stream's size
// is ceil((2 + total) / 8) bytes, so the cheapest parse in these units is the
// shortest stream.
constexpr int offsetCost(int distance) { return offsetCodes[offsetHigh(distance)].count + 8; }
const int literalCost = literalCode.count + 8;
const int length2Cost = length2Code.count + 8;
inline int runCost(int length) { return literalRunCode.count + format::runCountBits + 8 * length; }
inline int shortMatchCost(int length, int distance) {
    return shortLengthCodes[length].count + offsetCost(distance);
}
const int longLengthCost = lengthByteCode.count + 8; // lengths 9 to 263, before the offset
inline int matchCost(int length, int distance) {
    if (length == 2) return length2Cost;
    if (length <= 8) return shortMatchCost(length, distance);
    return longLengthCost + offsetCost(distance);
}
const int chunkEndCost = format::chunkEndBits;

// The five distance classes that differ in offset cost: up to 256, 512,
// 1,024, 2,048 and 4,096. Within a class every length from 9 up costs the
// same, which is what the parsers exploit.
const int distanceClasses = 5;
inline constexpr int classLimit[distanceClasses] = {256, 512, 1024, 2048, 4096};
constexpr int distanceClass(int distance) {
    return distance <= 256    ? 0
           : distance <= 512  ? 1
           : distance <= 1024 ? 2
           : distance <= 2048 ? 3
                              : 4;
}

// The classes as the offset codes give them: every distance costs what its
// class's limit costs, each class more than the one before, the last
// reaching the farthest distance.
constexpr bool classesFollowTheOffsetCodes() {
    for (int d = 1; d <= maxDistance; d++) {
        int c = distanceClass(d);
        if (d > classLimit[c] || (c > 0 && d <= classLimit[c - 1])) return false;
        if (offsetCost(d) != offsetCost(classLimit[c])) return false;
    }
    for (int c = 1; c < distanceClasses; c++)
        if (offsetCost(classLimit[c]) <= offsetCost(classLimit[c - 1])) return false;
    return classLimit[distanceClasses - 1] == maxDistance;
}
static_assert(classesFollowTheOffsetCodes());

} // namespace pack
