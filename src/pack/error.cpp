/*
 * Words the messages of errors: the system's reason and readable numbers.
 */
#include "pack/error.h"

#include <cerrno>
#include <cstring>

namespace pack {

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string grouped(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); i++) {
        // For 1234567 commas go before indexes 1 and 4, with 6 and 3 digits left.
        if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

} // namespace pack
