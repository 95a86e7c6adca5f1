// Every number of the archive is stored most significant byte first.
#pragma once
#include <stdint.h>

namespace format {

// `Bytes` is anything indexed by a `Pos`: a buffer view, whose 16-bit
// positions wrap inside its 64 KiB, or plain memory.
template <class Bytes, class Pos> inline uint16_t read16(Bytes b, Pos pos) {
    return uint16_t(b[pos] << 8 | b[Pos(pos + 1)]);
}

template <class Bytes, class Pos> inline uint32_t read32(Bytes b, Pos pos) {
    return uint32_t(read16(b, pos)) << 16 | read16(b, Pos(pos + 2));
}

inline void write16(uint8_t* to, uint16_t v) {
    to[0] = uint8_t(v >> 8);
    to[1] = uint8_t(v);
}

inline void write32(uint8_t* to, uint32_t v) {
    write16(to, uint16_t(v >> 16));
    write16(to + 2, uint16_t(v));
}

} // namespace format
