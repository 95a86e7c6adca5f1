/*
 * Turns counts and method codes into text for printing and keeps no state.
 */
#include "cli/format.h"

#include <cstdio>

#include "pack/error.h"

namespace cli {

std::string grouped(uint64_t n) { return pack::grouped(n); }

const char* methodName(int method) { return method == 2 ? "packed" : method == 0 ? "stored" : "?"; }

std::string percent(uint64_t part, uint64_t whole) {
    // 1 of 8 gives "12.5%".
    if (whole == 0) return "-";
    char b[32];
    std::snprintf(b, sizeof b, "%.1f%%", 100.0 * double(part) / double(whole));
    return b;
}

} // namespace cli
