// The worst frames Render can be asked for, through the whole frame:
//  - a frame after a long stall: the clock jumps 999 ms per frame, the most
//    it can count, for a target of 249 ticks; ticks climb one per frame and
//    rest one short of a rising target, so every frame runs 248 ticks of
//    every component, the most any frame can run;
//  - a frame in a given wire pattern with every overlay on, at the steady
//    3 ticks of a 60 fps host;
//  - both at once: the heaviest pattern, every overlay and 248 ticks.
// The pattern and the overlays' machines are set through their records
// before every frame, so the choices the music would make never take over.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "host/components.h"
#include "host/module_info.h"
#include "patterns/wire_patterns.h"
#include "platform/millisecond_clock.h"

namespace orvalune {
namespace {

uint32_t virtualMillis = 1;
uint32_t VirtualClock() { return virtualMillis; }

// A falling bass slope, drifting partials and a kick every half second, so
// the analyser, the roll and the drive all have something to follow.
void FillSpectrum(AudioFrame& frame, int64_t index) {
  const double t = static_cast<double>(index) / 60.0;
  const double kick = std::exp(-8.0 * std::fmod(t, 0.5));
  for (int ch = 0; ch < 2; ++ch) {
    for (int bin = 0; bin < SpectrumBins; ++bin) {
      double v = 140.0 * std::exp(-bin / 60.0) * (0.6 + 0.4 * kick) + 20.0;
      for (int partial = 1; partial <= 4; ++partial) {
        const double centre = 30.0 * partial + 10.0 * std::sin(t * 0.7 * partial + ch);
        v += 60.0 * std::exp(-std::pow((bin - centre) / 3.0, 2.0));
      }
      frame.spectrum[ch][bin] = static_cast<uint8_t>(v > 255.0 ? 255.0 : v);
    }
  }
}

// The library's state is static: one flight, started on first use, is
// carried on by every benchmark here.
struct Flight {
  Flight() {
    SetMillisecondSource(&VirtualClock);
    Initialize();
  }

  // Renders one frame after a clock step of stepMs.
  void Frame(std::vector<uint32_t>& pixels, int width, int height, uint32_t stepMs) {
    FillSpectrum(audio, index++);
    virtualMillis += stepMs;
    Render(pixels.data(), width, height, width, &audio);
  }

  // Brings ticks to the count a clock of stepMs per frame settles at: they
  // move by one per frame and rest one short of a rising target.
  void SettleTicks(std::vector<uint32_t>& pixels, int width, int height, uint32_t stepMs) {
    int unchanged = 0;
    for (int i = 0; i < 600 && unchanged < 3; ++i) {
      const int32_t before = Driver.clock.ticks;
      Frame(pixels, width, height, stepMs);
      unchanged = Driver.clock.ticks == before ? unchanged + 1 : 0;
    }
  }

  AudioFrame audio{};
  int64_t index = 0;
};

Flight& TheFlight() {
  static Flight flight;
  SetMillisecondSource(&VirtualClock);
  return flight;
}

void ShowPattern(const WirePattern* pattern) {
  Patterns.fromPattern = pattern;
  Patterns.toPattern = pattern;
  Patterns.patternClock = 0.0f;
}

// 16, 17, 17 ms: a 60 fps host.
constexpr uint32_t SteadySteps[3] = {16, 17, 17};
constexpr uint32_t StallStep = 999;

void BM_FrameAfterLongStall(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  Flight& flight = TheFlight();
  flight.SettleTicks(pixels, width, height, StallStep);
  for (auto _ : state) {
    flight.Frame(pixels, width, height, StallStep);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["ticks"] = Driver.clock.ticks;
}
BENCHMARK(BM_FrameAfterLongStall)
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond);

void BM_FrameInPattern(benchmark::State& state) {
  const WirePattern* pattern = WirePatterns[state.range(2)];
  state.SetLabel(pattern->name);
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  Flight& flight = TheFlight();
  // A 60 fps host's 3 ticks, where a rising count rests; one coming down
  // from a stall would rest at 5.
  Driver.clock.ticks = 3;
  int step = 0;
  for (auto _ : state) {
    ShowPattern(pattern);
    flight.Frame(pixels, width, height, SteadySteps[step]);
    step = (step + 1) % 3;
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["ticks"] = Driver.clock.ticks;
}
BENCHMARK(BM_FrameInPattern)
    ->ArgsProduct({{1920}, {1080}, benchmark::CreateDenseRange(0, WirePatternCount - 1, 1)})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvalune
