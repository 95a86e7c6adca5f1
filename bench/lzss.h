// The textbook reference: greedy LZSS with a 4 KiB window, one flag bit per
// token, a 12-bit distance and a 4-bit length (3 to 18), longest match first.
#pragma once
#include <cstddef>
#include <cstdint>

namespace bench {

// The size in bytes of the LZSS coding of the data.
uint64_t lzssSize(const uint8_t* data, size_t size);

} // namespace bench
