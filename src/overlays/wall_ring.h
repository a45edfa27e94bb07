// One place along the tunnel, with its path frame evaluated once for every
// wall point an overlay puts there.
//
// The overlays set dozens of points at one along value (a gate's rings, a
// halo, the points that twenty rails share), and the path frame is half the
// cost of a wall point.  The points are exactly those of the tunnel's
// SurfacePoint, CirclePoint and BlendedPoint at that along value.
#pragma once

#include "raster/vector_math.h"
#include "tunnel/tunnel.h"

namespace orvalune {

struct WallRing {
  const Tunnel* tunnel = nullptr;
  TunnelPathFrame frame;

  WallRing() = default;
  WallRing(const Tunnel& tunnel, float along);
  // The same ring from the path's terms, where many rings are set at once.
  WallRing(const TunnelPathTerms& path, float along);

  Vec3 SurfacePoint(float radiusFactor, float angle) const;
  // SurfacePoint at an angle prepared once for many rings:
  // WallAngleOf(WallTurnOf(angle)).
  Vec3 SurfacePoint(float radiusFactor, const WallAngle& angle) const {
    return PointOnWall(frame, radiusFactor, angle);
  }
  Vec3 CirclePoint(float radius, float angle) const;
  Vec3 BlendedPoint(float s, float angle, float w, float k) const;

  // The two curves BlendedPoint mixes at one angle, for callers that blend
  // them at several weights: BlendedPoint(s, a, w, k) is
  // Mix(wall, circle, w) of BlendCurves(s, a, k).
  struct Curves {
    Vec3 wall;
    Vec3 circle;
  };
  Curves BlendCurves(float s, float angle, float k) const;
};

}  // namespace orvalune
