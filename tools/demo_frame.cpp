// Renders a few seconds of a synthetic spectrum through the plug-in's entry
// points on a virtual 60 fps clock and writes the last frame as a PNG.
//
//   demo_frame OUTPUT.png [WIDTH HEIGHT FRAMES]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/module_info.h"
#include "platform/millisecond_clock.h"
#include "png_file.h"

namespace {

uint32_t virtualMillis = 1;
uint32_t VirtualClock() { return virtualMillis; }

// A spectrum with a falling bass slope, a few drifting partials and a kick
// every half second, enough to move every part of the picture.
void FillSpectrum(orvalune::AudioFrame& frame, int frameIndex) {
  const double t = frameIndex / 60.0;
  const double kick = std::exp(-8.0 * std::fmod(t, 0.5));
  for (int ch = 0; ch < 2; ++ch) {
    for (int bin = 0; bin < 256; ++bin) {
      double v = 120.0 * std::exp(-bin / 40.0) * (0.6 + 0.4 * kick);
      for (int partial = 1; partial <= 4; ++partial) {
        const double centre = 30.0 * partial + 10.0 * std::sin(t * 0.7 * partial + ch);
        v += 40.0 * std::exp(-std::pow((bin - centre) / 3.0, 2.0));
      }
      frame.spectrum[ch][bin] = static_cast<uint8_t>(v > 255.0 ? 255.0 : v);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 5) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [WIDTH HEIGHT FRAMES]\n", argv[0]);
    return 2;
  }
  const int width = argc == 5 ? std::atoi(argv[2]) : 640;
  const int height = argc == 5 ? std::atoi(argv[3]) : 480;
  const int frames = argc == 5 ? std::atoi(argv[4]) : 600;
  if (width < 1 || height < 1 || width > 16384 || height > 16384 || frames < 1) {
    std::fprintf(stderr, "demo_frame: size must be 1..16384 and frames at least 1\n");
    return 2;
  }

  const orvalune::ModuleInfo* module = orvalune::QueryModuleInfo();
  orvalune::SetMillisecondSource(&VirtualClock);
  module->initialize();

  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  orvalune::AudioFrame audio{};
  double carried = 0.0;
  for (int i = 0; i < frames; ++i) {
    FillSpectrum(audio, i);
    module->render(pixels.data(), width, height, width, &audio);
    carried += 1000.0 / 60.0;
    const auto step = static_cast<uint32_t>(carried);
    carried -= step;
    virtualMillis += step;
  }

  const std::string error = orvalune::tools::WritePng(argv[1], pixels, width, height, width);
  if (!error.empty()) {
    std::fprintf(stderr, "demo_frame: %s\n", error.c_str());
    return 1;
  }
  std::printf("wrote %s (%dx%d, frame %d)\n", argv[1], width, height, frames);
  return 0;
}
