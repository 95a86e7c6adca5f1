// UTF-8 inside, UTF-16 at the Windows boundary. Lone surrogates, which
// Windows names may hold, travel as their three-byte forms, so that any
// name comes back as it went.
//
// The extractor upper-cases output paths byte by byte, every byte from 0x61
// up losing 0x20. That leaves ASCII a DOS name, but moves each byte of a
// UTF-8 sequence down by 0x20 as well: "é" (C3 A9) becomes A3 89. Every byte
// of such a sequence was moved, so adding 0x20 to each gives the character
// back; that is how the Windows host reads the paths it is handed.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace wintext {

// No room: the text does not fit.
const size_t noRoom = ~size_t(0);

// UTF-16 to UTF-8, no NUL added. Answers the byte count, or noRoom.
size_t utf8FromWide(const char16_t* from, size_t n, uint8_t* to, size_t room);

struct Decoded {
    uint32_t codePoint;
    uint8_t length; // bytes taken, at least 1
    bool valid;     // false: a byte that starts no sequence, taken alone
};

// The character at `s` (n > 0 bytes): UTF-8 as it is, or, when `upcased`,
// as the extractor's upper-casing left it (ASCII as it stands, a sequence
// whose bytes were each moved down by 0x20 as what they were).
Decoded decodeChar(const uint8_t* s, size_t n, bool upcased);

// One code point as UTF-16 at `to` (room for two units); answers 1 or 2.
size_t putWide(uint32_t codePoint, char16_t* to);

} // namespace wintext
