// The player's host spectrum of the demo track, every 60 Hz frame: the two
// channels' 256 bytes per frame on stdout, for page_spectrum_test.cjs to hold
// the page's bytes against.
#include <cstdio>
#include <vector>

#include "media/input/demo_track.h"
#include "media/spectrum/host_spectrum.h"

int main() {
  using namespace orvalune::player;
  auto spectrum = HostSpectrum::Create();
  if (!spectrum) {
    std::fprintf(stderr, "spectrum_bytes: %s\n", spectrum.error().message.c_str());
    return 1;
  }
  const int size = spectrum->windowSize();
  std::vector<float> left(size), right(size);
  uint8_t bytes[2][SpectrumBins];
  for (uint64_t end = size; end <= DemoLengthSamples(); end += SampleRate / 60) {
    for (int i = 0; i < size; ++i) DemoSample(end - size + i, left[i], right[i]);
    spectrum->Compute(left.data(), bytes[0]);
    spectrum->Compute(right.data(), bytes[1]);
    std::fwrite(bytes, 1, sizeof bytes, stdout);
  }
  return 0;
}
