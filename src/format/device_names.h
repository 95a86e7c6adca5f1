// Names that DOS and Windows take for a device in any directory and with any
// extension: a file created under such a name is the device itself. The
// packer refuses them for archives that DOS or Windows unpack, and the
// Windows extractor refuses to create them.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace format {

namespace device_detail {

template <class Char> constexpr Char upper(Char c) {
    return c >= 'a' && c <= 'z' ? Char(c - 0x20) : c;
}

template <class Char> constexpr bool startsWith(const Char* s, size_t n, const char* word) {
    size_t i = 0;
    for (; word[i] != 0; i++)
        if (i >= n || upper(s[i]) != Char(uint8_t(word[i]))) return false;
    return true;
}

constexpr size_t length(const char* word) {
    size_t n = 0;
    while (word[n] != 0) n++;
    return n;
}

// The digit behind COM and LPT: 0 to 9, or the superscripts one, two and
// three, which Windows takes as well (one UTF-16 unit, or two UTF-8 bytes).
template <class Char> constexpr size_t digitLength(const Char* s, size_t n) {
    if (n == 0) return 0;
    if (s[0] >= '0' && s[0] <= '9') return 1;
    auto superscript = [](uint32_t c) { return c == 0xB9 || c == 0xB2 || c == 0xB3; };
    if (sizeof(Char) > 1) return superscript(uint32_t(s[0])) ? 1 : 0;
    return n >= 2 && uint8_t(s[0]) == 0xC2 && superscript(uint8_t(s[1])) ? 2 : 0;
}

} // namespace device_detail

// `name` is one path component of `n` units (bytes or UTF-16), matched
// without regard to ASCII case. What stands from its first dot on is
// ignored, as the system ignores it.
template <class Char> constexpr bool isDeviceName(const Char* name, size_t n) {
    using namespace device_detail;
    size_t base = 0;
    while (base < n && name[base] != '.') base++;
    const char* const plain[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* word : plain)
        if (length(word) == base && startsWith(name, base, word)) return true;
    const char* const numbered[] = {"COM", "LPT"};
    for (const char* word : numbered) {
        if (base <= 3 || !startsWith(name, base, word)) continue;
        size_t digit = digitLength(name + 3, base - 3);
        if (digit != 0 && 3 + digit == base) return true;
    }
    return false;
}

} // namespace format
