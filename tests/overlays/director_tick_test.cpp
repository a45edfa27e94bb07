// The overlay director's per-tick step: fades at each overlay's own rates,
// the flight, and the phases with their wrapping rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "overlays/overlay_director.h"

namespace orvalune {
namespace {

// Constructing the overlays draws random numbers; the tests share one set.
OverlayObjects &SharedOverlays() {
  // Built on the first call and kept until the program ends, so whatever one test leaves behind
  // reaches the next. Each test therefore sets the fields it reads, and those that start a machine
  // put it back to Idle.
  static OverlayObjects overlays;
  return overlays;
}

// The accessors return references, so one loop can both set and read members of unrelated overlay
// types. The lambdas must spell out that return type, since a deduced one would drop the reference
// and give a copy.
struct FadeCase {
  const char *overlay;
  std::function<int32_t &(OverlayObjects &)> state;
  std::function<float &(OverlayObjects &)> fade;
  // Both rates are amounts per tick: at 0.004 a full rise from 0 to 1 takes 250 ticks, and at
  // 0.005 a full fall takes 200.
  float rise;
  float fall;
};

TEST(DirectorTickTest, EachFadeMovesAtItsOwnRates) {
  const FadeCase cases[] = {
      {"sparks", [](OverlayObjects &o) -> int32_t & { return o.sparkField.machine.state; },
       [](OverlayObjects &o) -> float & { return o.sparkField.machine.fade; }, 0.004f, 0.005f},
      {"orbs", [](OverlayObjects &o) -> int32_t & { return o.paletteOrbs.machine.state; },
       [](OverlayObjects &o) -> float & { return o.paletteOrbs.machine.fade; }, 0.003f, 0.002f},
      {"comets", [](OverlayObjects &o) -> int32_t & { return o.cometStreaks.machine.state; },
       [](OverlayObjects &o) -> float & { return o.cometStreaks.machine.fade; }, 0.003f, 0.002f},
      {"rails", [](OverlayObjects &o) -> int32_t & { return o.zigzagRails.machine.state; },
       [](OverlayObjects &o) -> float & { return o.zigzagRails.machine.fade; }, 0.003f, 0.002f},
      {"blocks", [](OverlayObjects &o) -> int32_t & { return o.wallBlocks.machine.state; },
       [](OverlayObjects &o) -> float & { return o.wallBlocks.machine.fade; }, 0.002f, 0.001f},
      {"patches", [](OverlayObjects &o) -> int32_t & { return o.gridPatches.machine.state; },
       [](OverlayObjects &o) -> float & { return o.gridPatches.machine.fade; }, 0.004f, 0.004f},
  };
  // One const director serves all the cases, since a tick changes the overlays and not the
  // director.
  const OverlayDirector director;
  const SpectrumAnalyzer analyzer;
  for (const FadeCase &c : cases) {
    OverlayObjects &overlays = SharedOverlays();
    c.state(overlays) = Rising;
    // Halfway, so neither step reaches an end where the state would change. The sparks go from 0.5
    // to 0.504 and then, without a reset, down to 0.499.
    c.fade(overlays) = 0.5f;
    director.Tick(overlays, analyzer);
    EXPECT_FLOAT_EQ(c.fade(overlays), 0.5f + c.rise) << c.overlay;
    c.state(overlays) = Falling;
    director.Tick(overlays, analyzer);
    EXPECT_FLOAT_EQ(c.fade(overlays), 0.5f + c.rise - c.fall) << c.overlay;
    EXPECT_EQ(c.state(overlays), Falling) << c.overlay;
    // Leaves the shared overlay at rest, so it does not go on fading in later ticks.
    c.state(overlays) = Idle;
  }
}

TEST(DirectorTickTest, PhasesAdvanceWithTheMusicAndWrapWhereTheyShould) {
  OverlayObjects &overlays = SharedOverlays();
  SpectrumAnalyzer analyzer;
  analyzer.level[0] = 0.5f;
  analyzer.peak[1] = 0.5f;
  analyzer.peak[2] = 0.5f;
  analyzer.peak[4] = 0.8f;
  analyzer.peak[8] = 0.1f;
  analyzer.peak[9] = 0.3f;
  // The starting values tell the wrapping rules apart. This one ends just past 1, at 1.00022,
  // while the flow starts at 5, where taking off a single 1 would leave 4.0044 instead of 0.0044.
  overlays.paletteOrbs.wobblePhase = 0.9999f;
  overlays.paletteOrbs.driftPhase = 0.25f;
  overlays.sparkField.flowPhase = 5.0f;
  overlays.tumblingOctahedra.pathPhase = 7.0f;
  overlays.tumblingOctahedra.spinPhase = 0.001f;
  overlays.gridPatches.wanderPhase = 3.0f;

  OverlayDirector().Tick(overlays, analyzer);

  // (0.5 + 0.3) x 0.0004 carries the wobble past 1, and it comes back by one.
  EXPECT_NEAR(overlays.paletteOrbs.wobblePhase, 0.9999 + 0.00032 - 1.0, 1e-6);
  // No wrap here: the phase simply moves on to 0.2515.
  EXPECT_NEAR(overlays.paletteOrbs.driftPhase, 0.25 + 1.0 * 0.0015, 1e-7);
  // (0.5 + 1) x 0.5 - 0.2 = 0.55, times 0.008.  The flow, the path and the
  // wander are read only modulo 1 and keep just their fraction.
  EXPECT_NEAR(overlays.sparkField.flowPhase, 0.0044, 1e-6);
  EXPECT_NEAR(overlays.tumblingOctahedra.pathPhase, 0.0004, 1e-6);
  // A negative side difference turns the spin backwards through 0.
  EXPECT_NEAR(overlays.tumblingOctahedra.spinPhase, 0.001 - 0.003 + 1.0, 1e-6);
  EXPECT_NEAR(overlays.gridPatches.wanderPhase, 0.00003, 1e-6);

  // Below a mid peak of about 0.17 the sparks stand still.
  analyzer.peak[2] = 0.15f;
  // With the mid peak p, the drive is (p + 1) x p - 0.2, here 0.15 x 1.15 - 0.2 = -0.0275. A
  // negative drive must count as no motion rather than run the flow backwards, hence the exact
  // comparison.
  const float flow = overlays.sparkField.flowPhase;
  OverlayDirector().Tick(overlays, analyzer);
  EXPECT_EQ(overlays.sparkField.flowPhase, flow);
}

TEST(DirectorTickTest, SpinTurnsOnceInAbout333TicksAndNotAtAllWhenBalanced) {
  OverlayObjects &overlays = SharedOverlays();
  SpectrumAnalyzer analyzer;
  // Equal side peaks differ by exactly 0, so even a hundred ticks add no rounding error and the
  // phase can be compared exactly.
  analyzer.peak[8] = 0.3f;
  analyzer.peak[9] = 0.3f;
  overlays.tumblingOctahedra.spinPhase = 0.5f;
  for (int tick = 0; tick < 100; ++tick) OverlayDirector().Tick(overlays, analyzer);
  EXPECT_EQ(overlays.tumblingOctahedra.spinPhase, 0.5f);

  // The difference of 0.2 now gives 0.003 per tick, the same size of step as the backward one in
  // the test above.
  analyzer.peak[8] = 0.5f;
  overlays.tumblingOctahedra.spinPhase = 0.0f;
  int ticks = 0;
  float previous = 0.0f;
  // Runs until the phase drops below its previous value, which marks the wrap. The limit of 1000
  // ends the loop if the phase keeps growing and never wraps.
  do {
    previous = overlays.tumblingOctahedra.spinPhase;
    OverlayDirector().Tick(overlays, analyzer);
    ++ticks;
  } while (overlays.tumblingOctahedra.spinPhase > previous && ticks < 1000);
  // 333 ticks reach 0.999 and the 334th passes 1; the tolerance of one tick allows for float
  // rounding adding up.
  EXPECT_NEAR(ticks, 334, 1);
  // The wrap keeps the overshoot, about 1.002 - 1 = 0.002, instead of restarting at 0.
  EXPECT_GE(overlays.tumblingOctahedra.spinPhase, 0.0f);
  EXPECT_LT(overlays.tumblingOctahedra.spinPhase, 0.01f);
}

TEST(DirectorTickTest, TheFlightAdvancesWithTheTicks) {
  OverlayObjects &overlays = SharedOverlays();
  overlays.tumblingOctahedra.machine.state = Rising;
  overlays.tumblingOctahedra.machine.progress = 0.5f;
  // The analyzer is silent, so the 0.0006 step owes nothing to the music; a whole flight from 0 to
  // 1 would take about 1667 ticks.
  OverlayDirector().Tick(overlays, SpectrumAnalyzer{});
  EXPECT_FLOAT_EQ(overlays.tumblingOctahedra.machine.progress, 0.5006f);
  overlays.tumblingOctahedra.machine.state = Idle;
}

}  // namespace
}  // namespace orvalune
