#include "pack/crc.h"

#include "unpack/crc16.h"

namespace pack {

namespace {

const Crc16Table& table() {
    static const Crc16Table t = [] {
        Crc16Table built;
        buildCrc16Table(built);
        return built;
    }();
    return t;
}

} // namespace

uint16_t crc16(uint16_t crc, const uint8_t* bytes, size_t count) {
    const Crc16Table& t = table();
    for (size_t i = 0; i < count; i++) crc = crc16Byte(t, crc, bytes[i]);
    return crc;
}

} // namespace pack
