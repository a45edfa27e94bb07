// The tunnel mesh's grid shape, shared by every grid indexed by mesh vertex:
// 60 rings around the tunnel by 60 slices along it, stored ring-major.
#pragma once

namespace orvalune {

inline constexpr int MeshRings = 60;   // rows: positions around the tunnel
inline constexpr int MeshSlices = 60;  // columns: positions along it
inline constexpr int MeshVertices = MeshRings * MeshSlices;

// Element of ring (row) r and slice (column) c, both 0..59.
constexpr int MeshIndex(int ring, int slice) { return ring * MeshSlices + slice; }

// The step between neighbouring rings or slices, 1/60 of a turn around the
// tunnel or of the mesh's length.  The rules use it both as the float
// nearest to 1/60 and as the double nearest to it; which one a rule uses
// moves its edges by a ring or slice, so each rule keeps the one it was
// tuned with.
inline constexpr float MeshStep = 0.016666668f;
inline constexpr double MeshStepWide = 0.016666666666666666;

// Indices wrap around the tunnel and along it.
constexpr int WrapMesh(int i) { return ((i % 60) + 60) % 60; }

}  // namespace orvalune
