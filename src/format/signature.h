// The letters that open every packed header, and, followed by one more, the
// archive header.
#pragma once
#include <stdint.h>

namespace format {

inline constexpr char signature[] = "XQV";
const uint16_t signatureSize = 3;
const char archiveMagicLast = 'A';
const uint16_t archiveMagicSize = signatureSize + 1;

// Whether the bytes from b[0] on begin so.
template <class Bytes> inline bool hasSignature(Bytes b) {
    return b[0] == signature[0] && b[1] == signature[1] && b[2] == signature[2];
}

template <class Bytes> inline bool hasArchiveMagic(Bytes b) {
    return hasSignature(b) && b[signatureSize] == archiveMagicLast;
}

inline void writeSignature(uint8_t* to) {
    for (uint16_t i = 0; i < signatureSize; i++) to[i] = uint8_t(signature[i]);
}

inline void writeArchiveMagic(uint8_t* to) {
    writeSignature(to);
    to[signatureSize] = archiveMagicLast;
}

} // namespace format
