#include "tunnel/wall_ring.h"

#include "raster/scalar_math.h"

namespace orvalune {

namespace {

// The limits on the along value.
constexpr float NearestAlong = 0.01f;
constexpr float FarthestAlong = 0.99f;

}  // namespace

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
  const double circleTurn = CircleTurnOf(angle);
  const WallAngle wall = WallAngleOf(wallTurn);
  // Within one turn both bring the angle to the same place: one sine and
  // cosine serve both curves.
  const SineCosine circle = circleTurn == wallTurn ? wall.direction : DirectionOfTurn(circleTurn);
  const float circleRadius = static_cast<float>(s * static_cast<double>(k));
  return {PointOnWall(frame, s, wall), PointOnCircle(frame, circleRadius, circle)};
}

}  // namespace orvalune
