#include "overlays/wall_ring.h"

#include "raster/math_functions.h"
#include "raster/scalar_math.h"

namespace orvalune {

namespace {

// The tunnel's own measure of a turn and its limits on the along value, at
// which its point functions keep off the very ends of the tube.
constexpr double TurnRadians = 6.2832;
constexpr float NearestAlong = 0.01f;
constexpr float FarthestAlong = 0.99f;

// The wall takes only the fraction of the turn; the true circle brings the
// angle into range by one turn either way.
double WallTurn(float angle) { return angle - MathFloor(angle); }

double CircleTurn(float angle) {
  double turn = angle;
  if (turn >= 1.0) turn -= 1.0;
  if (turn < 0.0) turn += 1.0;
  return turn;
}

struct Direction {
  double cosine;
  double sine;
};

Direction DirectionOf(double turn) {
  const double x = turn * TurnRadians;
  return {MathCos(x), MathSin(x)};
}

Vec3 WallPoint(const WallRing& ring, float radiusFactor, double turn, Direction d) {
  const double r = ring.tunnel->WallRadius(ring.frame, turn * ProfileSamples + 1.0) * radiusFactor;
  return PointInFrame(ring.frame.centre, ring.frame.right, ring.frame.up, d.cosine * r, d.sine * r);
}

Vec3 CircleAt(const WallRing& ring, float radius, Direction d) {
  return PointInFrame(ring.frame.centre, ring.frame.right, ring.frame.up, d.cosine * radius,
                      d.sine * radius);
}

}  // namespace

WallRing::WallRing(const Tunnel& t, float along)
    : tunnel(&t), frame(t.PathFrame(ClampFloat(along, NearestAlong, FarthestAlong))) {}

Vec3 WallRing::SurfacePoint(float radiusFactor, float angle) const {
  const double turn = WallTurn(angle);
  return WallPoint(*this, radiusFactor, turn, DirectionOf(turn));
}

Vec3 WallRing::CirclePoint(float radius, float angle) const {
  return CircleAt(*this, radius, DirectionOf(CircleTurn(angle)));
}

Vec3 WallRing::BlendedPoint(float s, float angle, float w, float k) const {
  const Curves curves = BlendCurves(s, angle, k);
  return Mix(curves.wall, curves.circle, w);
}

WallRing::Curves WallRing::BlendCurves(float s, float angle, float k) const {
  const double wallTurn = WallTurn(angle);
  const double circleTurn = CircleTurn(angle);
  const Direction wall = DirectionOf(wallTurn);
  // Within one turn both bring the angle to the same place: one sine and
  // cosine serve both curves.
  const Direction circle = circleTurn == wallTurn ? wall : DirectionOf(circleTurn);
  const float circleRadius = static_cast<float>(s * static_cast<double>(k));
  return {WallPoint(*this, s, wallTurn, wall), CircleAt(*this, circleRadius, circle)};
}

}  // namespace orvalune
