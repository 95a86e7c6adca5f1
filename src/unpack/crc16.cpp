#include "unpack/crc16.h"

void buildCrc16Table(Crc16Table& table) {
    for (uint16_t i = 0; i < 256; i++) {
        uint16_t v = i;
        for (int k = 0; k < 8; k++) v = (v & 1) ? uint16_t((v >> 1) ^ 0xA001) : uint16_t(v >> 1);
        table.entry[i] = v;
    }
}

uint16_t crc16Update(const Crc16Table& table, uint16_t crc, BufferView buffer, uint16_t pos,
                     uint16_t count) {
    for (; count != 0; count--, pos++) crc = crc16Byte(table, crc, buffer[pos]);
    return crc;
}
