// The tunnel mesh's grid shape, shared by every grid indexed by mesh vertex:
// 60 rings around the tunnel by 60 slices along it, stored ring-major.
#pragma once

namespace orvalune {

inline constexpr int MeshRings = 60;   // rows: positions around the tunnel
inline constexpr int MeshSlices = 60;  // columns: positions along it
inline constexpr int MeshVertices = MeshRings * MeshSlices;

// Element of ring (row) r and slice (column) c, both 0..59.
constexpr int MeshIndex(int ring, int slice) { return ring * MeshSlices + slice; }

// Indices wrap around the tunnel and along it.
constexpr int WrapMesh(int i) { return ((i % 60) + 60) % 60; }

}  // namespace orvalune
