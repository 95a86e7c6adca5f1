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

// A tail is formed in place: cleared, its text put in byte by byte behind
// the length byte, then ended.
inline void clearCommandTail(uint8_t* tail) {
    for (unsigned i = 0; i < commandTailRoom; i++) tail[i] = 0;
}

// Appends `c` to the `n` bytes of text; false, leaving it, when it is full.
inline bool putTailByte(uint8_t* tail, unsigned& n, uint8_t c) {
    if (n == commandTailMostText) return false;
    tail[++n] = c;
    return true;
}

// The length byte and the carriage return behind the text; a tail whose
// text did not fit is left empty, never cut. Whether it fit.
inline bool endCommandTail(uint8_t* tail, unsigned n, bool fits) {
    if (!fits) {
        clearCommandTail(tail);
        n = 0;
    }
    tail[0] = uint8_t(n);
    tail[n + 1] = carriageReturn;
    return fits;
}

// Fills `tail` (commandTailRoom bytes) with `count` bytes of `text`; false,
// with an empty tail, when they do not fit.
inline bool writeCommandTail(uint8_t* tail, const uint8_t* text, size_t count) {
    clearCommandTail(tail);
    unsigned n = 0;
    bool fits = true;
    for (size_t i = 0; fits && i < count; i++) fits = putTailByte(tail, n, text[i]);
    return endCommandTail(tail, n, fits);
}

} // namespace format
