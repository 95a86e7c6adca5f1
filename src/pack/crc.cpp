#include "pack/crc.h"

#include "unpack/crc16.h"

namespace pack {

// The extractor's own table and loops, read straight from memory.
uint16_t crc16(uint16_t crc, const uint8_t* bytes, size_t count) {
    static const unpack::Crc16Table table = [] {
        unpack::Crc16Table t;
        unpack::buildCrc16Table(t);
        return t;
    }();
    return unpack::crc16Memory(table, crc, bytes, count);
}

} // namespace pack
