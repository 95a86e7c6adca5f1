// Whether an existing name answers to a name the extractor formed: the same
// bytes, or bytes that differ only in ASCII case, or bytes that the
// extractor's own upper-casing (every byte from 0x61 up loses 0x20) turns
// into it, so that an existing "café" answers to "CAF\xA3\x89". Names are
// NUL-terminated.
#pragma once
#include <stdint.h>

namespace dos::common {

inline uint8_t asciiLowerCase(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 0x20) : c; }

bool answersTo(const char* existing, const char* dosName);

} // namespace dos::common
