// The wall ring's points against the same points taken from the rings one
// by one: bit for bit, on a steered, twisted tunnel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "raster/math_functions.h"
#include "raster/scalar_math.h"
#include "tunnel/tunnel.h"
#include "tunnel/wall_ring.h"

namespace orvalune {
namespace {

std::unique_ptr<Tunnel> SteeredTunnel() {
  auto tunnel = std::make_unique<Tunnel>();
  TunnelControls warmUp;
  warmUp.speed = 2.0f;
  warmUp.radiusScale = 20.0f;
  warmUp.rollTurn = -0.08f;
  warmUp.spacing = 10.0f;
  tunnel->Tick(warmUp);
  TunnelControls steer;
  steer.speed = 0.031f;
  steer.radiusScale = 14.0f;
  steer.shapePhase = 0.63f;
  steer.shapeMix = 0.4f;
  steer.rollTurn = 0.03f;
  steer.yawTurn = 0.05f;
  steer.pitchTurn = -0.04f;
  steer.spacing = 9.0f;
  steer.profileTwist = 0.3f;
  steer.offsetX = 0.1f;
  steer.offsetY = -0.05f;
  for (int tick = 0; tick < 200; ++tick) tunnel->Tick(steer);
  return tunnel;
}

// A small deterministic spread of inputs, edges of the ranges included.
float Spread(uint32_t& state, float lo, float hi) {
  state = state * 1664525u + 1013904223u;
  return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
}

void ExpectSame(Vec3 a, Vec3 b) {
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
}

// The points as first written, each from a path frame splined from the rings
// themselves at the limited along value, with its own sine and cosine: the
// frame from the path's terms and the angles made ready once must not move
// them.
struct PointsPerPoint {
  const Tunnel& tunnel;
  TunnelPathFrame frame;
  PointsPerPoint(const Tunnel& t, float along)
      : tunnel(t), frame(t.PathFrame(ClampFloat(along, 0.01f, 0.99f))) {}

  Vec3 Around(double turn, double r) const {
    const double x = turn * 6.2832f;
    return PointInFrame(frame.centre, frame.right, frame.up, MathCos(x) * r, MathSin(x) * r);
  }
  Vec3 Wall(float radiusFactor, float angle) const {
    const double turn = angle - std::floor(static_cast<double>(angle));
    return Around(turn, tunnel.WallRadius(frame, turn * ProfileSamples + 1.0) * radiusFactor);
  }
  Vec3 Circle(float radius, float angle) const {
    double turn = angle;
    if (turn >= 1.0) turn -= 1.0;
    if (turn < 0.0) turn += 1.0;
    return Around(turn, radius);
  }
  Vec3 Ahead(Vec3 p, float ahead) const {
    const Vec3 f = tunnel.PathForward(frame);
    const double d = ahead;
    return {static_cast<float>(p.x + d * f.x), static_cast<float>(p.y + d * f.y),
            static_cast<float>(p.z + d * f.z)};
  }
};

TEST(WallRingTest, GivesThePointsOfTheRingsThemselvesBitForBit) {
  const std::unique_ptr<Tunnel> tunnel = SteeredTunnel();
  const float edgeAlongs[] = {-0.5f, 0.0f, 0.005f, 0.01f, 0.5f, 0.99f, 0.995f, 1.0f, 1.7f};
  const float edgeAngles[] = {-1.5f, -0.75f, -1e-9f, 0.0f, 0.25f, 0.99999994f, 1.0f, 1.25f, 2.5f};
  const TunnelPathTerms terms(*tunnel);
  uint32_t state = 12345u;
  for (int n = 0; n < 400; ++n) {
    const float along = n < 9 ? edgeAlongs[n] : Spread(state, 0.0f, 1.0f);
    const WallRing ring(terms, along);
    const PointsPerPoint expected(*tunnel, along);
    for (int m = 0; m < 12; ++m) {
      const float angle = m < 9 ? edgeAngles[m] : Spread(state, -1.0f, 2.0f);
      const float radius = Spread(state, 0.0f, 1.2f);
      const float weight = Spread(state, -0.5f, 1.5f);
      SCOPED_TRACE(testing::Message() << "along " << along << ", angle " << angle);
      const Vec3 wall = expected.Wall(radius, angle);
      ExpectSame(ring.SurfacePoint(radius, angle), wall);
      ExpectSame(ring.CirclePoint(radius, angle), expected.Circle(radius, angle));
      ExpectSame(ring.BlendedPoint(radius, angle, weight, 5.0f),
                 Mix(wall, expected.Circle(radius * 5.0f, angle), weight));
      // An angle made ready once for many rings, as the rails, patches,
      // blocks and the gate set their points, and a point moved down the
      // path, as the comets set their tails.
      ExpectSame(ring.SurfacePoint(radius, WallAngleOf(WallTurnOf(angle))), wall);
      ExpectSame(PointAhead(wall, ring.Forward(), weight * 9.0f),
                 expected.Ahead(wall, weight * 9.0f));
    }
  }
}

}  // namespace
}  // namespace orvalune
