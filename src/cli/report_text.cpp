/*
 * Turns counts, shares and methods into the text that the commands print, and writes complaints to
 * standard error.
 */
#include "cli/report_text.h"

#include <cstdio>

#include "format/packed_header.h"
#include "pack/error.h"
#include "pack/storable_names.h"

namespace cli {

const char* methodName(int method) {
    return method == format::methodPacked   ? "packed"
           : method == format::methodStored ? "stored"
                                            : "?";
}

std::string counted(uint64_t n, const char* one, const char* many) {
    return grouped(n) + " " + (n == 1 ? one : many);
}

std::string percent(uint64_t part, uint64_t whole) {
    // Caught before the division: percent(1, 8) gives "12.5%", percent(0, 0) gives "-".
    if (whole == 0) return "-";
    char b[32];
    std::snprintf(b, sizeof b, "%.1f%%", 100.0 * double(part) / double(whole));
    return b;
}

void complain(const std::string& text) {
    // The text is an argument, not the format, so a % in it prints as itself.
    std::fprintf(stderr, "korval: %s\n", pack::printableName(text).c_str());
}

} // namespace cli
