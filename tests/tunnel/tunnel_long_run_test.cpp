#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tunnel/tunnel.h"
#include "tunnel_fixtures.h"

namespace orvalune {
namespace {

using testing::Dot;
using testing::IsFinite;
using testing::Length;

// The sanitizers and unoptimised builds run the same flight, shorter.
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr int FlightTicks = 50000;
#else
constexpr int FlightTicks = 200000;
#endif

// Steering that changes every few hundred ticks, over the ranges the frame
// driver produces: drive 0..2, the five ring radii, rolls, sways, drifts.
class Steering {
 public:
  TunnelControls Next(int tick) {
    if (tick % 300 == 0) {
      std::uniform_real_distribution<float> unit(0.0f, 1.0f);
      const float radii[] = {3.0f, 4.2f, 8.4f, 12.6f, 16.8f};
      // Every fifth stretch stands still, so the chain is re-expressed for
      // a long time without fresh rings.
      controls_.speed = tick % 1500 == 0 ? 0.0f : 0.004f * unit(random_);
      controls_.radiusScale = radii[random_() % 5];
      controls_.shapeMix = unit(random_);
      controls_.rollTurn = 0.18f * (2 * unit(random_) - 1);
      controls_.yawTurn = 0.03f * (2 * unit(random_) - 1);
      controls_.pitchTurn = 0.03f * (2 * unit(random_) - 1);
      controls_.spacing = 42.0f;
      controls_.profileTwist = unit(random_);
      controls_.offsetX = 0.4f * (2 * unit(random_) - 1);
      controls_.offsetY = 0.4f * (2 * unit(random_) - 1);
    }
    controls_.shapePhase = static_cast<float>(std::fmod(tick * 0.00018, 1.0));
    return controls_;
  }

 private:
  std::mt19937 random_{20261222};
  TunnelControls controls_;
};

void ExpectSoundRing(const TunnelSection& s, int tick, int ring) {
  ASSERT_TRUE(IsFinite(s.position)) << "tick " << tick << " ring " << ring;
  const Vec3 axes[] = {s.up, s.right, s.forward};
  for (int a = 0; a < 3; ++a) {
    ASSERT_NEAR(Length(axes[a]), 1.0, 1e-4) << "tick " << tick << " ring " << ring;
    ASSERT_NEAR(Dot(axes[a], axes[(a + 1) % 3]), 0.0, 1e-3) << "tick " << tick << " ring " << ring;
  }
  for (float sample : s.profile) ASSERT_TRUE(std::isfinite(sample));
}

TEST(TunnelFlight, AlongSteeredFlightStaysSoundAroundTheCamera) {
  auto tunnel = testing::WarmedUpTunnel();
  Steering steering;
  float travelPhase = 0.0f;
  for (int tick = 0; tick < FlightTicks; ++tick) {
    const TunnelControls controls = steering.Next(tick);
    tunnel->Tick(controls);
    travelPhase = static_cast<float>(std::fmod(travelPhase + 1.2 * controls.speed, 1.0));
    const float f = tunnel->travel;
    ASSERT_GE(f, 0.0f) << tick;
    ASSERT_LT(f, 1.0f) << tick;
    if (tick % 10 != 0) continue;

    const TunnelSection* s = tunnel->sections;
    for (int i = 0; i < TunnelRings; ++i) ExpectSoundRing(s[i], tick, i);

    // The camera point of the chain is at the origin once its offset from
    // the centre line is taken into account, and it looks along +z with up
    // along +y.
    const Vec3 centre = CatmullRom(s[0].position, s[1].position, s[2].position, s[3].position, f);
    const double radius = f * s[2].radiusScale + (1 - f) * s[1].radiusScale;
    const double ox = f * s[2].offsetX + (1 - f) * s[1].offsetX;
    const double oy = f * s[2].offsetY + (1 - f) * s[1].offsetY;
    ASSERT_NEAR(Length(centre), radius * std::hypot(ox, oy), 1e-3) << tick;
    Vec3 up = CatmullRom(s[1].up, s[2].up, s[3].up, s[4].up, f);
    Normalize(up);
    ASSERT_NEAR(up.y, 1.0, 1e-6) << tick;
    Vec3 right = CatmullRom(s[1].right, s[2].right, s[3].right, s[4].right, f);
    Normalize(right);
    ASSERT_NEAR(right.z, 0.0, 1e-5) << tick;
    ASSERT_GT(right.x, 0.99) << tick;

    if (tick % 1000 == 0) {
      tunnel->BuildMesh(TunnelPathTerms(*tunnel), 1.0f, travelPhase);
      for (int v = 0; v < MeshVertices; ++v) {
        ASSERT_TRUE(IsFinite(tunnel->MeshPoints[v])) << tick;
        const ProjectedVertex& p = tunnel->ProjectedGrid[v];
        ASSERT_TRUE(std::isfinite(p.sx) && std::isfinite(p.sy) && std::isfinite(p.depth)) << tick;
      }
    }
  }
}

}  // namespace
}  // namespace orvalune
