#include "pack/crc.h"

#include "unpack/crc16.h"

namespace pack {

// The extractor's own routine, over memory of any length, in pieces that
// fit its 16-bit counts. It only reads through the view.
uint16_t crc16(uint16_t crc, const uint8_t* bytes, size_t count) {
    static const unpack::Crc16Table table = [] {
        unpack::Crc16Table t;
        unpack::buildCrc16Table(t);
        return t;
    }();
    while (count != 0) {
        uint16_t piece = count > 0xFFFF ? uint16_t(0xFFFF) : uint16_t(count);
        crc = unpack::crc16Update(table, crc, {const_cast<uint8_t*>(bytes)}, 0, piece);
        bytes += piece;
        count -= piece;
    }
    return crc;
}

} // namespace pack
