// The slice builder of each SIMD level, and the one chosen for the process.
#include "tunnel/mesh_slices.h"

namespace orvalune {

namespace {

MeshSliceBuilder BuilderFor(SimdLevel level) {
#if defined(ORVALUNE_AVX2_KERNELS)
  if (level >= SimdLevel::Avx2) return {4, &BuildMeshSlicesAvx2};
#endif
#if defined(__SSE2__)
  if (level >= SimdLevel::Sse2) return {2, &BuildMeshSlicesSse2};
#endif
  (void)level;
  return {1, &BuildMeshSliceScalar};
}

}  // namespace

// The scalar builder until the level is chosen, as the library loads.
constinit MeshSliceBuilder ChosenMeshSliceBuilder{1, &BuildMeshSliceScalar};

SimdLevel SelectMeshSliceBuilder(SimdLevel level) {
  const SimdLevel highest = ProcessSimdLevel();
  const SimdLevel chosen = level < highest ? level : highest;
  ChosenMeshSliceBuilder = BuilderFor(chosen);
  return chosen;
}

namespace {
[[maybe_unused]] const SimdLevel loadedLevel = SelectMeshSliceBuilder(ProcessSimdLevel());
}  // namespace

}  // namespace orvalune
