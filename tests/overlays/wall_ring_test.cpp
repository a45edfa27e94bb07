// The overlays' shared wall frames against the tunnel's own point functions:
// the same points, bit for bit, on a steered, twisted tunnel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "overlays/wall_ring.h"
#include "raster/math_functions.h"
#include "raster/scalar_math.h"
#include "tunnel/tunnel.h"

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

// The wall point as first written, one path frame, sine, cosine and
// profile radius per point: the shared angles and frames must not move it.
Vec3 WallPointPerPoint(const Tunnel& tunnel, float radiusFactor, float angle, float along) {
  const TunnelPathFrame frame = tunnel.PathFrame(ClampFloat(along, 0.01f, 0.99f));
  const double turn = angle - std::floor(static_cast<double>(angle));
  const double r = tunnel.WallRadius(frame, turn * ProfileSamples + 1.0) * radiusFactor;
  const double x = turn * 6.2832f;
  return PointInFrame(frame.centre, frame.right, frame.up, MathCos(x) * r, MathSin(x) * r);
}

TEST(WallRingTest, GivesTheTunnelsOwnPointsBitForBit) {
  const std::unique_ptr<Tunnel> tunnel = SteeredTunnel();
  const float edgeAlongs[] = {-0.5f, 0.0f, 0.005f, 0.01f, 0.5f, 0.99f, 0.995f, 1.0f, 1.7f};
  const float edgeAngles[] = {-1.5f, -0.75f, -1e-9f, 0.0f, 0.25f, 0.99999994f, 1.0f, 1.25f, 2.5f};
  const TunnelPathTerms terms(*tunnel);
  uint32_t state = 12345u;
  for (int n = 0; n < 400; ++n) {
    const float along = n < 9 ? edgeAlongs[n] : Spread(state, 0.0f, 1.0f);
    const WallRing ring(*tunnel, along);
    for (int m = 0; m < 12; ++m) {
      const float angle = m < 9 ? edgeAngles[m] : Spread(state, -1.0f, 2.0f);
      const float radius = Spread(state, 0.0f, 1.2f);
      const float weight = Spread(state, -0.5f, 1.5f);
      SCOPED_TRACE(testing::Message() << "along " << along << ", angle " << angle);
      ExpectSame(ring.SurfacePoint(radius, angle), tunnel->SurfacePoint(radius, angle, along));
      ExpectSame(ring.CirclePoint(radius, angle), tunnel->CirclePoint(radius, angle, along));
      ExpectSame(ring.BlendedPoint(radius, angle, weight, 5.0f),
                 tunnel->BlendedPoint(radius, angle, along, weight, 5.0f));
      // An angle made ready once for many rings, as the rails, patches,
      // blocks and the gate set their points, and a point moved down the
      // path, as the comets set their tails.
      const Vec3 wall = ring.SurfacePoint(radius, WallAngleOf(WallTurnOf(angle)));
      ExpectSame(wall, tunnel->SurfacePoint(radius, angle, along));
      ExpectSame(wall, WallPointPerPoint(*tunnel, radius, angle, along));
      // The points that stand alone, from the path's terms without the
      // blended ring profile.
      ExpectSame(terms.SurfacePoint(radius, angle, along), wall);
      ExpectSame(terms.BlendedPoint(radius, angle, along, weight, 5.0f),
                 tunnel->BlendedPoint(radius, angle, along, weight, 5.0f));
      ExpectSame(
          PointAhead(terms.SurfacePoint(radius, angle, along), terms.Forward(along), weight * 9.0f),
          tunnel->SurfacePointAhead(radius, angle, along, weight * 9.0f));
      ExpectSame(PointAhead(wall, tunnel->PathForward(ring.frame), weight * 9.0f),
                 tunnel->SurfacePointAhead(radius, angle, along, weight * 9.0f));
    }
  }
}

}  // namespace
}  // namespace orvalune
