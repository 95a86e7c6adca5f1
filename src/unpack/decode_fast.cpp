/*
 * Chooses which compiled copy of the fast loop decodeChunks calls. The copies share one body,
 * decodeFastAnywhere, and differ in the instructions the compiler may use for it. The choice is
 * handed out as a function pointer, null meaning no fast loop.
 */
#include "unpack/decode_fast.h"

#include "unpack/cpu_features.h"

namespace unpack {

namespace {

FastStop decodeFastGeneric(const uint8_t* ib, uint32_t& ipos, uint32_t iend, uint8_t* ob,
                           uint32_t& opos, uint32_t olimit, uint32_t& control) {
    return decodeFastAnywhere(ib, ipos, iend, ob, opos, olimit, control);
}

#if defined(__x86_64__) && !defined(KORVAL_DOS16)
#define KORVAL_FAST_BMI2 1
// The same body, compiled for the newer instructions once it is inlined here.
__attribute__((target("bmi,bmi2,lzcnt"))) FastStop decodeFastBmi2(const uint8_t* ib, uint32_t& ipos,
                                                                  uint32_t iend, uint8_t* ob,
                                                                  uint32_t& opos, uint32_t olimit,
                                                                  uint32_t& control) {
    return decodeFastAnywhere(ib, ipos, iend, ob, opos, olimit, control);
}
#endif

} // namespace

bool fastLoopRuns(FastLoop loop) {
    switch (loop) {
    case FastLoop::best:
    case FastLoop::none:
    case FastLoop::generic: return true;
    case FastLoop::bmi2:
#if KORVAL_FAST_BMI2
        return cpuFeatures().bmi2;
#else
        return false;
#endif
    }
    return false;
}

FastDecoder* fastDecoder(FastLoop loop) {
    if (loop == FastLoop::best)
        loop = fastLoopRuns(FastLoop::bmi2) ? FastLoop::bmi2 : FastLoop::generic;
    // A loop asked for by name that this processor cannot run gives null, not another loop;
    // decodeChunks then decodes by its careful path alone.
    if (!fastLoopRuns(loop)) return nullptr;
    switch (loop) {
    case FastLoop::generic: return decodeFastGeneric;
#if KORVAL_FAST_BMI2
    case FastLoop::bmi2: return decodeFastBmi2;
#endif
    // FastLoop::none passes the check above, since it needs no special instructions, and gets its
    // null here.
    default: return nullptr;
    }
}

} // namespace unpack
