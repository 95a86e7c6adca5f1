// Stored names as the extractor takes them: the upper-casing of output paths
// and file patterns, the bytes that end a name, and the room for a path.
#pragma once
#include <stdint.h>

namespace format {

// Every byte from 0x61 up loses 0x20, not only a to z: '|' becomes '\'.
constexpr uint8_t upcase(uint8_t c) { return c >= 0x61 ? uint8_t(c - 0x20) : c; }

// A name, a command-line word or a path ends at the first byte not above 0x20.
constexpr bool endsName(uint8_t c) { return c <= 0x20; }

// The output path: destination, stored directory name and file name,
// 79 characters and a NUL.
const uint8_t outputPathSize = 80;

// The longest stored path, directory name and file name together: a
// destination takes at least one of the output path's characters.
const uint8_t maxStoredPath = outputPathSize - 1 - 1;

} // namespace format
