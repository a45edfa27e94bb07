// The page's way into the visualiser: a few C functions the page's script
// calls on the module.  The page owns time and sound; it writes the two
// spectrum channels into the record OrvalunePageSpectrum points at, then asks
// for a frame at a millisecond count of its own clock, and gets RGBA bytes
// it can put on a canvas as they are.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <vector>

#include "demo_track.h"
#include "host/module_info.h"
#include "platform/millisecond_clock.h"

namespace {

uint32_t pageMillis = 0;
uint32_t PageClock() { return pageMillis; }

OrvaluneAudioFrame audio{};
std::vector<uint32_t> pixels;  // 0x00RRGGBB, as the library draws them
std::vector<float> demoSamples;

// The largest canvas the page may ask for: 8K in either direction.
constexpr int32_t MaxSide = 8192;

}  // namespace

extern "C" {

// Starts the visualiser on the page's clock.  Call once, before any frame.
EMSCRIPTEN_KEEPALIVE void OrvalunePageStart(uint32_t millis) {
  pageMillis = millis;
  orvalune::SetMillisecondSource(&PageClock);
  orvalune::QueryModuleInfo()->initialize();
}

// The 2 x 256 spectrum bytes of the next frame, channel 0 first.
EMSCRIPTEN_KEEPALIVE uint8_t* OrvalunePageSpectrum() { return &audio.spectrum[0][0]; }

// Draws the frame of width x height at the page's clock reading millis and
// returns its pixels as width x height RGBA bytes (opaque), or null for a
// size out of range.  The bytes stay valid until the next call.
EMSCRIPTEN_KEEPALIVE uint8_t* OrvalunePageRender(int32_t width, int32_t height, uint32_t millis) {
  if (width < 1 || height < 1 || width > MaxSide || height > MaxSide) return nullptr;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (pixels.size() != count) pixels.assign(count, 0);
  pageMillis = millis;
  audio.timeMs = millis;
  orvalune::QueryModuleInfo()->render(pixels.data(), width, height, width, &audio);
  // 0x00RRGGBB to the bytes R, G, B, 255 in memory, in place.
  for (uint32_t& p : pixels) {
    p = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
  }
  return reinterpret_cast<uint8_t*>(pixels.data());
}

// The built-in demo track's length in samples per channel, at 44100 Hz.
EMSCRIPTEN_KEEPALIVE double OrvalunePageDemoLength() {
  return static_cast<double>(orvalune::player::DemoLengthSamples());
}

// count samples of the demo track from position: count left, then count
// right.  The buffer stays valid until the next call.
EMSCRIPTEN_KEEPALIVE float* OrvalunePageDemo(double position, int32_t count) {
  if (count < 0) return nullptr;
  demoSamples.resize(2 * static_cast<size_t>(count));
  const auto from = static_cast<uint64_t>(position);
  for (int32_t i = 0; i < count; ++i) {
    orvalune::player::DemoSample(from + static_cast<uint64_t>(i), demoSamples[i],
                                 demoSamples[count + i]);
  }
  return demoSamples.data();
}

}  // extern "C"
