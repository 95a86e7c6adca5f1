// The fast decoding path (host only): used while the input holds more than
// any code can take and the chunk has room for a short match and the
// literals before it, so that it needs no check per byte; a long code is
// checked against the chunk's limit on its own.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "format/buffer_policy.h"
#include "format/method2_codes.h"
#include "unpack/decode_table.h"

namespace unpack {

enum FastStop : uint8_t { fastNearTheEnd, fastChunkEnd, fastDamaged };

// One step of the fast loop first takes the literals that the control bits
// begin with: a control byte when the last is spent, and up to 7 literals
// before a code (8 of them end the step), moved as one piece of 8 bytes.
// Then one code, whose bits, 11 at most and at least one of them in the
// current control byte, take up to two control bytes more, and what follows
// it: a short match's offset byte and its copy, one piece of 8 bytes; or a
// long code, a run or a match behind a length byte, whose bytes move in wide
// pieces of 16 and which the step checks against the chunk's limit itself.
const uint32_t literalPiece = 8;
const uint32_t mostLiteralsBeforeCode = literalPiece - 1;
const uint32_t mostBytesBeforeCode = 1 + mostLiteralsBeforeCode;
const uint32_t mostCodeControlBytes = 2;
const uint32_t shortMatchPiece = 8;
const uint32_t widePiece = 16;
constexpr uint32_t inWidePieces(uint32_t n) { return (n + widePiece - 1) / widePiece * widePiece; }
// What a long match of n bytes writes: two wide pieces at least, since most
// long matches are that short, and a loop for the others.
constexpr uint32_t longMatchWrite(uint32_t n) {
    return n > 2 * widePiece ? inWidePieces(n) : 2 * widePiece;
}
const uint32_t firstLongLength = format::lastShortLength + 1;

// How far a step may read from its ip, and write from its op but for a long
// code. While the input's end and the chunk's output limit are at least this
// far, the loop needs no check per byte.
const uint32_t fastInputMargin =
    mostBytesBeforeCode + mostCodeControlBytes + inWidePieces(uint32_t(format::maxRun));
const uint32_t fastOutputMargin = mostLiteralsBeforeCode + shortMatchPiece;

// The input margin holds what else a step may read: the 8 bytes looked
// ahead at its top, a whole control byte of literals, and a long match's
// bytes (a control byte for its code, the length byte, two control bytes for
// its offset code and the offset byte).
static_assert(fastInputMargin >= literalPiece + 1);
static_assert(fastInputMargin >= mostBytesBeforeCode + 1 + 1 + 2 + 1);
// The output margin holds the literal piece, and a short match's piece,
// which covers its whole length.
static_assert(fastOutputMargin >= literalPiece && format::lastShortLength <= shortMatchPiece);
// The fast path can run at all within a chunk and a refilled input.
static_assert(fastOutputMargin < format::maxChunkOutput && fastInputMargin < format::refillMark);

// The most bytes a step writes past its new output position, which the
// buffers' next bytes take: the literal piece behind no literal, or the two
// wide pieces of the shortest long match. A run's wide pieces write less.
const uint32_t fastOverrun = longMatchWrite(firstLongLength) - firstLongLength;
static_assert(fastOverrun >= literalPiece && fastOverrun >= shortMatchPiece - format::minMatch &&
              fastOverrun >= widePiece - format::runStep);
// So a long match fits where its length and the overrun do, a test of one
// addition.
constexpr bool longMatchesWriteWithinOverrun() {
    for (uint32_t n = firstLongLength; n <= uint32_t(format::maxMatch); n++)
        if (longMatchWrite(n) > n + fastOverrun) return false;
    return true;
}
static_assert(longMatchesWriteWithinOverrun());

// Debug and sanitizer builds check at every step what the margins rest on.
#if !defined(NDEBUG) || defined(KORVAL_CHECKED)
#define KORVAL_FAST_CHECKS 1
#endif

// Copies a short match, `len` of 8 bytes at most, from `dist` bytes back,
// writing 8 bytes. One piece does when the distance is at least the length:
// any byte it reads from op on lands past the match's end. Shorter distances
// repeat bytes one by one.
[[gnu::always_inline]] inline void copyShortMatch(uint8_t* op, uint32_t dist, uint32_t len) {
    const uint8_t* from = op - dist;
    if (__builtin_expect(dist >= len, 1)) {
        uint64_t piece;
        __builtin_memcpy(&piece, from, 8);
        __builtin_memcpy(op, &piece, 8);
        return;
    }
    for (uint32_t k = 0; k < shortMatchPiece; k++) op[k] = from[k];
}

// Copies a long match of `len` bytes from `dist` bytes back, in pieces that
// write longMatchWrite(len) bytes at most. A piece reads only bytes already
// written when the distance is at least its size. A shorter distance repeats
// its last bytes: once the first 8 are copied byte by byte, the same bytes
// stand at any multiple of the distance, and the smallest multiple of 8 or
// more lets pieces of 8 go on.
[[gnu::always_inline]] inline void copyLongMatch(uint8_t* op, uint32_t dist, uint32_t len) {
    const uint8_t* from = op - dist;
    if (__builtin_expect(dist >= widePiece, 1)) {
        __builtin_memcpy(op, from, widePiece);
        __builtin_memcpy(op + widePiece, from + widePiece, widePiece);
        for (uint32_t k = 2 * widePiece; k < len; k += widePiece)
            __builtin_memcpy(op + k, from + k, widePiece);
        return;
    }
    if (dist >= 8) {
        for (uint32_t k = 0; k < len; k += 8) __builtin_memcpy(op + k, from + k, 8);
        return;
    }
    static constexpr uint8_t periods[8] = {0, 8, 8, 9, 8, 10, 12, 14};
    for (uint32_t k = 0; k < 8; k++) op[k] = from[k];
    uint32_t period = periods[dist];
    for (uint32_t k = 8; k < len; k += 8) __builtin_memcpy(op + k, op + k - period, 8);
}

// The fast loop's builds: generic for any processor, bmi2 for those with
// BMI1, BMI2 and LZCNT, whose shifts by a register and bit counts shorten the
// chain from one code to the next. none leaves the careful path alone.
enum class FastLoop : uint8_t { best, none, generic, bmi2 };

// Whether this processor runs that build.
bool fastLoopRuns(FastLoop loop);

typedef FastStop FastDecoder(const uint8_t* ib, uint32_t& ipos, uint32_t iend, uint8_t* ob,
                             uint32_t& opos, uint32_t olimit, uint32_t& control);

// The build of `loop`; null for none or one this processor does not run.
FastDecoder* fastDecoder(FastLoop loop);

// The build that decodes: the best this processor runs, unless a test or a
// benchmark chose another.
FastDecoder* chosenFastDecoder();
// For tests and benchmarks only: decode with `loop` from now on.
void chooseFastLoop(FastLoop loop);
FastLoop chosenFastLoop();

// Decodes from ib[ip] into ob[op] with the control bits `cb` (bits not yet
// taken, a marker 1, zeros) until a limit is near, a chunk ends, or the
// stream proves damaged. It takes a run of literals with one count of
// leading zeros and one wide copy, and a whole match code with its offset
// code through one table lookup. That is sound because no data byte stands
// between the code bits of one code: the bits that follow the current
// control byte are those of the next stream bytes. A long code that would
// write past the chunk's limit is left to the careful path, which takes it
// byte by byte from where the code begins.
//
// The one body of every build: decode_fast.cpp compiles it once for each.
// Once the window holds the longest distance before op, no match can reach
// before its first byte, and `checkReach` leaves that test out.
template <bool checkReach>
[[gnu::always_inline]] inline FastStop decodeFast(const uint8_t* ib, uint32_t& ipos, uint32_t iend,
                                                  uint8_t* ob, uint32_t& opos, uint32_t olimit,
                                                  uint32_t& control) {
    const uint32_t empty = 0x80000000u;
    if (iend < fastInputMargin || olimit < fastOutputMargin) return fastNearTheEnd;
    const uint8_t* ip = ib + ipos;
    const uint8_t* ilast = ib + (iend - fastInputMargin);
    uint8_t* op = ob + opos;
    uint8_t* const oend = ob + olimit;
    uint8_t* const olast = oend - fastOutputMargin;
    // The control bits as the careful path keeps them, except that what lies
    // below the marker is not cleared and `left` counts the bits above it:
    // clearing would add a step to the chain from one code to the next.
    uint32_t cb = control;
    uint32_t left = 31 - uint32_t(__builtin_ctz(cb));
    FastStop stop = fastNearTheEnd;
    // Takes `codeBits` bits from `peek`, the bits left in cb followed by the
    // next two stream bytes, entering those bytes as control bytes as needed.
#define KORVAL_TAKE_CODE(codeBits, peek)                                                           \
    do {                                                                                           \
        uint32_t rest_ = (left - codeBits) & 7;                                                    \
        ip += (codeBits - left + 7) >> 3;                                                          \
        cb = (peek) << codeBits | empty >> rest_;                                                  \
        left = rest_;                                                                              \
    } while (0)
    // The bits left in cb, without the marker and what lies below it.
#define KORVAL_BITS_LEFT() (cb & ~0u << (32 - left))

#if KORVAL_FAST_CHECKS
    const uint8_t* stepIp = ip;
    const uint8_t* stepOp = op;
#endif
    while (ip <= ilast && op <= olast) {
#if KORVAL_FAST_CHECKS
        // The last step moved ip no further than the input margin allows, op
        // by one code and its literals at most and never past the chunk's
        // limit, and the control bits hold up to 8 bits and then the marker.
        if (uint32_t(ip - stepIp) > fastInputMargin ||
            uint32_t(op - stepOp) > mostLiteralsBeforeCode + uint32_t(format::maxMatch) ||
            op > oend || left > 8 || !(cb >> (31 - left) & 1))
            __builtin_trap();
        stepIp = ip;
        stepOp = op;
#endif
        // The literals that come first, copied at once; often none. The eight
        // bytes ahead, read once, also give the next two bytes of code bits in
        // the common case, which keeps one load off the chain from one code's
        // position to the next.
        uint64_t ahead;
        __builtin_memcpy(&ahead, ip, 8);
        ahead = __builtin_bswap64(ahead); // ip[0] in the top byte
        uint32_t reload = left == 0;
        cb = reload ? uint32_t(ahead >> 56) << 24 | 0x00800000u : cb;
        left = reload ? 8 : left;
        size_t literals = size_t(__builtin_clz(cb)); // stops at the marker
        __builtin_memcpy(op, ip + reload, 8);
        size_t skip = reload + literals;
        ip += skip;
        op += literals;
        cb <<= literals;
        left -= uint32_t(literals);
        if (left == 0) continue;

        // Where the code begins, for a long code that does not fit.
        const uint8_t* codeIp = ip;
        uint32_t codeCb = cb, codeLeft = left;
        // The bytes after the literals, placed behind the bits left: one shift
        // of the bytes ahead, while they hold two more.
        uint32_t next = __builtin_expect(skip <= 6, 1)
                            ? uint32_t(ahead << (8 * skip) >> (32 + left))
                            : (uint32_t(ip[0]) << 8 | ip[1]) << (16 - left);
        uint32_t peek = KORVAL_BITS_LEFT() | next;
        const CodeEntry& e = decodeTable.entry[peek >> (32 - decodeTableBits)];
        uint32_t codeBits = e.codeBits;
        // The control bytes the code enters and, for a short match, its
        // offset byte, taken in one addition: the next step's position is on
        // the chain from one code to the next.
        const uint8_t* behindOffset = ip + ((codeBits - left + 15) >> 3);
        KORVAL_TAKE_CODE(codeBits, peek);
        uint32_t len = e.length, dist = e.distanceBase;
        // Told from the code bits rather than from the entry, the choice is
        // known before the entry comes in, which makes a wrong guess cheaper.
        uint32_t beginning = peek >> (32 - longCodeBits);
        if (__builtin_expect(!(longCodeBeginnings >> beginning & 1), 1)) { // a short match
            ip = behindOffset;
            dist += ip[-1];
            if (checkReach && __builtin_expect(dist > uint32_t(op - ob), 0)) {
                stop = fastDamaged;
                break;
            }
            copyShortMatch(op, dist, len);
            op += len;
            continue;
        }
        if (len == 0) { // the length byte, then the offset code on its own
            uint32_t n = *ip++;
            if (n == 0) {
                stop = fastChunkEnd;
                break;
            }
            len = n + 8;
            if (uint32_t(oend - op) < len + fastOverrun) {
                ip = codeIp;
                cb = codeCb;
                left = codeLeft;
                break;
            }
            // The control byte the offset code may begin, and the byte it may
            // take bits from, read at once rather than one behind the other.
            uint32_t two = uint32_t(ip[0]) << 8 | ip[1];
            reload = left == 0;
            cb = reload ? (two >> 8) << 24 | 0x00800000u : cb;
            left = reload ? 8 : left;
            uint32_t after = reload ? two & 0xFF : two >> 8;
            ip += reload;
            peek = KORVAL_BITS_LEFT() | after << (24 - left);
            const CodeEntry& o = offsetTable.entry[peek >> (32 - offsetTableBits)];
            codeBits = o.codeBits;
            KORVAL_TAKE_CODE(codeBits, peek);
            dist = o.distanceBase + *ip++;
            if (checkReach && __builtin_expect(dist > uint32_t(op - ob), 0)) {
                stop = fastDamaged;
                break;
            }
            copyLongMatch(op, dist, len);
            op += len;
            continue;
        }
        // A literal run.
        if (uint32_t(oend - op) < inWidePieces(len)) {
            ip = codeIp;
            cb = codeCb;
            left = codeLeft;
            break;
        }
        for (uint32_t k = 0; k < len; k += widePiece) __builtin_memcpy(op + k, ip + k, widePiece);
        ip += len;
        op += len;
    }
#undef KORVAL_TAKE_CODE
#undef KORVAL_BITS_LEFT
    ipos = uint32_t(ip - ib);
    opos = uint32_t(op - ob);
    control = cb & uint32_t(int32_t(empty) >> left); // cleared below the marker again
    return stop;
}

[[gnu::always_inline]] inline FastStop decodeFastAnywhere(const uint8_t* ib, uint32_t& ipos,
                                                          uint32_t iend, uint8_t* ob,
                                                          uint32_t& opos, uint32_t olimit,
                                                          uint32_t& control) {
    if (opos >= uint32_t(format::maxDistance))
        return decodeFast<false>(ib, ipos, iend, ob, opos, olimit, control);
    return decodeFast<true>(ib, ipos, iend, ob, opos, olimit, control);
}

} // namespace unpack
