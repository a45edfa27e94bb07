#include "frame_plan.h"

#include "sample_source.h"

namespace orvalune::gst {

namespace {

constexpr uint64_t NanosecondsPerSecond = 1'000'000'000;

// value x multiplier / divisor, rounded down, without overflow on the way
// for every rate the element accepts.
uint64_t Scale(uint64_t value, unsigned __int128 multiplier, unsigned __int128 divisor) {
  return static_cast<uint64_t>(value * multiplier / divisor);
}

// The closest frames the clock animates: 8 ms apart.
constexpr int64_t ShortestStepMs = 8;
// Frames at least this far apart get hidden steps in between.
constexpr int64_t HiddenStepsFromMs = 250;
// The pace of the hidden steps.
constexpr int64_t HiddenStepsPerSecond = 60;

template <typename T>
unsigned __int128 Wide(T value) {
  return static_cast<unsigned __int128>(value);
}

}  // namespace

FramePlan PlanFrames(int64_t rateNum, int64_t rateDen) {
  FramePlan plan;
  plan.rateNum = rateNum;
  plan.rateDen = rateDen;
  // A frame lasts 1000 x den / num ms.
  const auto num = static_cast<unsigned __int128>(rateNum);
  const auto den = static_cast<unsigned __int128>(rateDen);
  if (1000 * den < ShortestStepMs * num) {
    // The fewest frames that span 8 ms.
    plan.drawEvery = static_cast<int>((ShortestStepMs * num + 1000 * den - 1) / (1000 * den));
  } else if (1000 * den >= HiddenStepsFromMs * num) {
    plan.stepsPerFrame = static_cast<int>((HiddenStepsPerSecond * den + num - 1) / num);
  }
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
