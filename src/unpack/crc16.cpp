#include "unpack/crc16.h"

// Carry-less multiplication where size does not count for more than speed
// (KORVAL_SMALL).
#if defined(__x86_64__) && !defined(KORVAL_DOS16) && !defined(KORVAL_SMALL)
#include <immintrin.h>

#include "unpack/cpu_features.h"
#define KORVAL_CLMUL 1
#endif

namespace unpack {

namespace {

constexpr uint16_t tableEntry(uint16_t i) {
    uint16_t v = i;
    for (int k = 0; k < 8; k++) v = (v & 1) ? uint16_t((v >> 1) ^ 0xA001) : uint16_t(v >> 1);
    return v;
}

#ifndef KORVAL_DOS16
uint16_t crcBytes(const Crc16Table& table, uint16_t crc, const uint8_t* b, size_t n) {
    for (size_t p = 0; p < n; p++) crc = crc16Byte(table, crc, b[p]);
    return crc;
}
#endif

#if KORVAL_CLMUL
// Carry-less multiplication folds the bytes into 128-bit remainders, which
// are then folded into one and finished with the table.
//
// With bytes loaded little-endian, register bit t stands for the coefficient
// of x^(127 - t) of a 16-byte block (the CRC is bit-reflected). A product of
// two such 64-bit halves comes out one place low, as if multiplied by x, so
// the constants are x^(n - 1) mod P to fold a half by n bits.
constexpr uint64_t xPowerModP(int n) { // x^n mod x^16 + x^15 + x^2 + 1, reflected in 64 bits
    uint32_t r = 1;
    for (int i = 0; i < n; i++) {
        r <<= 1;
        if (r & 0x10000) r ^= 0x18005;
    }
    uint64_t reflected = 0;
    for (int d = 0; d < 16; d++)
        if (r >> d & 1) reflected |= uint64_t(1) << (63 - d);
    return reflected;
}

// The constants that fold a block forward by n bits: its high half by
// x^(n - 1), its low half, the earlier bytes and 64 degrees up, by x^(n + 63).
constexpr uint64_t foldHigh(int n) { return xPowerModP(n - 1); }
constexpr uint64_t foldLow(int n) { return xPowerModP(n + 63); }

__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i x, __m128i k, __m128i d) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), d);
}

__attribute__((target("pclmul,sse2"))) inline __m128i load128(const uint8_t* b) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
}

// Folds the 16-byte blocks from b[p] on into x, the remainder of the bytes
// before, and ends with the table. The remainder stands for the bytes so far:
// their CRC is the CRC of its 16 bytes.
__attribute__((target("pclmul,sse2"))) uint16_t finishClmul(const Crc16Table& table, __m128i x,
                                                            const uint8_t* b, size_t p, size_t n) {
    const __m128i k128 = _mm_set_epi64x(int64_t(foldHigh(128)), int64_t(foldLow(128)));
    for (; n - p >= 16; p += 16) x = fold(x, k128, load128(b + p));
    alignas(16) uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
    uint16_t r = 0;
    for (int i = 0; i < 16; i++) r = crc16Byte(table, r, rest[i]);
    for (; p < n; p++) r = crc16Byte(table, r, b[p]);
    return r;
}

// 64 bytes a step in four 128-bit remainders, then folded into one; n >= 64.
__attribute__((target("pclmul,sse2"))) uint16_t crcClmul(const Crc16Table& table, uint16_t crc,
                                                         const uint8_t* b, size_t n) {
    const __m128i k512 = _mm_set_epi64x(int64_t(foldHigh(512)), int64_t(foldLow(512)));
    const __m128i k128 = _mm_set_epi64x(int64_t(foldHigh(128)), int64_t(foldLow(128)));
    // The register's starting value acts as if XOR-ed into the first two bytes.
    __m128i x0 = _mm_xor_si128(load128(b), _mm_cvtsi32_si128(crc));
    __m128i x1 = load128(b + 16), x2 = load128(b + 32), x3 = load128(b + 48);
    size_t p = 64;
    for (; n - p >= 64; p += 64) {
        x0 = fold(x0, k512, load128(b + p));
        x1 = fold(x1, k512, load128(b + p + 16));
        x2 = fold(x2, k512, load128(b + p + 32));
        x3 = fold(x3, k512, load128(b + p + 48));
    }
    return finishClmul(table, fold(fold(fold(x0, k128, x1), k128, x2), k128, x3), b, p, n);
}

#define KORVAL_VPCLMUL_TARGET __attribute__((target("vpclmulqdq,avx2,pclmul")))

KORVAL_VPCLMUL_TARGET inline __m256i fold256(__m256i x, __m256i k, __m256i d) {
    return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00),
                                             _mm256_clmulepi64_epi128(x, k, 0x11)),
                            d);
}

KORVAL_VPCLMUL_TARGET inline __m256i load256(const uint8_t* b) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
}

// The same folds on both halves of 256-bit registers: 128 bytes a step in
// four of them, which are then folded into one and its halves into one
// 128-bit remainder; n >= 128.
KORVAL_VPCLMUL_TARGET uint16_t crcVpclmul(const Crc16Table& table, uint16_t crc, const uint8_t* b,
                                          size_t n) {
    const __m256i k1024 = _mm256_set_epi64x(int64_t(foldHigh(1024)), int64_t(foldLow(1024)),
                                            int64_t(foldHigh(1024)), int64_t(foldLow(1024)));
    const __m256i k256 = _mm256_set_epi64x(int64_t(foldHigh(256)), int64_t(foldLow(256)),
                                           int64_t(foldHigh(256)), int64_t(foldLow(256)));
    const __m128i k128 = _mm_set_epi64x(int64_t(foldHigh(128)), int64_t(foldLow(128)));
    __m256i y0 = _mm256_xor_si256(load256(b), _mm256_set_epi64x(0, 0, 0, crc));
    __m256i y1 = load256(b + 32), y2 = load256(b + 64), y3 = load256(b + 96);
    size_t p = 128;
    for (; n - p >= 128; p += 128) {
        y0 = fold256(y0, k1024, load256(b + p));
        y1 = fold256(y1, k1024, load256(b + p + 32));
        y2 = fold256(y2, k1024, load256(b + p + 64));
        y3 = fold256(y3, k1024, load256(b + p + 96));
    }
    __m256i y = fold256(fold256(fold256(y0, k256, y1), k256, y2), k256, y3);
    __m128i x = fold(_mm256_castsi256_si128(y), k128, _mm256_extracti128_si256(y, 1));
    return finishClmul(table, x, b, p, n);
}
#endif

} // namespace

void buildCrc16Table(Crc16Table& table) {
    for (uint16_t i = 0; i < 256; i++) table.entry[i] = tableEntry(i);
}

#ifdef KORVAL_DOS16
// Two bytes a step through ES, which is borrowed for the call while the table
// stays near. An odd count takes its first byte alone, so that no word read
// runs past the segment's end.
uint16_t crc16Update(const Crc16Table& table, uint16_t crc, BufferView buffer, uint16_t pos,
                     uint16_t count) {
    if (count == 0) return crc;
    uint32_t si = pos, cx = count, dx = crc, bx = 0, ax;
    asm volatile("pushw %%es\n\t"
                 "movw %[segment], %%es\n\t"
                 "shrw $1, %%cx\n\t"
                 "jnc 1f\n\t"
                 "lodsb %%es:(%%si), %%al\n\t"
                 "xorb %%dl, %%al\n\t"
                 "movb %%al, %%bl\n\t"
                 "movzbw %%dh, %%dx\n\t"
                 "xorw (%[table],%%ebx,2), %%dx\n\t"
                 "jcxz 2f\n"
                 "1:\n\t"
                 "lodsw %%es:(%%si), %%ax\n\t"
                 "xorb %%dl, %%al\n\t"
                 "movb %%al, %%bl\n\t"
                 "movzbw %%dh, %%dx\n\t"
                 "xorw (%[table],%%ebx,2), %%dx\n\t"
                 "xorb %%dl, %%ah\n\t"
                 "movb %%ah, %%bl\n\t"
                 "movzbw %%dh, %%dx\n\t"
                 "xorw (%[table],%%ebx,2), %%dx\n\t"
                 "loop 1b\n"
                 "2:\n\t"
                 "popw %%es"
                 : "+S"(si), "+c"(cx), "+d"(dx), "+b"(bx), "=&a"(ax)
                 : [segment] "r"(buffer.segment), [table] "r"(table.entry)
                 : "memory");
    return uint16_t(dx);
}
#else
namespace {

CrcLoop chosenLoop = CrcLoop::best;

} // namespace

CrcLoop chosenCrcLoop() { return chosenLoop; }

void chooseCrcLoop(CrcLoop loop) { chosenLoop = loop; }

uint16_t crc16Memory(const Crc16Table& table, uint16_t crc, const uint8_t* bytes, size_t count) {
#if KORVAL_CLMUL
    CrcLoop loop = chosenLoop;
    if (loop == CrcLoop::best)
        loop = crcLoopRuns(CrcLoop::vpclmul) ? CrcLoop::vpclmul
               : crcLoopRuns(CrcLoop::clmul) ? CrcLoop::clmul
                                             : CrcLoop::table;
    if (loop == CrcLoop::vpclmul && count >= 128) return crcVpclmul(table, crc, bytes, count);
    if (loop != CrcLoop::table && count >= 64) return crcClmul(table, crc, bytes, count);
#endif
    return crcBytes(table, crc, bytes, count);
}

uint16_t crc16Update(const Crc16Table& table, uint16_t crc, BufferView buffer, uint16_t pos,
                     uint16_t count) {
    return crc16Memory(table, crc, &buffer[pos], count);
}

bool crcLoopRuns(CrcLoop loop) {
    switch (loop) {
    case CrcLoop::best:
    case CrcLoop::table: return true;
#if KORVAL_CLMUL
    case CrcLoop::clmul: return cpuFeatures().clmul;
    case CrcLoop::vpclmul: return cpuFeatures().vpclmul;
#else
    case CrcLoop::clmul:
    case CrcLoop::vpclmul: return false;
#endif
    }
    return false;
}
#endif

} // namespace unpack
