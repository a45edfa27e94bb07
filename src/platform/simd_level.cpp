#include "platform/simd_level.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvalune {

namespace {

constexpr const char* LevelNames[] = {"scalar", "sse2", "avx2"};

// -1 until the first call chooses.
constinit std::atomic<int8_t> processLevel{-1};

}  // namespace

CpuFeatures DetectCpuFeatures() {
  CpuFeatures features;
#if defined(__SSE2__)
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
  // The library may be loaded before the runtime's own start-up has read
  // the processor's features.
  __builtin_cpu_init();
  features.sse2 = __builtin_cpu_supports("sse2");
#if defined(ORVALUNE_AVX2_KERNELS)
  features.avx2 = __builtin_cpu_supports("avx2");
#endif
#else
  // WebAssembly SIMD, which the SSE2 kernels are compiled to, is there
  // wherever the module loads at all.
  features.sse2 = true;
#endif
#endif
  return features;
}

SimdLevel HighestLevel(CpuFeatures features) {
  if (!features.sse2) return SimdLevel::Scalar;
  return features.avx2 ? SimdLevel::Avx2 : SimdLevel::Sse2;
}

bool ParseSimdLevel(const char* name, SimdLevel& level) {
  if (name == nullptr) return false;
  for (int i = 0; i < 3; ++i) {
    if (std::strcmp(name, LevelNames[i]) == 0) {
      level = static_cast<SimdLevel>(i);
      return true;
    }
  }
  return false;
}

SimdLevel ChooseSimdLevel(CpuFeatures features, const char* requested, bool& unknown) {
  const SimdLevel highest = HighestLevel(features);
  SimdLevel wanted = highest;
  // Set but empty is as good as unset.
  unknown = requested != nullptr && *requested != '\0' && !ParseSimdLevel(requested, wanted);
  return wanted < highest ? wanted : highest;
}

const char* SimdLevelName(SimdLevel level) { return LevelNames[static_cast<int>(level)]; }

SimdLevel ProcessSimdLevel() {
  const int8_t known = processLevel.load(std::memory_order_relaxed);
  if (known >= 0) return static_cast<SimdLevel>(known);
  const char* requested = std::getenv("ORVALUNE_SIMD");
  bool unknown = false;
  const SimdLevel level = ChooseSimdLevel(DetectCpuFeatures(), requested, unknown);
  // Two first calls at once choose the same level; only one says so.
  int8_t expected = -1;
  if (processLevel.compare_exchange_strong(expected, static_cast<int8_t>(level)) && unknown) {
    // (No printf: the Windows plug-in links no formatting runtime.)
    std::fputs("orvalune: ORVALUNE_SIMD=", stderr);
    std::fputs(requested, stderr);
    std::fputs(" is not scalar, sse2 or avx2; ignored\n", stderr);
  }
  return level;
}

}  // namespace orvalune
