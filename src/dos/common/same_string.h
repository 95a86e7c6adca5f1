// Whether two NUL-terminated strings hold the same bytes.
#pragma once

namespace dos::common {

inline bool sameString(const char* a, const char* b) {
    for (; *a == *b; a++, b++)
        if (*a == 0) return true;
    return false;
}

} // namespace dos::common
