// The page's way into the visualiser: a few C functions the page's script
// calls on the module.  The page owns time and sound; it writes the two
// spectrum channels into the record OrvalunePageSpectrum points at, then asks
// for a frame at a millisecond count of its own clock, and gets RGBA bytes
// it can put on a canvas as they are.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "host/module_info.h"
#include "live/render_pace.h"
#include "media/input/demo_track.h"
#include "media/spectrum/host_spectrum.h"
#include "platform/millisecond_clock.h"

namespace {

uint32_t pageMillis = 0;
uint32_t PageClock() { return pageMillis; }

OrvaluneAudioFrame audio{};
std::vector<uint32_t> pixels;  // 0x00RRGGBB, as the library draws them
std::vector<float> demoSamples;
std::vector<float> windowSamples;  // the spectrum's window, left then right
orvalune::player::HostSpectrum* spectrum = nullptr;
orvalune::player::RenderPace pace;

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

// Where the page puts the samples the next frame's spectrum reads: the
// window's length of the left channel, oldest first, then as many of the
// right, ending at the frame's time (silence before the track's start).
// Null if the host spectrum cannot start.
EMSCRIPTEN_KEEPALIVE float* OrvalunePageSpectrumWindow() {
  if (spectrum == nullptr) {
    auto created = orvalune::player::HostSpectrum::Create();
    if (!created) return nullptr;
    static orvalune::player::HostSpectrum made = std::move(*created);
    spectrum = &made;
    windowSamples.assign(2 * static_cast<size_t>(spectrum->windowSize()), 0.0f);
  }
  return windowSamples.data();
}

// The samples' length per channel (OrvalunePageSpectrumWindow first).
EMSCRIPTEN_KEEPALIVE int32_t OrvalunePageSpectrumWindowSize() {
  return spectrum != nullptr ? spectrum->windowSize() : 0;
}

// The next frame's spectrum from the window's samples, by the player's rule.
EMSCRIPTEN_KEEPALIVE void OrvalunePageSpectrumFromWindow() {
  if (spectrum == nullptr) return;
  const size_t size = static_cast<size_t>(spectrum->windowSize());
  spectrum->Compute(windowSamples.data(), audio.spectrum[0]);
  spectrum->Compute(windowSamples.data() + size, audio.spectrum[1]);
}

// Whether a new frame is due at millis on the page's clock, by the live
// window's pace (displays faster than about 83 Hz get one every other
// refresh or so); if so it counts as drawn.
EMSCRIPTEN_KEEPALIVE int32_t OrvalunePageFrameDue(uint32_t millis) {
  return pace.Due(millis) ? 1 : 0;
}

// Draws the frame of width x height at the page's clock reading millis into
// the library's own pixels (0x00RRGGBB); 0 for a size out of range.
// OrvalunePageRender does this and OrvalunePageToRgba; the speed page times
// the two apart.
EMSCRIPTEN_KEEPALIVE int32_t OrvalunePageDraw(int32_t width, int32_t height, uint32_t millis) {
  if (width < 1 || height < 1 || width > MaxSide || height > MaxSide) return 0;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (pixels.size() != count) pixels.assign(count, 0);
  pageMillis = millis;
  audio.timeMs = millis;
  orvalune::QueryModuleInfo()->render(pixels.data(), width, height, width, &audio);
  return 1;
}

// The drawn pixels as RGBA bytes (opaque), converted in place: once after
// each OrvalunePageDraw.
EMSCRIPTEN_KEEPALIVE uint8_t* OrvalunePageToRgba() {
  // 0x00RRGGBB to the bytes R, G, B, 255 in memory.
  for (uint32_t& p : pixels) {
    p = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
  }
  return reinterpret_cast<uint8_t*>(pixels.data());
}

// Draws the frame of width x height at the page's clock reading millis and
// returns its pixels as width x height RGBA bytes (opaque), or null for a
// size out of range.  The bytes stay valid until the next call.
EMSCRIPTEN_KEEPALIVE uint8_t* OrvalunePageRender(int32_t width, int32_t height, uint32_t millis) {
  return OrvalunePageDraw(width, height, millis) ? OrvalunePageToRgba() : nullptr;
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
