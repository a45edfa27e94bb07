// What the wire overlays share: wrapped fractions, the along value of a mesh
// column, and lines drawn only when both ends lie in front of the camera.
#pragma once

#include <cstdint>

#include "raster/draw_primitives.h"
#include "raster/mesh_layout.h"
#include "raster/scalar_math.h"
#include "raster/vector_math.h"

namespace orvalune {

// frac of a non-negative value, evaluated wide and stored as a float.
inline float WrapUnit(double x) { return static_cast<float>(Frac(x)); }

// The along value of mesh column c at travel phase tp: frac(c/60 + 1 - tp),
// with c/60 rounded to a float first.
inline float AlongOfColumn(int column, float travelPhase) {
  const float quotient = static_cast<float>(column * static_cast<double>(MeshStep));
  return WrapUnit(static_cast<double>(quotient) + 1.0 - travelPhase);
}

// A projected point is in front of the camera when its depth is above 0;
// anything behind would be thrown far across the screen.
inline bool InFront(const Vec3& projected) { return projected.z > 0.0f; }

inline void DrawVisibleLine(const Vec3& a, const Vec3& b, uint32_t colorA, uint32_t colorB) {
  if (InFront(a) && InFront(b)) DrawLine(a.x, a.y, b.x, b.y, colorA, colorB);
}

}  // namespace orvalune
