// Method-2 decoding: prefix-coded literals and matches whose code bits travel
// in control bytes interleaved with the data bytes, cut into chunks.
#pragma once
#include <stdint.h>

#include "format/buffer_policy.h"
#include "format/buffer_view.h"
// The fast path is left out where size counts for more than speed: in the
// DOS build and in those that KORVAL_SMALL marks.
#if !defined(KORVAL_DOS16) && !defined(KORVAL_SMALL)
#define KORVAL_FAST_LOOP 1
#include "unpack/decode_fast.h"
#endif

namespace unpack {

// The input holds the stream bytes [readPos, inputEnd); the window holds what
// has been produced, the next byte going to writePos. onChunkEnd may move both
// and change the positions to match.
struct DecodeStream {
    InputView input;
    uint16_t readPos;
    uint16_t inputEnd;
    WindowView window;
    uint16_t writePos;
    // The control bits as the last chunk end left them; 0 before the first
    // byte. A decode that onChunkEnd stopped goes on from there.
    uint32_t controlBits;
};

enum DecodeEnd : uint8_t {
    streamEnded,    // the bit after a chunk end was 0
    chunkEndFailed, // onChunkEnd reported a failure
    streamDamaged,  // the stream broke a limit; nothing outside the buffers was touched
};

// Decodes one whole stream. `onChunkEnd(stream)` runs at every chunk end and
// answers false to end decoding at once; called again on the same stream,
// decodeChunks goes on behind that chunk end, as if onChunkEnd had answered
// true (so that a caller can stop to hand its output on).
//
// The control bits wait in `cb`: the bits not yet taken at the top, then a
// marker 1, then zeros. When only the marker is left, the next code bit comes
// from a new control byte, which is the next stream byte at that moment.
//
// This careful path takes a bit at a time and checks every byte against the
// input's end and the chunk's output limit; on the host it hands over to the
// fast path whenever the limits are far. FastLoop::none keeps it to itself,
// so that the tests hold the reference, which the fast path and the DOS
// build's decoder match, to every case on its own too.
template <class OnChunkEnd> DecodeEnd decodeChunks(DecodeStream& s, OnChunkEnd& onChunkEnd) {
    InputView in = s.input;
    WindowView out = s.window;
    uint32_t ip = s.readPos, iend = s.inputEnd;
    uint32_t op = s.writePos;
    uint32_t olimit; // a chunk may produce 16,384 bytes; writePos stays within 16 bits
    uint32_t cb;
    const uint32_t empty = 0x80000000u;
#if KORVAL_FAST_LOOP
    FastDecoder* fast = chosenFastDecoder();
#endif

#define KORVAL_TAKE_BYTE(dst)                                                                      \
    do {                                                                                           \
        if (ip >= iend) goto damaged;                                                              \
        (dst) = in[uint16_t(ip)];                                                                  \
        ip++;                                                                                      \
    } while (0)
#define KORVAL_TAKE_BIT(bit)                                                                       \
    do {                                                                                           \
        if (cb == empty) {                                                                         \
            uint32_t next_;                                                                        \
            KORVAL_TAKE_BYTE(next_);                                                               \
            cb = next_ << 24 | 0x00800000u;                                                        \
        }                                                                                          \
        (bit) = cb >> 31;                                                                          \
        cb <<= 1;                                                                                  \
    } while (0)

    if (s.controlBits != 0) { // the marker bit is never shifted out
        cb = s.controlBits;
        goto nextChunk;
    }
    {
        uint32_t first;
        KORVAL_TAKE_BYTE(first);
        cb = first << 26 | 0x02000000u; // the two top bits are skipped
    }

    for (;;) { // one chunk
        olimit = op + format::maxChunkOutput;
        if (olimit > 0xFFFF) olimit = 0xFFFF;
        for (;;) { // one code
#if KORVAL_FAST_LOOP
            if (fast) {
                FastStop stop = fast(&in[0], ip, iend, &out[0], op, olimit, cb);
                if (stop == fastChunkEnd) goto chunkEnd;
                if (stop == fastDamaged) goto damaged;
            }
#endif
            uint32_t bit, len, dist, b;
            KORVAL_TAKE_BIT(bit);
            if (bit == 0) { // literal
                if (op >= olimit) goto damaged;
                KORVAL_TAKE_BYTE(b);
                out[uint16_t(op)] = uint8_t(b);
                op++;
                continue;
            }
            KORVAL_TAKE_BIT(bit);
            if (bit == 0) { // lengths 4 to 8, or the literal run
                uint32_t x, y, z;
                KORVAL_TAKE_BIT(x);
                KORVAL_TAKE_BIT(y);
                if (y == 0) {
                    len = 4 + x;
                } else {
                    KORVAL_TAKE_BIT(z);
                    len = 6 + 2 * x + z;
                    if (len == 9) { // literal run of (v + 3) * 4 bytes
                        uint32_t v = 0;
                        for (int k = 0; k < 4; k++) {
                            KORVAL_TAKE_BIT(bit);
                            v = v * 2 + bit;
                        }
                        uint32_t n = (v + 3) * 4;
                        if (op + n > olimit || ip + n > iend) goto damaged;
                        for (uint32_t k = 0; k < n; k++)
                            out[uint16_t(op + k)] = in[uint16_t(ip + k)];
                        op += n;
                        ip += n;
                        continue;
                    }
                }
            } else {
                KORVAL_TAKE_BIT(bit);
                if (bit == 0) { // length 2, distance up to 256, no offset code
                    KORVAL_TAKE_BYTE(b);
                    len = 2;
                    dist = b + 1;
                    goto copy;
                }
                KORVAL_TAKE_BIT(bit);
                if (bit == 0) {
                    len = 3;
                } else { // the length byte
                    KORVAL_TAKE_BYTE(b);
                    if (b == 0) goto chunkEnd;
                    len = b + 8;
                }
            }
            { // offset code: the high part of the distance
                uint32_t h, a, c, d, e;
                KORVAL_TAKE_BIT(bit);
                if (bit == 0) {
                    h = 0;
                } else {
                    KORVAL_TAKE_BIT(a);
                    KORVAL_TAKE_BIT(c);
                    if (c == 0) {
                        if (a == 1) {
                            h = 1;
                        } else {
                            KORVAL_TAKE_BIT(d);
                            h = 2 + d;
                        }
                    } else {
                        KORVAL_TAKE_BIT(b);
                        KORVAL_TAKE_BIT(e);
                        if (e == 1) {
                            h = 4 + 2 * a + b;
                        } else {
                            KORVAL_TAKE_BIT(d);
                            h = 8 + 4 * a + 2 * b + d;
                        }
                    }
                }
                KORVAL_TAKE_BYTE(b);
                dist = h * 256 + b + 1;
            }
        copy:
            if (dist > op || op + len > olimit) goto damaged;
            // Byte by byte: a distance shorter than the length repeats bytes.
            for (uint32_t k = 0; k < len; k++) out[uint16_t(op + k)] = out[uint16_t(op + k - dist)];
            op += len;
        }
    chunkEnd:
        s.readPos = uint16_t(ip);
        s.writePos = uint16_t(op);
        s.controlBits = cb;
        if (!onChunkEnd(s)) return chunkEndFailed;
    nextChunk:
        ip = s.readPos;
        iend = s.inputEnd;
        op = s.writePos;
        uint32_t more;
        KORVAL_TAKE_BIT(more);
        if (more == 0) break;
    }
    s.readPos = uint16_t(ip);
    s.writePos = uint16_t(op);
    return streamEnded;

damaged:
    s.readPos = uint16_t(ip);
    s.writePos = uint16_t(op);
    return streamDamaged;
#undef KORVAL_TAKE_BIT
#undef KORVAL_TAKE_BYTE
}

} // namespace unpack
