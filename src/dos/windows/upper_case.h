// Upper-casing beyond ASCII, by the system's invariant rules: the
// extractor's own upper-casing passes over every character outside ASCII,
// which Windows then shows and names upper-cased like the letters beside it.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace dos::winhost {

// One code point as UTF-16 at `to` (room for two units), a to z and every
// character the system upper-cases upper-cased; answers 1 or 2.
size_t putUpperWide(uint32_t codePoint, char16_t* to);

} // namespace dos::winhost
