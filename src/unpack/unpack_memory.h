// Decoding a method-2 stream on the host with the extractor's own driver, in
// its buffer sizes: refills, flushes and both CRCs exactly as it takes them.
// The stream's bytes come from a reader and the output goes, piece by piece
// as the extractor writes its file, to a writer.
#pragma once
#include <stdint.h>

#include "format/buffer_policy.h"
#include "unpack/unpack_driver.h"

namespace unpack {

struct StreamIo {
    void* context;
    // Exactly `count` further bytes of the stream; false when they cannot be had.
    bool (*read)(void* context, uint8_t* to, uint16_t count);
    // `count` bytes of output; false to end decoding.
    bool (*write)(void* context, const uint8_t* from, uint16_t count);
};

struct StreamResult {
    Step end;             // goOn when the stream ended; else why decoding stopped
    uint16_t packedCrc;   // of the stream bytes read
    uint16_t unpackedCrc; // of the bytes written
    uint32_t unread;      // stream bytes behind the stream's end, never decoded
    uint64_t produced;    // bytes written
    uint32_t chunkEnds;
    // The most stream bytes one chunk took, and the most it produced.
    uint32_t largestChunkInput;
    uint32_t largestChunkOutput;
};

// The input block and the window, which the caller owns.
struct UnpackBuffers {
    uint8_t input[format::bufferSize];
    uint8_t window[format::bufferSize];
};

StreamResult unpackStream(const StreamIo& io, uint32_t packedSize, UnpackBuffers& buffers);

// The stream held in memory; `write(from, count)` answers whether to go on.
template <class Write>
StreamResult unpackMemory(const uint8_t* stream, uint32_t size, UnpackBuffers& buffers,
                          Write& write) {
    struct Source {
        const uint8_t* next;
        Write* write;
    } source = {stream, &write};
    StreamIo io = {&source,
                   [](void* c, uint8_t* to, uint16_t count) {
                       Source* s = static_cast<Source*>(c);
                       __builtin_memcpy(to, s->next, count);
                       s->next += count;
                       return true;
                   },
                   [](void* c, const uint8_t* from, uint16_t count) {
                       return bool((*static_cast<Source*>(c)->write)(from, count));
                   }};
    return unpackStream(io, size, buffers);
}

} // namespace unpack
