// The overlay director's frame: which overlays its conditions start, how the
// octahedra wait for a clear stage, and the two flags it leaves behind.
#include <gtest/gtest.h>

#include <memory>

#include "director_scene.h"
#include "overlays/overlay_director.h"

namespace orvalune {
namespace {

class DirectorDrawTest : public testing::OverlayScene {
 protected:
  void SetUp() override {
    OverlayScene::SetUp();
    overlays = std::make_unique<OverlayObjects>();
  }

  // A busy passage in which no band dominates: no condition holds.
  void BalancedMusic() {
    for (float &average : analyzer.levelAverage) average = 0.1f;
    for (float &trail : analyzer.peakTrail) trail = 0.3f;
    for (float &power : analyzer.peakPower) power = 0.1f;
  }

  void Frame(float travelPhase, int ticks = 0) {
    for (int t = 0; t < ticks; ++t) director.Tick(*overlays, analyzer);
    director.Draw(*overlays, flags, Context(travelPhase));
  }

  std::unique_ptr<OverlayObjects> overlays;
  OverlayDirector director;
  OverlayFlags flags;
};

TEST_F(DirectorDrawTest, SilenceFromTheFirstFrame) {
  Frame(0.1f);
  EXPECT_EQ(overlays->sparkField.machine.state, Rising);
  EXPECT_EQ(overlays->paletteOrbs.machine.state, Rising);
  EXPECT_EQ(overlays->cometStreaks.machine.state, Rising);
  EXPECT_EQ(overlays->gridPatches.machine.state, Rising);
  EXPECT_EQ(overlays->zigzagRails.machine.state, Idle);
  EXPECT_EQ(overlays->helixDots.machine.state, Idle);
  EXPECT_EQ(overlays->wallBlocks.machine.state, Idle);
  EXPECT_EQ(overlays->tumblingOctahedra.machine.state, Idle);
  EXPECT_EQ(overlays->haloRings.machine.state, Idle);
  // The gate waits for the next wrap of the travel phase.
  EXPECT_EQ(overlays->ringGate.machine.state, Idle);
  EXPECT_EQ(director.MidBandFlag, 0);
  EXPECT_EQ(director.OverlayQuietFlag, 0);

  Frame(0.95f, 3);
  EXPECT_EQ(overlays->ringGate.machine.state, Idle);
  Frame(0.05f, 3);
  EXPECT_EQ(overlays->ringGate.machine.state, On);
  EXPECT_NEAR(overlays->sparkField.machine.fade, 6 * 0.004, 1e-6);
  EXPECT_EQ(director.MidBandFlag, 0);
}

TEST_F(DirectorDrawTest, OctahedraWaitForAClearStageThenFlyRegardless) {
  BalancedMusic();
  analyzer.peakPower[4] = 0.3f;  // a swelling treble: 0.3 / (0.3 + 0.3)

  // Comets fading out keep them away.
  overlays->cometStreaks.machine.state = Falling;
  overlays->cometStreaks.machine.fade = 0.5f;
  Frame(0.2f);
  EXPECT_EQ(overlays->cometStreaks.machine.state, Falling);
  EXPECT_EQ(overlays->tumblingOctahedra.machine.state, Idle);

  // So do halo rings still showing from the previous frame.
  overlays->cometStreaks.machine.state = Idle;
  overlays->haloRings.machine.state = On;
  Frame(0.2f);
  EXPECT_EQ(overlays->tumblingOctahedra.machine.state, Idle);

  // And the pattern selector's choice.
  overlays->haloRings.machine.state = Idle;
  flags.PatternGroupFlag = 1;
  Frame(0.2f);
  EXPECT_EQ(overlays->tumblingOctahedra.machine.state, Idle);

  flags.PatternGroupFlag = 0;
  Frame(0.2f);
  ASSERT_EQ(overlays->tumblingOctahedra.machine.state, Rising);

  // Once under way nothing stops the flight in.
  overlays->cometStreaks.machine.state = On;
  analyzer.peakPower[4] = 0.0f;
  Frame(0.2f, 5);
  EXPECT_EQ(overlays->tumblingOctahedra.machine.state, Rising);
  EXPECT_NEAR(overlays->tumblingOctahedra.machine.progress, 5 * 0.0006, 1e-6);
}

TEST_F(DirectorDrawTest, QuietOnlyWhileTheCometsAreFullyOnAlone) {
  BalancedMusic();
  analyzer.levelAverage[4] = 0.0f;  // no highs at all: the comets' condition
  overlays->cometStreaks.machine.state = Rising;
  overlays->cometStreaks.machine.fade = 0.999f;
  Frame(0.3f);
  EXPECT_EQ(director.OverlayQuietFlag, 0);

  Frame(0.3f, 1);
  ASSERT_EQ(overlays->cometStreaks.machine.state, On);
  EXPECT_EQ(director.OverlayQuietFlag, 1);

  flags.SchemeColumnFlag = 1;
  Frame(0.3f);
  EXPECT_EQ(director.OverlayQuietFlag, 0);

  flags.SchemeColumnFlag = 0;
  overlays->paletteOrbs.machine.state = Falling;
  overlays->paletteOrbs.machine.fade = 0.5f;
  Frame(0.3f);
  EXPECT_EQ(director.OverlayQuietFlag, 0);
}

TEST_F(DirectorDrawTest, TheMidBandArmsTheHaloRingsAndKeepsTheOctahedraAway) {
  BalancedMusic();
  analyzer.peakPower[4] = 0.3f;
  analyzer.peakTrail[2] = 0.2f;  // r = 0.3 / 0.4
  analyzer.splitPointAvg[1] = 0.3f;
  Frame(0.2f);
  EXPECT_EQ(director.MidBandFlag, 1);
  EXPECT_EQ(overlays->haloRings.machine.state, Arming);
  EXPECT_EQ(overlays->tumblingOctahedra.machine.state, Idle);
  // The rings switch on at the next crossing of the phase's middle.
  Frame(0.6f);
  EXPECT_EQ(overlays->haloRings.machine.state, On);

  analyzer.splitPointAvg[1] = 0.5f;
  Frame(0.7f);
  EXPECT_EQ(director.MidBandFlag, 0);
  EXPECT_EQ(overlays->haloRings.machine.state, Disarming);
}

}  // namespace
}  // namespace orvalune
