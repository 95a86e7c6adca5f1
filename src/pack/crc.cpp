#include "pack/crc.h"

#include <cstring>

#include "unpack/crc16.h"

namespace pack {

namespace {

// The extractor's table, and seven more that advance it by one to seven
// bytes more, so that eight bytes take eight independent look-ups instead
// of a chain of eight.
struct Tables {
    uint16_t t[8][256];
    Tables() {
        Crc16Table base;
        buildCrc16Table(base);
        for (int i = 0; i < 256; i++) t[0][i] = base.entry[i];
        for (int k = 1; k < 8; k++)
            for (int i = 0; i < 256; i++)
                t[k][i] = uint16_t((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

} // namespace

uint16_t crc16(uint16_t crc, const uint8_t* bytes, size_t count) {
    const Tables& s = tables();
    for (; count >= 8; count -= 8, bytes += 8) {
        uint32_t x = crc ^ (uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8);
        crc = uint16_t(s.t[7][x & 0xFF] ^ s.t[6][x >> 8] ^ s.t[5][bytes[2]] ^ s.t[4][bytes[3]] ^
                       s.t[3][bytes[4]] ^ s.t[2][bytes[5]] ^ s.t[1][bytes[6]] ^ s.t[0][bytes[7]]);
    }
    for (size_t i = 0; i < count; i++) crc = uint16_t(s.t[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}

} // namespace pack
