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

namespace {

// Built at run time from the same constant functions: a loop over each
// index, not a constant the compiler would store.
bool fillTables() {
    for (uint32_t i = 0; i < (1u << decodeTableBits); i++) decodeTable.entry[i] = readCode(i);
    OffsetTable offsets = makeOffsetTable();
    offsetTable = offsets;
    return true;
}

} // namespace

FastDecoder* fastDecoder(FastLoop loop) {
    // Once, and once only when threads ask at the same time.
    static const bool filled = fillTables();
    (void)filled;
    if (loop == FastLoop::best)
        loop = fastLoopRuns(FastLoop::bmi2) ? FastLoop::bmi2 : FastLoop::generic;
    if (!fastLoopRuns(loop)) return nullptr;
    switch (loop) {
    case FastLoop::generic: return decodeFastGeneric;
#if KORVAL_FAST_BMI2
    case FastLoop::bmi2: return decodeFastBmi2;
#endif
    default: return nullptr;
    }
}

namespace {

FastLoop chosen = FastLoop::best;

} // namespace

// The processor is asked once (cpuFeatures); an answer kept here as well
// would cost the extractor bytes and save nothing.
FastDecoder* chosenFastDecoder() { return fastDecoder(chosen); }

void chooseFastLoop(FastLoop loop) { chosen = loop; }

FastLoop chosenFastLoop() { return chosen; }

} // namespace unpack
