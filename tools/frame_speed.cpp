// How fast the library draws: frames of a fixed run (the frozen runs'
// "tones" spectrum on a 60 Hz virtual clock) at each size given, timed one
// by one.  The same program builds natively and to WebAssembly (run it with
// node), so that the two can be compared on one machine.
//   frame_speed [FRAMES] WIDTHxHEIGHT...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/module_info.h"
#include "platform/millisecond_clock.h"
#include "windows/reference_run.h"

namespace {
uint32_t virtualMillis = 1;
uint32_t ReadVirtualClock() { return virtualMillis; }
}  // namespace

int main(int argc, char** argv) {
  int frames = 600;
  int first = 1;
  if (argc > 1 && std::strchr(argv[1], 'x') == nullptr) frames = std::atoi(argv[first++]);
  if (frames < 1 || first >= argc) {
    std::fprintf(stderr, "usage: frame_speed [FRAMES] WIDTHxHEIGHT...\n");
    return 2;
  }
  orvalune::SetMillisecondSource(&ReadVirtualClock);
  const OrvaluneModuleInfo& module = *orvalune::QueryModuleInfo();
  module.initialize();
  OrvaluneAudioFrame audio{};
  for (int a = first; a < argc; ++a) {
    int width = 0, height = 0;
    if (std::sscanf(argv[a], "%dx%d", &width, &height) != 2 || width < 1 || height < 1) {
      std::fprintf(stderr, "frame_speed: %s is not WIDTHxHEIGHT\n", argv[a]);
      return 2;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    std::vector<double> millis;
    for (int frame = 0; frame < frames; ++frame) {
      reference_run::FillFrozenSpectrum(audio, reference_run::Spectrum::Tones, frame);
      const auto start = std::chrono::steady_clock::now();
      module.render(pixels.data(), width, height, width, &audio);
      millis.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
      virtualMillis += reference_run::FrameStep(reference_run::Clock::Steady60, frame);
    }
    std::sort(millis.begin(), millis.end());
    double total = 0;
    for (const double m : millis) total += m;
    std::printf("%dx%d: %.2f ms a frame on average (%.0f fps), median %.2f, 99th percentile %.2f\n",
                width, height, total / frames, 1000.0 * frames / total, millis[millis.size() / 2],
                millis[millis.size() * 99 / 100]);
  }
  return 0;
}
