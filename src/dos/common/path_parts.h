// Output paths and destinations as the hosts take them apart: both '\' and
// '/' part levels, since a destination may be typed with either.
#pragma once
#include <stdint.h>

namespace dos::common {

// A byte of a path, or a UTF-16 unit of one on Windows.
template <class Char> constexpr bool isSeparator(Char c) { return c == '\\' || c == '/'; }

// The bytes before the NUL.
inline uint8_t pathLength(const uint8_t* path) {
    uint8_t n = 0;
    while (path[n] != 0) n++;
    return n;
}

} // namespace dos::common
