/*
 * Turns angles around the tube into 3D points at one along value. The constructor takes the path
 * frame once, and each point method then reduces its angle to a fraction of a turn, finds a radius
 * and lays it out on that frame. Wall points read the ring profile; circle points use only the
 * centre line and axes.
 */
#include "tunnel/wall_ring.h"

#include "raster/scalar_math.h"
#include "tunnel/path_places.h"

namespace orvalune {

namespace {

// The limits on the along value.
constexpr float NearestAlong = 0.01f;
constexpr float FarthestAlong = 0.99f;

}  // namespace

// The limit comes first because PathFrame has none: an along of 1.2 reads the frame at 0.99. The
// tunnel is only pointed to, so it must outlive the ring.
WallRing::WallRing(const TunnelPathTerms& path, float along)
    : tunnel(path.tunnel), frame(path.PathFrame(ClampFloat(along, NearestAlong, FarthestAlong))) {}

Vec3 WallRing::SurfacePoint(float radiusFactor, float angle) const {
  return PointOnWall(frame, radiusFactor, WallAngleOf(WallTurnOf(angle)));
}

Vec3 WallRing::CirclePoint(float radius, float angle) const {
  return PointOnCircle(frame, radius, DirectionOfTurn(CircleTurnOf(angle)));
}

Vec3 WallRing::BlendedPoint(float s, float angle, float w, float k) const {
  const Curves curves = BlendCurves(s, angle, k);
  return Mix(curves.wall, curves.circle, w);
}

WallRing::Curves WallRing::BlendCurves(float s, float angle, float k) const {
  const double wallTurn = WallTurnOf(angle);
  // Angle -0.25 gives 0.75 for both curves; 2.25 gives 0.25 for the wall but 1.25 here, which
  // needs its own sine and cosine.
  const double circleTurn = CircleTurnOf(angle);
  const WallAngle wall = WallAngleOf(wallTurn);
  // Within one turn both bring the angle to the same place: one sine and
  // cosine serve both curves.
  const SineCosine circle = circleTurn == wallTurn ? wall.direction : DirectionOfTurn(circleTurn);
  const float circleRadius = static_cast<float>(s * static_cast<double>(k));
  return {PointOnWall(frame, s, wall), PointOnCircle(frame, circleRadius, circle)};
}

namespace {

// Turn 0 points along right, a quarter turn along up.
Vec3 AroundCentreLine(const TunnelPathAxes& frame, double radius, SineCosine direction) {
  return PointInFrame(frame.centre, frame.right, frame.up, direction.cosine * radius,
                      direction.sine * radius);
}

}  // namespace

Vec3 PointOnWall(const TunnelPathFrame& frame, float radiusFactor, const WallAngle& angle) {
  // The SIMD slice builders repeat this order of products in double, so regrouping it could break
  // their bit-for-bit match.
  const double r = ProfileRadius(frame, {angle.profileFirst, angle.profileFraction}) * radiusFactor;
  return AroundCentreLine(frame, r, angle.direction);
}

Vec3 PointOnCircle(const TunnelPathAxes& frame, float radius, SineCosine direction) {
  return AroundCentreLine(frame, radius, direction);
}

Vec3 PointAhead(Vec3 point, Vec3 forward, float ahead) {
  const double step = ahead;
  return {static_cast<float>(point.x + step * forward.x),
          static_cast<float>(point.y + step * forward.y),
          static_cast<float>(point.z + step * forward.z)};
}

}  // namespace orvalune
