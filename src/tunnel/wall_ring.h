// One place along the tunnel, its path frame taken once from the frame's path
// terms, and the points around it: the one way to a point on the tube's wall,
// on a circle around its centre line or between the two.
//
// The overlays set dozens of points at one along value (a gate's rings, a
// halo, the points that twenty rails share), and the path frame is half the
// cost of a wall point.  Along values are kept off the very ends of the tube,
// where the spline runs into the camera and into the copies that close the
// chain: 0.01..0.99.
#pragma once

#include "raster/vector_math.h"
#include "tunnel/tunnel.h"

namespace orvalune {

// A place around the tube made ready for wall points at many along values:
// its direction from the centre line and its place on the ring profile.
// The overlays put rows of points at one angle on many rings, and the sine,
// the cosine and the profile place are most of a wall point's cost.
struct WallAngle {
  SineCosine direction = {0.0, 1.0};
  int32_t profileFirst = 0;      // first of the four samples of its spline
  float profileFraction = 0.0f;  // place between the second and the third
};

// The fraction of a turn the wall takes of an angle in turns, and the one a
// true circle takes, which brings the angle into range by one turn either
// way.  Within 0..1 both are the angle itself.
double WallTurnOf(float angle);
double CircleTurnOf(float angle);

// A fraction of a turn, 0..1, made ready for wall points.
WallAngle WallAngleOf(double turn);
// The direction of a fraction of a turn around the centre line.
SineCosine DirectionOfTurn(double turn);

// The wall point of a path frame at a prepared angle, and the point of a
// circle of the given radius around its centre line: the points of
// WallRing's SurfacePoint and CirclePoint.
Vec3 PointOnWall(const TunnelPathFrame& frame, float radiusFactor, const WallAngle& angle);
Vec3 PointOnCircle(const TunnelPathAxes& frame, float radius, SineCosine direction);
// A point moved ahead along the path's forward direction (WallRing's
// Forward), each component rounded once.
Vec3 PointAhead(Vec3 point, Vec3 forward, float ahead);

struct WallRing {
  const Tunnel* tunnel = nullptr;
  TunnelPathFrame frame;

  WallRing() = default;
  WallRing(const TunnelPathTerms& path, float along);

  // The wall at an angle in turns (only its fraction counts), its distance
  // from the centre line scaled by radiusFactor.
  Vec3 SurfacePoint(float radiusFactor, float angle) const;
  // SurfacePoint at an angle prepared once for many rings:
  // WallAngleOf(WallTurnOf(angle)).
  Vec3 SurfacePoint(float radiusFactor, const WallAngle& angle) const {
    return PointOnWall(frame, radiusFactor, angle);
  }
  // A true circle of the given radius around the centre line; the angle is
  // brought into range by one turn either way.
  Vec3 CirclePoint(float radius, float angle) const;
  // Mix(SurfacePoint(s, angle), CirclePoint(s k, angle), w).
  Vec3 BlendedPoint(float s, float angle, float w, float k) const;
  // The path's forward direction here, along which PointAhead moves a point.
  Vec3 Forward() const { return tunnel->PathForward(frame); }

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
