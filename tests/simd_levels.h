// The SIMD levels a test can run the library's kernels at in this process:
// scalar up to the level ORVALUNE_SIMD and the processor leave it.
#pragma once

#include <vector>

#include "platform/simd_level.h"

namespace orvalune::testing {

inline std::vector<SimdLevel> ProcessLevels() {
  std::vector<SimdLevel> levels;
  for (int level = 0; level <= static_cast<int>(ProcessSimdLevel()); ++level) {
    levels.push_back(static_cast<SimdLevel>(level));
  }
  return levels;
}

}  // namespace orvalune::testing
