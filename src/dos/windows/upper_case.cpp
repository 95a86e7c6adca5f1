#include "dos/windows/upper_case.h"

#include "dos/windows/kernel32.h"
#include "dos/windows/wide_text.h"

namespace dos::winhost {

size_t putUpperWide(uint32_t codePoint, char16_t* to) {
    if (codePoint >= 'a' && codePoint <= 'z') codePoint -= 0x20;
    size_t n = wintext::putWide(codePoint, to);
    if (codePoint < 0x80) return n;
    char16_t upper[2];
    if (LCMapStringW(win::localeInvariant, win::mapUppercase, to, int(n), upper, 2) == int(n))
        for (size_t i = 0; i < n; i++) to[i] = upper[i];
    return n;
}

} // namespace dos::winhost
