#include "dos/windows/wide_text.h"

namespace wintext {

size_t utf8FromWide(const char16_t* from, size_t n, uint8_t* to, size_t room) {
    size_t out = 0;
    for (size_t i = 0; i < n; i++) {
        uint32_t c = from[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && from[i + 1] >= 0xDC00 && from[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (from[++i] - 0xDC00);
        size_t len = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (room - out < len) return noRoom;
        if (len == 1) {
            to[out++] = uint8_t(c);
            continue;
        }
        static const uint8_t lead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
        to[out] = uint8_t(lead[len] | (c >> (6 * (len - 1))));
        for (size_t k = 1; k < len; k++)
            to[out + k] = uint8_t(0x80 | ((c >> (6 * (len - 1 - k))) & 0x3F));
        out += len;
    }
    return out;
}

Decoded decodeChar(const uint8_t* s, size_t n, bool upcased) {
    uint8_t shift = upcased ? 0x20 : 0;
    uint32_t b = s[0];
    if (b < 0x80) return {b, 1, true};
    b += shift;
    Decoded bad = {0xFFFD, 1, false};
    uint8_t len = b >= 0xC2 && b <= 0xDF   ? 2
                  : b >= 0xE0 && b <= 0xEF ? 3
                  : b >= 0xF0 && b <= 0xF4 ? 4
                                           : 0;
    if (len == 0 || n < len) return bad;
    uint32_t c = b & (0xFF >> (len + 1));
    for (uint8_t k = 1; k < len; k++) {
        uint32_t next = uint32_t(s[k]) + shift;
        if ((next & 0xC0) != 0x80 || next > 0xFF) return bad;
        c = c << 6 | (next & 0x3F);
    }
    static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[len] || c > 0x10FFFF) return bad;
    return {c, len, true};
}

size_t putWide(uint32_t c, char16_t* to) {
    if (c < 0x10000) {
        to[0] = char16_t(c);
        return 1;
    }
    c -= 0x10000;
    to[0] = char16_t(0xD800 + (c >> 10));
    to[1] = char16_t(0xDC00 + (c & 0x3FF));
    return 2;
}

} // namespace wintext
