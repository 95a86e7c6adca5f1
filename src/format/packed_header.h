// The header in front of each archived file's data, at its dataOffset.
#pragma once
#include <stdint.h>

#include "format/signature.h"

namespace format {

const uint8_t methodStored = 0;
const uint8_t methodPacked = 2;

// Offsets in the header. A stored file's header ends behind unpackedSize;
// a packed file's goes on with the stream's size, both CRCs, a byte nothing
// interprets and the count of chunk ends.
const uint16_t methodAt = signatureSize;
const uint16_t unpackedSizeAt = 4;
const uint16_t storedHeaderSize = 8;
const uint16_t packedSizeAt = 8;
const uint16_t unpackedCrcAt = 12;
const uint16_t packedCrcAt = 14;
const uint16_t chunkCountAt = 17;
const uint16_t method2HeaderSize = 18;
static_assert(methodAt < unpackedSizeAt && unpackedSizeAt + 4 == storedHeaderSize);
static_assert(storedHeaderSize == packedSizeAt && chunkCountAt + 1 == method2HeaderSize);

// The header's size by its method; the extractor takes any method but the
// packed one for stored.
constexpr uint16_t headerSizeOf(uint8_t method) {
    return method == methodPacked ? method2HeaderSize : storedHeaderSize;
}

} // namespace format
