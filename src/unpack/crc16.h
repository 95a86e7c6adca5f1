// CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final inversion.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "format/buffer_view.h"

namespace unpack {

struct Crc16Table {
    uint16_t entry[256];
};

void buildCrc16Table(Crc16Table& table);

inline uint16_t crc16Byte(const Crc16Table& table, uint16_t crc, uint8_t b) {
    return uint16_t(table.entry[(crc ^ b) & 0xFF] ^ (crc >> 8));
}

// The CRC of `count` bytes of `buffer` from `pos` on (pos + count <= 65,536),
// continuing from `crc`.
uint16_t crc16Update(const Crc16Table& table, uint16_t crc, BufferView buffer, uint16_t pos,
                     uint16_t count);

#ifndef KORVAL_DOS16
// The host's builds of crc16Update: a byte a step through the table, or
// carry-less multiplication on 128-bit or on 256-bit registers.
enum class CrcLoop : uint8_t { best, table, clmul, vpclmul };

// Whether this processor runs that build.
bool crcLoopRuns(CrcLoop loop);

// Which build runs: the best this processor runs, unless a test or a
// benchmark chose another with chooseCrcLoop.
CrcLoop chosenCrcLoop();
void chooseCrcLoop(CrcLoop loop);

// crc16Update over plain memory of any length, by the same builds.
uint16_t crc16Memory(const Crc16Table& table, uint16_t crc, const uint8_t* bytes, size_t count);
#endif

} // namespace unpack
