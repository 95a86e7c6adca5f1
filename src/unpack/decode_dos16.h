// Method-2 decoding in the real-mode DOS build: the chunks are decoded in
// assembly (dos/dos16/decode_chunk.S), the chunk ends are run here. The
// careful path in decode_chunks.h is the reference it matches: the same
// bytes, chunk ends and outcome for any stream.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "format/buffer_policy.h"
#include "unpack/decode_chunks.h"

namespace unpack {

// One call's positions and limits, at the offsets decode_chunk.S reads.
struct Chunk16 {
    uint16_t readPos;
    uint16_t writePos;
    uint16_t inputRoom;  // stream bytes the chunk may take from readPos on
    uint16_t outputRoom; // bytes it may produce from writePos on
    uint8_t control;     // bits not yet taken, a marker 1, zeros; 0 before the first byte
};
static_assert(offsetof(Chunk16, writePos) == 2 && offsetof(Chunk16, inputRoom) == 4 &&
              offsetof(Chunk16, outputRoom) == 6 && offsetof(Chunk16, control) == 8);

enum Chunk16Stop : uint8_t { chunk16StreamEnded, chunk16Ended, chunk16Damaged };

extern "C" Chunk16Stop decodeChunk16(Chunk16* chunk);

template <class OnChunkEnd> DecodeEnd decodeChunksDos16(DecodeStream& s, OnChunkEnd& onChunkEnd) {
    Chunk16 c;
    c.control = 0;
    for (;;) {
        c.readPos = s.readPos;
        c.writePos = s.writePos;
        c.inputRoom = uint16_t(s.inputEnd - s.readPos);
        uint16_t windowLeft = uint16_t(0xFFFF - s.writePos);
        c.outputRoom =
            windowLeft < format::maxChunkOutput ? windowLeft : uint16_t(format::maxChunkOutput);
        // The assembly takes the input through FS and the window through GS.
        s.input.reach();
        s.window.reach();
        Chunk16Stop stop = decodeChunk16(&c);
        s.readPos = c.readPos;
        s.writePos = c.writePos;
        if (stop == chunk16Damaged) return streamDamaged;
        if (stop == chunk16StreamEnded) return streamEnded;
        if (!onChunkEnd(s)) return chunkEndFailed;
    }
}

} // namespace unpack
