// The archive's CRC-16 over plain memory, by the extractor's own routine.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pack {

uint16_t crc16(uint16_t crc, const uint8_t* bytes, size_t count);

} // namespace pack
