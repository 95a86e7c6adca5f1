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

// The reader and writer behind the driver's I/O, and what the result tells
// besides the CRCs: the bytes written and the sizes of the chunks.
struct MemoryIo {
    const StreamIo* io;
    uint32_t packedSize;
    StreamResult* result;
    uint64_t chunkIn, chunkOut; // where the chunk began, in stream and output

    bool read(InputView buffer, uint16_t pos, uint16_t count) {
        return io->read(io->context, &buffer[pos], count);
    }
    bool write(BufferView buffer, uint16_t pos, uint16_t count) {
        result->produced += count;
        return io->write(io->context, &buffer[pos], count);
    }
    void chunkEnded(const DecodeStream& s, uint32_t bytesToRead);
};

// The same decoding a part at a time, for a caller that must hand the output
// on before more is made (the web page, to a deflater that runs in turns):
// each step decodes at least `atLeast` more bytes, or to the stream's end.
class StreamDecoder {
  public:
    StreamDecoder(const StreamIo& io, uint32_t packedSize, UnpackBuffers& buffers);
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;
    // False once the stream has ended or decoding stopped: result() tells how.
    bool step(uint64_t atLeast);
    static constexpr uint64_t toTheEnd = UINT64_MAX;
    const StreamResult& result() const { return result_; }

  private:
    StreamResult result_;
    UnpackWorkArea work_;
    MemoryIo memory_;
    Unpack<MemoryIo> u_;
    bool started_ = false, ended_ = false;
};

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
