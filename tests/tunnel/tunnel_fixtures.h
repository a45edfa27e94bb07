// Shared set-up and vector checks of the tunnel tests.
#pragma once

#include <cmath>
#include <memory>

#include "raster/math_functions.h"
#include "tunnel/tunnel.h"

namespace orvalune::testing {

// The steering values Initialize warms the tunnel up with: a straight tube of
// radius 20, rings 25 apart, each rolled by -0.2 rad.
inline constexpr TunnelControls WarmUpControls{2.0f, 20.0f, 0.0f, 0.0f, -0.08f, 0.0f,
                                               0.0f, 10.0f, 0.0f, 0.0f, 0.0f};

// The mesh grids make a tunnel too large to keep on a sanitizer's stack.
inline std::unique_ptr<Tunnel> WarmedUpTunnel(const TunnelControls& warmUp = WarmUpControls) {
  auto tunnel = std::make_unique<Tunnel>();
  tunnel->Tick(warmUp);
  return tunnel;
}

inline double Dot(Vec3 a, Vec3 b) {
  return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
         static_cast<double>(a.z) * b.z;
}

inline double Length(Vec3 v) { return std::sqrt(Dot(v, v)); }

inline double Distance(Vec3 a, Vec3 b) { return Length(a - b); }

inline bool IsFinite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Angle about a unit axis that turns `from` into `to`, right-hand rule.
inline double SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
  return MathAtan2(Dot(axis, Cross(from, to)), Dot(from, to));
}

}  // namespace orvalune::testing
