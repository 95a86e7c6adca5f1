/*
 * Makes test bytes that depend on the arguments alone, along with small helpers to join, repeat
 * and cut them.
 */
#include "support/test_data.h"

#include <random>

namespace testdata {

Bytes randomBytes(size_t n, uint32_t seed, int alphabet) {
    std::mt19937 rng(seed);
    Bytes b(n);
    // The standard fixes the output of mt19937, so a seed gives the same bytes everywhere.
    // `alphabet` must be 1 to 256; 0 would divide by zero.
    for (uint8_t& x : b) x = uint8_t(rng() % uint32_t(alphabet));
    return b;
}

Bytes prose(size_t n, uint32_t seed) {
    static const char* const words[] = {"the",  "archive", "extractor", "of",      "a",
                                        "file", "packed",  "stream",    "chunk",   "and",
                                        "to",   "bytes",   "control",   "literal", "match"};
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n) {
        // 15 is the number of words above and must change with them.
        const char* w = words[rng() % 15];
        b.insert(b.end(), w, w + std::char_traits<char>::length(w));
        b.push_back(rng() % 9 == 0 ? '\n' : ' ');
    }
    // The last word may overshoot `n`, so it is cut.
    b.resize(n);
    return b;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes repeat(const Bytes& b, size_t times) {
    Bytes r;
    for (size_t i = 0; i < times; i++) r.insert(r.end(), b.begin(), b.end());
    return r;
}

Bytes cut(Bytes b, size_t n) {
    // Beyond the end of `b` this pads with zeros.
    b.resize(n);
    return b;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes r;
    for (const Bytes& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}

} // namespace testdata
