// The packing levels, as -0 to -9 name them.
#pragma once

namespace pack {

const int storingLevel = 0; // every file stored
const int minLevel = 1;     // packs fastest
const int maxLevel = 9;     // the cheapest parse there is: the smallest stream
const int defaultLevel = maxLevel;

} // namespace pack
