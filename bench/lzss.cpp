/*
 * Counts the bits a greedy LZSS coding would take without writing it: chains of earlier places
 * with the same hash give the longest match, and each position stepped over joins the chains.
 */
#include "lzss.h"

#include <vector>

namespace bench {

uint64_t lzssSize(const uint8_t* data, size_t size) {
    const size_t window = 4096, minLen = 3, maxLen = 18;
    // Chains of equal three-byte prefixes, searched to the end of the window.
    std::vector<int64_t> head(1 << 16, -1), prev(size, -1);
    auto hash = [&](size_t i) {
        return (uint32_t(data[i]) << 8 ^ uint32_t(data[i + 1]) << 4 ^ data[i + 2]) & 0xFFFF;
    };
    auto insert = [&](size_t i) {
        if (i + minLen > size) return;
        uint32_t h = hash(i);
        prev[i] = head[h];
        head[h] = int64_t(i);
    };
    uint64_t bits = 0;
    for (size_t i = 0; i < size;) {
        size_t best = 0;
        if (i + minLen <= size) {
            size_t limit = size - i < maxLen ? size - i : maxLen;
            // Chains run from the nearest place backwards, so the first one beyond the window ends
            // the search.
            for (int64_t c = head[hash(i)]; c >= 0 && i - size_t(c) <= window; c = prev[c]) {
                size_t n = 0;
                while (n < limit && data[size_t(c) + n] == data[i + n]) n++;
                if (n > best) best = n;
                if (best == limit) break;
            }
        }
        size_t step = best >= minLen ? best : 1;
        // A match costs 17 bits and a literal 9; one of each makes 26 bits, rounded up to 4 bytes.
        bits += best >= minLen ? 1 + 12 + 4 : 1 + 8;
        for (size_t k = 0; k < step; k++) insert(i + k);
        i += step;
    }
    return (bits + 7) / 8;
}

} // namespace bench
