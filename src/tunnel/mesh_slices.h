// The mesh's slice builders: the loops that turn a slice's path frame into
// its sixty wall vertices and their projections, one file per instruction
// set (tunnel_slice_scalar.cpp, _sse2.cpp, _avx2.cpp), each built with its
// own compiler flags.  Every builder runs exactly the scalar sequence of
// operations in each lane, so all give the same vertices to the bit.
#pragma once

#include <cstdint>

#include "platform/simd_level.h"
#include "tunnel/tunnel.h"

namespace orvalune {

// What every slice of the mesh shares: each ring's place on the profile and
// its direction around the tube, widened once per frame.
struct MeshRingTerms {
  alignas(16) double cosine[MeshRings];
  alignas(16) double sine[MeshRings];
  alignas(16) double fraction[MeshRings];
  int32_t first[MeshRings];
};

// Builds `slices` neighbouring slices from their frames, the first slice's
// vertices written from points and projected on (MeshIndex(ring, 0) + n
// for the nth slice).
using MeshSlicesBuild = void (*)(const TunnelPathFrame* frames, const MeshRingTerms& rings,
                                 double radiusFactor, Vec3* points, ProjectedVertex* projected);

struct MeshSliceBuilder {
  int32_t slices;  // built per call; MeshSlices is a multiple
  MeshSlicesBuild build;
};

inline constexpr int32_t MostSlicesPerBuild = 4;

void BuildMeshSliceScalar(const TunnelPathFrame* frames, const MeshRingTerms& rings,
                          double radiusFactor, Vec3* points, ProjectedVertex* projected);
void BuildMeshSlicesSse2(const TunnelPathFrame* frames, const MeshRingTerms& rings,
                         double radiusFactor, Vec3* points, ProjectedVertex* projected);
void BuildMeshSlicesAvx2(const TunnelPathFrame* frames, const MeshRingTerms& rings,
                         double radiusFactor, Vec3* points, ProjectedVertex* projected);

// The builder Tunnel::BuildMesh uses, set once when the library is loaded
// from the process's SIMD level.
extern MeshSliceBuilder ChosenMeshSliceBuilder;

// Makes BuildMesh use the builder of a level no higher than the process's
// (tests compare the levels), and returns the level it got.
SimdLevel SelectMeshSliceBuilder(SimdLevel level);

}  // namespace orvalune
