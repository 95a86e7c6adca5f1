// What the compiler calls on its own in a program without a C library:
// block copies, fills and comparisons, for struct copies, zeroed records and
// the buffers' moves. Only freestanding builds take this file.
#include <stddef.h>
#include <stdint.h>

// A loop here must not become a call of the very function it is in.
#if defined(__GNUC__) && !defined(__clang__)
#define KORVAL_PLAIN_LOOPS __attribute__((optimize("no-tree-loop-distribute-patterns")))
#else
#define KORVAL_PLAIN_LOOPS
#endif

extern "C" {

KORVAL_PLAIN_LOOPS void* memcpy(void* to, const void* from, size_t n) {
#if defined(__x86_64__) || defined(__i386__)
    void* d = to;
    asm volatile("rep movsb" : "+D"(d), "+S"(from), "+c"(n) : : "memory");
#else
    uint8_t* d = static_cast<uint8_t*>(to);
    const uint8_t* s = static_cast<const uint8_t*>(from);
    for (size_t i = 0; i < n; i++) d[i] = s[i];
#endif
    return to;
}

// Moves down copy forwards, as memcpy does; moves up copy from the end.
KORVAL_PLAIN_LOOPS void* memmove(void* to, const void* from, size_t n) {
    uint8_t* d = static_cast<uint8_t*>(to);
    const uint8_t* s = static_cast<const uint8_t*>(from);
    if (d <= s || d >= s + n) return memcpy(to, from, n);
    while (n != 0) {
        n--;
        d[n] = s[n];
    }
    return to;
}

KORVAL_PLAIN_LOOPS void* memset(void* to, int c, size_t n) {
#if defined(__x86_64__) || defined(__i386__)
    void* d = to;
    asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
#else
    uint8_t* d = static_cast<uint8_t*>(to);
    for (size_t i = 0; i < n; i++) d[i] = uint8_t(c);
#endif
    return to;
}

KORVAL_PLAIN_LOOPS int memcmp(const void* a, const void* b, size_t n) {
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    for (size_t i = 0; i < n; i++)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

#ifdef __ARM_EABI__
// The ARM run-time ABI's names for the same, which the compiler calls there.
void __aeabi_memcpy(void* to, const void* from, size_t n) { memcpy(to, from, n); }
void __aeabi_memcpy4(void* to, const void* from, size_t n) { memcpy(to, from, n); }
void __aeabi_memcpy8(void* to, const void* from, size_t n) { memcpy(to, from, n); }
void __aeabi_memmove(void* to, const void* from, size_t n) { memmove(to, from, n); }
void __aeabi_memmove4(void* to, const void* from, size_t n) { memmove(to, from, n); }
void __aeabi_memmove8(void* to, const void* from, size_t n) { memmove(to, from, n); }
// The fills take the count before the byte.
void __aeabi_memset(void* to, size_t n, int c) { memset(to, c, n); }
void __aeabi_memset4(void* to, size_t n, int c) { memset(to, c, n); }
void __aeabi_memset8(void* to, size_t n, int c) { memset(to, c, n); }
void __aeabi_memclr(void* to, size_t n) { memset(to, 0, n); }
void __aeabi_memclr4(void* to, size_t n) { memset(to, 0, n); }
void __aeabi_memclr8(void* to, size_t n) { memset(to, 0, n); }
#endif
}
