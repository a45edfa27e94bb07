// One frame of audio analysis as Render runs it at 60 frames per second:
// Analyze once, then four ticks.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "audio/spectrum_analyzer.h"

namespace orvalune {
namespace {

// A handful of different spectra, so the peaks keep rising and falling.
struct Programme {
  uint8_t frames[8][2][SpectrumBins];

  Programme() {
    uint32_t state = 7;
    for (auto& frame : frames) {
      for (auto& channel : frame) {
        for (int i = 0; i < SpectrumBins; ++i) {
          state = state * 1664525u + 1013904223u;
          const uint32_t fall = 255u - static_cast<uint32_t>(i) * 200u / SpectrumBins;
          channel[i] = static_cast<uint8_t>((state >> 24) % (fall + 1));
        }
      }
    }
  }
};

void BM_AnalyzeAndFourTicks(benchmark::State& state) {
  static const Programme programme;
  static SpectrumAnalyzer analyzer;
  int frame = 0;
  for (auto _ : state) {
    analyzer.Analyze(&programme.frames[frame][0][0]);
    for (int t = 0; t < 4; ++t) analyzer.Tick();
    benchmark::DoNotOptimize(analyzer.level);
    frame = (frame + 1) % 8;
  }
}
BENCHMARK(BM_AnalyzeAndFourTicks);

// Long silence lets the held peaks decay into the smallest floats.
void BM_AnalyzeAndFourTicksAfterSilence(benchmark::State& state) {
  static const uint8_t silence[2][SpectrumBins] = {};
  static SpectrumAnalyzer analyzer;
  static const Programme programme;
  analyzer.Analyze(&programme.frames[0][0][0]);
  for (int t = 0; t < 20000; ++t) analyzer.Tick();
  for (auto _ : state) {
    analyzer.Analyze(&silence[0][0]);
    for (int t = 0; t < 4; ++t) analyzer.Tick();
    benchmark::DoNotOptimize(analyzer.level);
  }
}
BENCHMARK(BM_AnalyzeAndFourTicksAfterSilence);

}  // namespace
}  // namespace orvalune
