// Decoding a method-2 stream held in memory with the extractor's own decoder,
// in the extractor's buffer sizes: refills and flushes only at chunk ends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "unpack/crc16.h"
#include "unpack/decode_chunks.h"

namespace pack {

struct DecodedStream {
    unpack::DecodeEnd end;
    uint64_t consumed; // stream bytes the decoder took
    uint64_t produced;
    uint16_t packedCrc; // of the stream bytes read into the input buffer
    uint16_t unpackedCrc;
    uint32_t chunkEnds;
    // The most that one chunk took and produced, which the extractor's
    // buffers bound to 32,768 and 16,384 bytes.
    uint64_t largestChunkInput;
    uint64_t largestChunkOutput;
};

class MemoryDecoder {
  public:
    MemoryDecoder();
    // Hands the output to `sink` in order, piece by piece.
    DecodedStream decode(const uint8_t* stream, size_t size,
                         const std::function<void(const uint8_t*, size_t)>& sink);

  private:
    std::vector<uint8_t> input_;
    std::vector<uint8_t> window_;
    unpack::Crc16Table table_;
};

} // namespace pack
