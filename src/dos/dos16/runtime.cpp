// What the compiler calls on its own: block copies and fills for struct
// copies and zero-initialisation. DS = ES = SS, so rep movs and stos see
// near memory; the direction flag is clear from start-up on.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* to, const void* from, size_t n) {
    void* d = to;
    asm volatile("rep movsb" : "+D"(d), "+S"(from), "+c"(n) : : "memory");
    return to;
}

void* memset(void* to, int c, size_t n) {
    void* d = to;
    asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
    return to;
}
}
