/*
 * Checks how a tunnel's chain of rings grows under Tick: construction values, the warmed-up
 * straight tube, standstill, the carried fraction of a ring, turns and extreme speeds. Apart from
 * the construction test, each test starts from the chain WarmedUpTunnel returns; those that move
 * it pass one set of controls to Tick, then read the public sections and travel. A radius scale
 * other than the warm-up's 20 marks the rings grown in that tick. Computed positions and axes are
 * compared within tolerances, stored settings exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tunnel/tunnel.h"
#include "tunnel_fixtures.h"

namespace orvalune {
namespace {

using testing::Distance;
using testing::Dot;
using testing::SignedAngle;
using testing::WarmedUpTunnel;

// A NaN distance fails as well, since NaN is not less than any tolerance.
void ExpectNear(Vec3 actual, Vec3 expected, double tolerance, const char* what, int ring) {
  EXPECT_LT(Distance(actual, expected), tolerance)
      << what << " of ring " << ring << ": (" << actual.x << ", " << actual.y << ", " << actual.z
      << ")";
}

TEST(TunnelConstruction, RingsStartAsPointsWithTheRingTables) {
  auto tunnel = std::make_unique<Tunnel>();
  EXPECT_EQ(tunnel->travel, 0.0f);
  for (const TunnelSection& s : tunnel->sections) {
    EXPECT_EQ(s.radiusScale, 0.0f);
    EXPECT_EQ(s.profile[7], 0.5f);
    EXPECT_EQ(s.up, Vec3(0, 1, 0));
    EXPECT_EQ(s.forward, Vec3(0, 0, 1));
  }
  // k / 60 of a turn, with 1/60 rounded to a float first.
  EXPECT_EQ(tunnel->ringCos[0], 1.0f);
  // Exact equality needs the same order of rounding: 15 * 1/60 is a float product, widened to
  // double only for the multiplication by 6.2832f.
  EXPECT_EQ(tunnel->ringSin[15],
            static_cast<float>(MathSin(15 * 0.016666668f * static_cast<double>(6.2832f))));
  // Half a turn; 6.2832 is slightly more than two pi, hence a tolerance instead of equality.
  EXPECT_NEAR(tunnel->ringCos[30], -1.0, 1e-6);
  EXPECT_NEAR(tunnel->ringSin[45], -1.0, 1e-6);
}

TEST(TunnelTick, WarmUpGrowsAStraightRoundTubeRolledRingByRing) {
  auto tunnel = WarmedUpTunnel();
  EXPECT_EQ(tunnel->travel, 0.0f);
  for (int i = 0; i < TunnelRings; ++i) {
    const TunnelSection& s = tunnel->sections[i];
    EXPECT_EQ(s.radiusScale, 20.0f) << i;
    // ASSERT stops at the first wrong sample, so a bad ring does not report every sample.
    for (float sample : s.profile) ASSERT_EQ(sample, 1.0f) << i;
    ExpectNear(s.forward, {0, 0, 1}, 1e-6, "forward", i);
  }
  // The camera sits on ring 1 and takes its orientation from ring 2.
  for (int i = 0; i <= NewestRing; ++i) {
    // Ring 1 is the origin, so ring 0 lies behind it at z = -25 and ring 11 at 250.
    ExpectNear(tunnel->sections[i].position, {0, 0, 25.0f * (i - 1)}, 1e-4, "centre", i);
  }
  ExpectNear(tunnel->sections[2].up, {0, 1, 0}, 1e-6, "up", 2);
  ExpectNear(tunnel->sections[2].right, {1, 0, 0}, 1e-6, "right", 2);
  for (int i = 0; i < NewestRing; ++i) {
    const TunnelSection& s = tunnel->sections[i];
    const TunnelSection& next = tunnel->sections[i + 1];
    EXPECT_NEAR(SignedAngle(s.up, next.up, {0, 0, 1}), -0.2, 1e-5) << i;
    EXPECT_NEAR(SignedAngle(s.right, next.right, {0, 0, 1}), -0.2, 1e-5) << i;
  }
  // The two slots past the newest ring repeat it, which is why the spacing and roll loops stop at
  // NewestRing.
  for (int copy : {12, 13}) {
    EXPECT_EQ(tunnel->sections[copy].position, tunnel->sections[NewestRing].position);
    EXPECT_EQ(tunnel->sections[copy].up, tunnel->sections[NewestRing].up);
  }
}

TEST(TunnelTick, SpeedZeroGrowsNothingAndLeavesAnAlignedChainInPlace) {
  auto tunnel = WarmedUpTunnel();
  const Tunnel before = *tunnel;
  // Everything but the speed acts only on rings grown in this tick.
  tunnel->Tick({0.0f, 7.0f, 0.4f, 0.8f, 0.1f, 0.05f, -0.05f, 30.0f, 0.3f, 0.4f, -0.2f});
  EXPECT_EQ(tunnel->travel, 0.0f);
  for (int i = 0; i < TunnelRings; ++i) {
    const TunnelSection& s = tunnel->sections[i];
    const TunnelSection& old = before.sections[i];
    EXPECT_EQ(s.radiusScale, 20.0f);
    // The tick asked for an offset of 0.4; zero here shows that no ring took it.
    EXPECT_EQ(s.offsetX, 0.0f);
    ExpectNear(s.position, old.position, 1e-4, "centre", i);
    ExpectNear(s.up, old.up, 1e-6, "up", i);
    ExpectNear(s.right, old.right, 1e-6, "right", i);
    ExpectNear(s.forward, old.forward, 1e-6, "forward", i);
  }
}

TEST(TunnelTick, TravelKeepsTheFractionOfEveryRingPassed) {
  struct Case {
    float speed;
    int grown;
    float travel;
  };
  // Travel gains 12 x speed and each whole unit grows a ring: 0.26 gives 3.12, so three rings and
  // 0.12 carried over.
  for (const Case c : {Case{0.01f, 0, 0.12f}, Case{0.25f, 3, 0.0f}, Case{0.26f, 3, 0.12f},
                       Case{1.0f / 24, 0, 0.5f}}) {
    auto tunnel = WarmedUpTunnel();
    tunnel->Tick({c.speed, 5.0f, 0, 0, 0, 0, 0, 10.0f, 0, 0, 0});
    EXPECT_NEAR(tunnel->travel, c.travel, 2e-7) << c.speed;
    for (int i = 0; i <= NewestRing; ++i) {
      // With three grown, rings 9 to 11 have the new scale and 0 to 8 keep 20; with none grown, no
      // index passes the test.
      EXPECT_EQ(tunnel->sections[i].radiusScale, i > NewestRing - c.grown ? 5.0f : 20.0f)
          << "speed " << c.speed << " ring " << i;
    }
  }
}

// Three rings in one tick, each grown from the one before it: each stands
// 2.5 x spacing along its predecessor's forward, and each is turned about
// its predecessor's axes by the same 2.5-fold turn.
TEST(TunnelTick, RingsGrownInOneTickEachFollowTheOneBefore) {
  struct Case {
    const char* turn;
    // Pointers to members let one loop body set a single turn and pick the axes it should keep or
    // move.
    float TunnelControls::*control;
    Vec3 TunnelSection::*axis;  // the vector the turn keeps
    Vec3 TunnelSection::*turned[2];
  };
  const Case cases[] = {
      {"yaw",
       &TunnelControls::yawTurn,
       &TunnelSection::up,
       {&TunnelSection::right, &TunnelSection::forward}},
      {"pitch",
       &TunnelControls::pitchTurn,
       &TunnelSection::right,
       {&TunnelSection::up, &TunnelSection::forward}},
      {"roll",
       &TunnelControls::rollTurn,
       &TunnelSection::forward,
       {&TunnelSection::up, &TunnelSection::right}},
  };
  for (const Case& c : cases) {
    auto tunnel = WarmedUpTunnel();
    TunnelControls controls{0.25f, 7.0f, 0, 0, 0, 0, 0, 8.0f, 0, 0.1f, 0};
    controls.*c.control = 0.04f;
    tunnel->Tick(controls);
    for (int i = NewestRing - 2; i <= NewestRing; ++i) {
      const TunnelSection& p = tunnel->sections[i - 1];
      const TunnelSection& s = tunnel->sections[i];
      EXPECT_EQ(s.radiusScale, 7.0f);
      EXPECT_EQ(s.offsetX, 0.1f);
      // 2.5 x the spacing of 8 is 20, measured along the predecessor's forward, not the new ring's
      // own.
      ExpectNear(s.position - p.position, 20.0f * p.forward, 1e-4, c.turn, i);
      ExpectNear(s.*c.axis, p.*c.axis, 1e-6, c.turn, i);
      for (Vec3 TunnelSection::*v : c.turned) {
        // 2.5 x 0.04 = 0.1 rad, about the axis that the turn leaves alone.
        EXPECT_NEAR(SignedAngle(p.*v, s.*v, p.*c.axis), 0.1, 1e-5) << c.turn << " ring " << i;
      }
    }
    // The ring just before the three new ones keeps its old scale, so exactly three were grown.
    EXPECT_EQ(tunnel->sections[NewestRing - 3].radiusScale, 20.0f);
  }
}

TEST(TunnelTick, CombinedTurnsRepeatTheSameRelativeTurnForEveryNewRing) {
  auto tunnel = WarmedUpTunnel();
  tunnel->Tick({0.25f, 7.0f, 0, 0, 0.03f, -0.05f, 0.02f, 8.0f, 0, 0, 0});
  // The turn of ring i relative to ring i - 1, in ring i - 1's own axes.
  auto relative = [&](int i, Vec3 TunnelSection::*v) {
    const TunnelSection& p = tunnel->sections[i - 1];
    const Vec3 w = tunnel->sections[i].*v;
    return Vec3(static_cast<float>(Dot(w, p.right)), static_cast<float>(Dot(w, p.up)),
                static_cast<float>(Dot(w, p.forward)));
  };
  for (Vec3 TunnelSection::*v :
       {&TunnelSection::up, &TunnelSection::right, &TunnelSection::forward}) {
    // Equal coordinates in each predecessor's axes mean the turn is applied locally; turning about
    // fixed world axes would make them differ from ring to ring.
    ExpectNear(relative(NewestRing, v), relative(NewestRing - 1, v), 1e-5, "relative", 11);
    ExpectNear(relative(NewestRing - 1, v), relative(NewestRing - 2, v), 1e-5, "relative", 10);
  }
}

TEST(TunnelTick, AnEnormousSpeedStillEndsTheTick) {
  // A float travel of 2^24 or more no longer drops when a ring is passed.
  for (float speed : {5.0f, 2e6f, 1e30f, INFINITY}) {
    auto tunnel = WarmedUpTunnel();
    // Speed 5 already passes 60 rings, more than the chain holds; 2e6 gives 2.4e7, above 2^24 =
    // 16777216, where subtracting 1 can leave a float unchanged.
    tunnel->Tick({speed, 9.0f, 0, 0, -0.08f, 0, 0, 10.0f, 0, 0, 0});
    // Together the two bounds also reject a NaN left over from the infinite speed.
    EXPECT_GE(tunnel->travel, 0.0f) << speed;
    EXPECT_LT(tunnel->travel, 1.0f) << speed;
    for (int i = 0; i < NewestRing; ++i) {
      const TunnelSection& s = tunnel->sections[i];
      EXPECT_EQ(s.radiusScale, 9.0f);
      // However many rings were passed, the chain must look grown by these controls alone: steps
      // of 2.5 x 10 and rolls of 2.5 x -0.08.
      ExpectNear(tunnel->sections[i + 1].position - s.position, {0, 0, 25}, 1e-3, "step", i);
      EXPECT_NEAR(SignedAngle(s.up, tunnel->sections[i + 1].up, {0, 0, 1}), -0.2, 1e-5) << i;
    }
  }
}

}  // namespace
}  // namespace orvalune
