#include "media/frame_timeline.h"

#include <charconv>
#include <cmath>
#include <numeric>

namespace orvalune::player {

namespace {

using Wide = unsigned __int128;

uint64_t Saturated(Wide value) {
  return value > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(value);
}

}  // namespace

FrameRate ReducedRate(uint64_t num, uint64_t den) {
  const uint64_t divisor = std::gcd(num, den);
  return FrameRate{static_cast<uint32_t>(num / divisor), static_cast<uint32_t>(den / divisor)};
}

uint64_t MultiplyDivide(uint64_t a, uint64_t b, uint64_t c) { return Saturated(Wide{a} * b / c); }

uint64_t FrameTimeline::FramesUntil(uint64_t end) const {
  const Wide span = Wide{SampleRate} * rate.den;
  return Saturated((Wide{end} * rate.num + span - 1) / span);
}

uint64_t FrameTimeline::FrameAt(double seconds) const {
  const double frame = std::floor(seconds * rate.num / rate.den + 1e-6);
  // Also catches NaN, which no caller should pass.
  if (!(frame < static_cast<double>(FarFrame))) return FarFrame;
  return frame > 0.0 ? static_cast<uint64_t>(frame) : 0;
}

uint64_t SecondsToSamples(double seconds) {
  const double samples = std::round(seconds * SampleRate);
  if (!(samples < static_cast<double>(FarPosition))) return FarPosition;
  return samples > 0.0 ? static_cast<uint64_t>(samples) : 0;
}

std::string SecondsText(double seconds, int decimals) {
  char text[400];
  const auto written = decimals < 0 ? std::to_chars(text, text + sizeof text, seconds)
                                    : std::to_chars(text, text + sizeof text, seconds,
                                                    std::chars_format::fixed, decimals);
  return std::string(text, written.ptr);
}

DrawingPlan PlanDrawing(FrameRate rate) {
  // Compared as fractions: num / den against whole rates.
  const uint64_t num = rate.num, den = rate.den;
  if (num > uint64_t{HighestDrawnFps} * den) {
    // The fewest repeats that bring the rate to TargetDrawnFps or below.
    const uint64_t repeat = (num + uint64_t{TargetDrawnFps} * den - 1) / (TargetDrawnFps * den);
    return DrawingPlan{ReducedRate(num, den * repeat), static_cast<uint32_t>(repeat), 1};
  }
  if (num < uint64_t{LowestDrawnFps} * den) {
    // The most drawn frames per video frame that keep the rate at
    // TargetDrawnFps or below.
    const uint64_t step = uint64_t{TargetDrawnFps} * den / num;
    return DrawingPlan{ReducedRate(num * step, den), 1, static_cast<uint32_t>(step)};
  }
  return DrawingPlan{rate, 1, 1};
}

}  // namespace orvalune::player
