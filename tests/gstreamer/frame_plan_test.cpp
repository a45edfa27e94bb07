#include "frame_plan.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace orvalune::gst {
namespace {

// The millisecond reading of a step, as the element hands it to the clock.
uint64_t Milliseconds(const FramePlan& plan, uint64_t step) {
  return plan.StepNanoseconds(step) / 1'000'000;
}

struct RateCase {
  int64_t num, den;
  int drawEvery, stepsPerFrame;
};

// Every rate the element accepts is stepped as the player draws it, so
// that the clock sees 8 to 999 ms between any two steps, which it turns
// into ticks, and every frame shows a step at the frame's own time and
// audio position.
TEST(FramePlan, EveryRateIsSteppedAtAPaceTheClockAnimates) {
  const RateCase cases[] = {
      {60, 1, 1, 1}, {25, 1, 1, 1},  {30000, 1001, 1, 1}, {24, 1, 1, 1},       {90, 1, 1, 1},
      {91, 1, 2, 1}, {144, 1, 3, 1}, {240, 1, 4, 1},      {1000, 1, 17, 1},    {23, 1, 1, 2},
      {5, 1, 1, 12}, {7, 3, 1, 25},  {1, 1, 1, 60},       {1000, 1001, 1, 60}, {1, 10, 1, 600},
  };
  for (const RateCase& rate : cases) {
    SCOPED_TRACE(std::to_string(rate.num) + "/" + std::to_string(rate.den) + " fps");
    const FramePlan plan = PlanFrames(rate.num, rate.den);
    EXPECT_EQ(plan.drawEvery, rate.drawEvery);
    EXPECT_EQ(plan.stepsPerFrame, rate.stepsPerFrame);
    // A minute of steps.
    const uint64_t frames = static_cast<uint64_t>(60 * rate.num / rate.den) + 1;
    const uint64_t steps = plan.StepOfFrame(frames);
    for (uint64_t step = 1; step <= steps; ++step) {
      const uint64_t apart = Milliseconds(plan, step) - Milliseconds(plan, step - 1);
      ASSERT_GE(apart, 8u) << "step " << step;
      ASSERT_LE(apart, 999u) << "step " << step;
    }
    for (uint64_t frame = 0; frame <= frames; ++frame) {
      if (!plan.Draws(frame)) continue;
      const uint64_t step = plan.StepOfFrame(frame);
      ASSERT_EQ(plan.StepNanoseconds(step), plan.FrameNanoseconds(frame)) << "frame " << frame;
      ASSERT_EQ(plan.StepPosition(step), plan.FramePosition(frame)) << "frame " << frame;
    }
  }
}

// Rates drawn frame for frame place frame n where the player's render does:
// n x 1000 / fps ms on its clock, n x 44100 / fps samples into the audio.
TEST(FramePlan, WholeRatesMatchThePlayersFrameTimes) {
  for (int fps : {24, 25, 30, 50, 60, 90}) {
    const FramePlan plan = PlanFrames(fps, 1);
    for (uint64_t frame = 0; frame < 100000; frame += 7) {
      ASSERT_EQ(Milliseconds(plan, plan.StepOfFrame(frame)), frame * 1000 / fps);
      ASSERT_EQ(plan.FramePosition(frame), frame * 44100 / fps);
    }
  }
}

}  // namespace
}  // namespace orvalune::gst
