// What the host's processor offers beyond the x86-64 baseline, for the loops
// that have a build of their own for it (host only; none elsewhere).
#pragma once
#include <stdint.h>

namespace unpack {

struct CpuFeatures {
    bool clmul;   // PCLMULQDQ on 128-bit registers
    bool bmi2;    // BMI1, BMI2 and LZCNT together
    bool vpclmul; // VPCLMULQDQ on 256-bit registers, with AVX2, saved by the system
};

// Looked up on the first call; cheap after it.
CpuFeatures cpuFeatures();

} // namespace unpack
