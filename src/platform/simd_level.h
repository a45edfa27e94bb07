// The instruction sets the library's kernels are written for, and the one
// they run at.
//
// Every kernel with a SIMD version keeps a scalar one that gives the same
// pixels and vertices to the bit.  The level is chosen once, when the
// library is loaded: the highest the processor and the build both have,
// lowered by the environment variable ORVALUNE_SIMD ("scalar", "sse2" or
// "avx2") for tests and for users who want to rule a path out.  Each
// layer picks its kernels from it in its own table, once.
#pragma once

#include <cstdint>

namespace orvalune {

// In rising order: each level has every kernel of the ones below.
enum class SimdLevel : int8_t { Scalar, Sse2, Avx2 };

// What the processor offers, and this build can use.
struct CpuFeatures {
  bool sse2 = false;
  bool avx2 = false;
};

CpuFeatures DetectCpuFeatures();

// The highest level the features allow.
SimdLevel HighestLevel(CpuFeatures features);

// The level a value of ORVALUNE_SIMD names, or false where it names none.
bool ParseSimdLevel(const char* name, SimdLevel& level);

// The level for these features, no higher than the one requested (nullptr
// or an unknown name requests nothing); unknown tells which it was.
SimdLevel ChooseSimdLevel(CpuFeatures features, const char* requested, bool& unknown);

const char* SimdLevelName(SimdLevel level);

// The level of this process: chosen on the first call, from the processor
// and ORVALUNE_SIMD (an unknown value is ignored, with one line on stderr).
SimdLevel ProcessSimdLevel();

}  // namespace orvalune
