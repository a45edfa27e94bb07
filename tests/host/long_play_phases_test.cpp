// The overlay phases that only their fraction reaches the picture through
// (the sparks' drift, the octahedra's path, the grid patches' wander) move
// by the same amount per tick after two days of play as in the first
// minute: a phase that kept growing would lose its float precision, and the
// motion would first stutter and then freeze.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "audio/spectrum_analyzer.h"
#include "overlays/overlay_director.h"
#include "sanitized_build.h"

namespace orvalune {
namespace {

// Two days at 60 frames per second and 3 ticks per frame.  Under the
// sanitizers, whose ticks cost many times as much, three hours: already
// enough for a growing phase to stutter by far more than the tolerance.
constexpr int64_t TicksPerHour = 60 * 60 * 60 * 3;
constexpr int64_t PlayedTicks = (ORVALUNE_SANITIZED ? 3 : 48) * TicksPerHour;

// A phase below 1 rounds to within 6e-8 at every tick.
constexpr double Tolerance = 1.2e-7;

struct Phases {
  double flow, path, wander;
};

Phases Read(const OverlayObjects& overlays) {
  return {overlays.sparkField.flowPhase, overlays.tumblingOctahedra.pathPhase,
          overlays.gridPatches.wanderPhase};
}

// How far a phase moved in one tick, as a part of a turn.
double Moved(double before, double after) {
  const double d = after - before;
  return d - std::floor(d);
}

TEST(LongPlayPhases, MotionPerTickIsTheSameAfterTwoDays) {
  static OverlayObjects overlays;
  SpectrumAnalyzer analyzer;
  analyzer.peak[2] = 1.0f;  // the sparks at their fastest drift
  analyzer.peak[4] = 0.7f;  // the octahedra wandering with the treble
  const OverlayDirector director;

  const double flowStep = (2.0 * 1.0 - static_cast<double>(0.2f)) * static_cast<double>(0.008f);
  const double pathStep = static_cast<double>(0.7f) * static_cast<double>(0.0005f);
  const double wanderStep = static_cast<double>(0.00003f);

  auto expectSteadyMotion = [&](const char* when) {
    double worstFlow = 0.0, worstPath = 0.0, worstWander = 0.0;
    for (int t = 0; t < 2000; ++t) {
      const Phases before = Read(overlays);
      director.Tick(overlays, analyzer);
      const Phases after = Read(overlays);
      worstFlow = std::fmax(worstFlow, std::fabs(Moved(before.flow, after.flow) - flowStep));
      worstPath = std::fmax(worstPath, std::fabs(Moved(before.path, after.path) - pathStep));
      worstWander =
          std::fmax(worstWander, std::fabs(Moved(before.wander, after.wander) - wanderStep));
    }
    EXPECT_LT(worstFlow, Tolerance) << when << ": the sparks' drift per tick";
    EXPECT_LT(worstPath, Tolerance) << when << ": the octahedra's path per tick";
    EXPECT_LT(worstWander, Tolerance) << when << ": the patches' wander per tick";
    const Phases now = Read(overlays);
    EXPECT_TRUE(now.flow >= 0.0 && now.flow <= 1.0) << when << ": flowPhase " << now.flow;
    EXPECT_TRUE(now.path >= 0.0 && now.path <= 1.0) << when << ": pathPhase " << now.path;
    EXPECT_TRUE(now.wander >= 0.0 && now.wander <= 1.0) << when << ": wanderPhase " << now.wander;
  };

  expectSteadyMotion("at the start");
  for (int64_t t = 0; t < PlayedTicks; ++t) director.Tick(overlays, analyzer);
  expectSteadyMotion("after the long play");
}

}  // namespace
}  // namespace orvalune
