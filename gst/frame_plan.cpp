#include "frame_plan.h"

#include "media/frame_timeline.h"
#include "media/input/sample_source.h"

namespace orvalune::gst {

namespace {

constexpr uint64_t NanosecondsPerSecond = 1'000'000'000;

// value x multiplier / divisor, rounded down, without overflow on the way
// for every rate the element accepts.
uint64_t Scale(uint64_t value, unsigned __int128 multiplier, unsigned __int128 divisor) {
  return static_cast<uint64_t>(value * multiplier / divisor);
}

template <typename T>
unsigned __int128 Wide(T value) {
  return static_cast<unsigned __int128>(value);
}

}  // namespace

FramePlan PlanFrames(int64_t rateNum, int64_t rateDen) {
  const player::FrameRate rate =
      player::ReducedRate(static_cast<uint64_t>(rateNum), static_cast<uint64_t>(rateDen));
  const player::DrawingPlan drawing = player::PlanDrawing(rate);
  FramePlan plan;
  plan.rateNum = rate.num;
  plan.rateDen = rate.den;
  plan.drawEvery = static_cast<int>(drawing.repeat);
  plan.stepsPerFrame = static_cast<int>(drawing.step);
  return plan;
}

// The time and the sample position of steps, frames being steps of a plan
// with one step each.
uint64_t FramePlan::FrameNanoseconds(uint64_t frame) const {
  return Scale(frame, Wide(NanosecondsPerSecond) * Wide(rateDen), Wide(rateNum));
}

uint64_t FramePlan::FramePosition(uint64_t frame) const {
  return Scale(frame, Wide(player::SampleRate) * Wide(rateDen), Wide(rateNum));
}

uint64_t FramePlan::StepNanoseconds(uint64_t step) const {
  return Scale(step, Wide(NanosecondsPerSecond) * Wide(rateDen) * Wide(drawEvery),
               Wide(rateNum) * Wide(stepsPerFrame));
}

uint64_t FramePlan::StepPosition(uint64_t step) const {
  return Scale(step, Wide(player::SampleRate) * Wide(rateDen) * Wide(drawEvery),
               Wide(rateNum) * Wide(stepsPerFrame));
}

}  // namespace orvalune::gst
