/*
 * Checks how AdvanceClock turns millisecond readings into ticks, and how far the animation phases
 * move per tick. The clock tests feed readings in order to one FrameClock, which carries state
 * between calls: the step since the previous reading, modulo 1000 and divided by four, gives
 * tickTarget, and ticks follows it by at most one per frame. The phase tests pass tick counts
 * directly and need no clock.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/frame_clock.h"
#include "host/frame_phases.h"

namespace orvalune {
namespace {

// Runs the clock over a sequence of millisecond readings and returns ticks
// after each frame.
std::vector<int32_t> TicksFor(const std::vector<uint32_t>& readings) {
  FrameClock clock;
  std::vector<int32_t> ticks;
  for (uint32_t reading : readings) {
    AdvanceClock(clock, reading);
    ticks.push_back(clock.ticks);
  }
  return ticks;
}

// steps is used in a cycle and must not be empty, since its size is the divisor.
std::vector<uint32_t> ReadingsWithSteps(uint32_t start, const std::vector<uint32_t>& steps,
                                        int frames) {
  std::vector<uint32_t> readings{start};
  for (int i = 1; i < frames; ++i) {
    readings.push_back(readings.back() + steps[(i - 1) % steps.size()]);
  }
  return readings;
}

// ticks moves only while it is more than one away from the target: 16 ms gives a target of 4, so
// ticks climbs to 3 and rests there.
TEST(FrameClock, SteadyFramesSettleOneShortOfTheTarget) {
  struct Case {
    uint32_t step;
    int32_t settled;
  };
  for (const Case c : {Case{16, 3}, Case{17, 3}, Case{33, 7}, Case{8, 1}}) {
    const auto ticks = TicksFor(ReadingsWithSteps(5, {c.step}, 40));
    EXPECT_EQ(ticks.front(), 0) << c.step << " ms: the first frame has no earlier reading";
    EXPECT_EQ(ticks.back(), c.settled) << c.step << " ms";
  }
  EXPECT_EQ(TicksFor(ReadingsWithSteps(5, {16}, 6)), (std::vector<int32_t>{0, 1, 2, 3, 3, 3}));
}

// The targets alternate between 3 and 4: at ticks 2 a target of 3 changes nothing, and the next
// target of 4 lifts it to 3.
TEST(FrameClock, AlternatingFifteenAndSeventeenMilliseconds) {
  EXPECT_EQ(TicksFor(ReadingsWithSteps(100, {15, 17}, 8)),
            (std::vector<int32_t>{0, 1, 2, 2, 3, 3, 3, 3}));
}

TEST(FrameClock, LongStallCountsModuloOneSecondAndMovesOneTick) {
  FrameClock clock;
  AdvanceClock(clock, 100);
  AdvanceClock(clock, 100 + 1250);
  EXPECT_EQ(clock.tickTarget, 62);
  EXPECT_EQ(clock.ticks, 1);
}

TEST(FrameClock, CounterWrapGivesOneIrregularFrame) {
  // 2^32 is not a multiple of 1000, so across the wrap the remainder jumps.
  const uint32_t start = 0xFFFFFFFFu - 16u * 10u;
  FrameClock clock;
  std::vector<int32_t> targets;
  for (uint32_t i = 0; i < 30; ++i) {
    AdvanceClock(clock, start + 16u * i);
    targets.push_back(clock.tickTarget);
  }
  // Index 0 has no earlier reading and is left out. At the wrap the remainder goes from 295 to 15,
  // which counts as 720 ms and gives a target of 180.
  int irregular = 0;
  for (size_t i = 1; i < targets.size(); ++i) irregular += targets[i] != 4;
  EXPECT_EQ(irregular, 1);
  // The one long difference lifts ticks by one, which is still within one of
  // the steady target, so it stays there.
  EXPECT_EQ(clock.ticks, 4);
}

TEST(FrameClock, ReadingOfExactlyZeroCountsAsNoReading) {
  FrameClock clock;
  for (uint32_t r = 40; r < 1000; r += 16) AdvanceClock(clock, r);
  ASSERT_EQ(clock.ticks, 3);
  AdvanceClock(clock, 2000);  // remainder 0: the next frame sees no earlier reading
  AdvanceClock(clock, 2016);
  EXPECT_EQ(clock.tickTarget, 0);
  EXPECT_EQ(clock.ticks, 2);
  AdvanceClock(clock, 2032);
  AdvanceClock(clock, 2048);
  EXPECT_EQ(clock.ticks, 3);
}

TEST(FrameClock, TicksNeverExceedTheLargestTarget) {
  FrameClock clock;
  uint32_t now = 1;
  for (int i = 0; i < 600; ++i) {
    // A step of 999 ms gives a target of 249, the largest a remainder below 1000 allows, and ticks
    // rests one below it.
    now += 999;
    AdvanceClock(clock, now);
    ASSERT_LE(clock.ticks, 249);
  }
  EXPECT_EQ(clock.ticks, 248);
}

TEST(FramePhases, FirstFrameWrapsTheMainPhaseAndLeavesTheOthers) {
  FramePhases phases;
  AdvanceMainPhase(phases, 0);
  AdvanceTravelPhase(phases, 1.0f, 0);
  AdvanceShapePhase(phases, 0.5f, 0.0f, 0);
  EXPECT_EQ(phases.mainPhase, 0.0f);
  EXPECT_EQ(phases.travelPhase, 0.0f);
  EXPECT_EQ(phases.shapePhase, 0.0f);
}

TEST(FramePhases, RatesPerTick) {
  FramePhases phases;
  phases.mainPhase = 0.5f;
  AdvanceMainPhase(phases, 4);
  EXPECT_FLOAT_EQ(phases.mainPhase, 0.50016f);

  AdvanceTravelPhase(phases, 1.5f, 3);  // 0.0024 x drive per tick
  EXPECT_FLOAT_EQ(phases.travelPhase, 3 * 0.0024f * 1.5f);

  AdvanceShapePhase(phases, 0.3f, 0.0f, 2);
  const float free = phases.shapePhase;
  EXPECT_FLOAT_EQ(free, (3 * 0.3f + 0.1f) * 2 * 0.00018f);
  // Starting again from 0 makes the phase equal to this one step, so it can be compared with free.
  phases.shapePhase = 0.0f;
  AdvanceShapePhase(phases, 0.3f, -0.2f, 2);  // a running roll slows it to a third
  EXPECT_FLOAT_EQ(phases.shapePhase, free / 3.0f);
}

TEST(FramePhases, TravelPhaseWrapsIntoTheUnitRange) {
  FramePhases phases;
  phases.travelPhase = 0.999f;
  // 0.999 + 4 x 0.0024 x 2 is 1.0182, which wraps to 0.0182.
  AdvanceTravelPhase(phases, 2.0f, 4);
  EXPECT_GE(phases.travelPhase, 0.0f);
  EXPECT_LT(phases.travelPhase, 0.02f);
}

}  // namespace
}  // namespace orvalune
