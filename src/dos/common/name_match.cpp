/*
 * Compares both names in a single pass that tracks two case rules side by side.
 */
#include "dos/common/name_match.h"

#include "format/names.h"

namespace dos::common {

bool answersTo(const char* existing, const char* dosName) {
    bool sameLower = true, sameUpper = true;
    for (;; existing++, dosName++) {
        uint8_t e = uint8_t(*existing), d = uint8_t(*dosName);
        if ((e == 0) != (d == 0)) return false;
        if (e == 0) return sameLower || sameUpper;
        // One rule must hold for the whole name; bytes cannot mix them.
        sameLower = sameLower && asciiLowerCase(e) == asciiLowerCase(d);
        sameUpper = sameUpper && format::upcase(e) == d;
        if (!sameLower && !sameUpper) return false;
    }
}

} // namespace dos::common
