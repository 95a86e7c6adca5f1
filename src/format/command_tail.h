// The command tail, as DOS hands it to a program: a length byte, the text
// from position 1 on, and a carriage return behind it.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace format {

// The tail's 256 bytes as the hosts keep them: positions into it are 8 bits
// wide, so no scan can leave it. Of them DOS gives 128: the length byte and
// 127 bytes of text and carriage return.
const unsigned commandTailRoom = 256;
const uint8_t commandTailMostText = 126;
const uint8_t carriageReturn = 0x0D;

// Fills `tail` (commandTailRoom bytes) with `count` bytes of `text`; false,
// with an empty tail, when they do not fit.
inline bool writeCommandTail(uint8_t* tail, const uint8_t* text, size_t count) {
    const bool fits = count <= commandTailMostText;
    if (!fits) count = 0;
    for (unsigned i = 0; i < commandTailRoom; i++) tail[i] = 0;
    for (size_t i = 0; i < count; i++) tail[1 + i] = text[i];
    tail[0] = uint8_t(count);
    tail[1 + count] = carriageReturn;
    return fits;
}

} // namespace format
