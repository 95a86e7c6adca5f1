/*
 * Asks the processor through CPUID which instruction sets it offers and keeps the answer as bits
 * in one byte, which later calls only unpack into flags.
 */
#include "unpack/cpu_features.h"

#if defined(__x86_64__) && !defined(KORVAL_DOS16)
#include <cpuid.h>
#endif

namespace unpack {

namespace {

// lookedUp marks a finished lookup: finding nothing is kept as 0x80, while 0 means not looked up
// yet.
const uint8_t hasClmul = 1, hasBmi2 = 2, hasVpclmul = 4, lookedUp = 0x80;

uint8_t lookUp() {
    uint8_t found = 0;
#if defined(__x86_64__) && !defined(KORVAL_DOS16)
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
    if (c & bit_PCLMUL) found |= hasClmul;
    bool osSavesYmm = false;
    // XGETBV faults unless the system has enabled it, which OSXSAVE tells, so that bit is tested
    // first.
    if ((c & bit_OSXSAVE) && (c & bit_AVX)) {
        unsigned lo, hi;
        asm("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        osSavesYmm = (lo & 6) == 6; // XMM and YMM state
    }
    unsigned leaf7b = 0, leaf7c = 0;
    if (__get_cpuid_count(7, 0, &a, &leaf7b, &leaf7c, &d)) {
        bool lzcnt = __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & bit_LZCNT);
        // Without LZCNT the same encoding runs as BSR and gives other results, so the BMI bits
        // alone do not suffice.
        if ((leaf7b & bit_BMI) && (leaf7b & bit_BMI2) && lzcnt) found |= hasBmi2;
        if (osSavesYmm && (leaf7b & bit_AVX2) && (leaf7c & bit_VPCLMULQDQ) && (found & hasClmul))
            found |= hasVpclmul;
    }
#endif
    return found;
}

} // namespace

CpuFeatures cpuFeatures() {
    // Threads may look up at once: they find the same answer.
    static uint8_t known = 0;
    uint8_t v = __atomic_load_n(&known, __ATOMIC_RELAXED);
    if (v == 0) {
        v = uint8_t(lookUp() | lookedUp);
        __atomic_store_n(&known, v, __ATOMIC_RELAXED);
    }
    return {(v & hasClmul) != 0, (v & hasBmi2) != 0, (v & hasVpclmul) != 0};
}

} // namespace unpack
