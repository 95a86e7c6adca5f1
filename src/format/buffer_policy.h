// How the extractor's fixed buffers carry a stream of any length. Refills
// and flushes run only at chunk ends, so every chunk has to fit what the
// buffers hold when it begins; the limits on a chunk follow from that.
#pragma once
#include <stdint.h>

#include "format/method2_codes.h"

namespace format {

// The input block and the output window: 64 KiB each, so that a 16-bit
// position can never leave them. Of the input block the first 61,440 bytes
// are used.
const uint32_t bufferSize = 0x10000;
const uint16_t inputBufferUsed = 0xF000;

// At a chunk end, fewer unread bytes than this refill the input buffer.
const uint16_t refillMark = 0x8000;
// At a chunk end, a writePos of this or more flushes the window, all but the
// last windowKept bytes, which stay for the matches of later chunks.
const uint16_t flushMark = 0xC000;
const uint16_t windowKept = 0x8000;

// The most one chunk may produce. It takes at most this much of the stream:
// nine bits per byte produced, the chunk end, and a control byte begun in
// the chunk before.
const uint32_t maxChunkOutput = 0x4000;
const uint32_t maxChunkInput =
    (uint32_t(mostBitsPerByte) * maxChunkOutput + chunkEndBits + 7) / 8 + 1;

// A chunk begins below the flush mark, and its output stays within 16 bits.
static_assert(flushMark - 1 + maxChunkOutput <= 0xFFFF);
// A chunk begins with a refill mark's worth of input, or the whole rest.
static_assert(refillMark >= maxChunkInput && refillMark <= inputBufferUsed);
static_assert(inputBufferUsed <= bufferSize);
// Every match of a later chunk reaches into the kept bytes only, and every
// flush writes something.
static_assert(windowKept >= maxDistance && windowKept < flushMark);

} // namespace format
