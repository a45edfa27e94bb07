// The host spectrum of one frame (both sides' 1,024 samples to 2 x 256
// bytes), on a second of the demo track's music.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "media/input/demo_track.h"
#include "media/spectrum/host_spectrum.h"

namespace orvalune::player {
namespace {

void BM_HostSpectrumFrame(benchmark::State& state) {
  auto spectrum = HostSpectrum::Create();
  if (!spectrum) {
    state.SkipWithError(spectrum.error().message.c_str());
    return;
  }
  const int size = spectrum->windowSize();
  const uint64_t start = 30 * SampleRate, frames = 60;
  std::vector<float> left(size + frames * 735), right(left.size());
  for (size_t i = 0; i < left.size(); ++i) DemoSample(start + i, left[i], right[i]);
  uint8_t bytes[2][SpectrumBins];
  uint64_t frame = 0;
  for (auto _ : state) {
    const size_t at = (frame++ % frames) * 735;
    spectrum->Compute(&left[at], bytes[0]);
    spectrum->Compute(&right[at], bytes[1]);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_HostSpectrumFrame);

}  // namespace
}  // namespace orvalune::player
