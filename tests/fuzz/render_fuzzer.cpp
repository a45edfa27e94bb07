// Render with whatever a host could pass: frame sizes (zero and negative
// too), pitches, spectrum bytes and clock steps, over many frames.  The frame
// sits between guard rows and carries padding beyond its width; any write
// outside the visible pixels aborts.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "host/module_info.h"
#include "platform/millisecond_clock.h"

namespace {

uint32_t millis = 1;
uint32_t FuzzClock() { return millis; }

constexpr uint32_t Guard = 0x5AA5C33Cu;
constexpr int GuardRows = 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvalune;
  static bool initialised = false;
  if (!initialised) {
    SetMillisecondSource(&FuzzClock);
    Initialize();
    initialised = true;
  }
  fuzz::FuzzInput input(data, size);
  const int32_t width = input.Range(-2, 300);
  const int32_t height = input.Range(-2, 200);
  const int32_t pitch = (width > 0 ? width : 0) + input.Range(0, 17);
  const int32_t rows = height > 0 ? height : 0;
  const size_t frameWords = static_cast<size_t>(pitch) * static_cast<size_t>(rows);
  const size_t guardWords = static_cast<size_t>(pitch > 0 ? pitch : 1) * GuardRows;
  std::vector<uint32_t> buffer(frameWords + 2 * guardWords, Guard);
  uint32_t* pixels = buffer.data() + guardWords;

  AudioFrame audio{};
  for (int frame = 0; frame < 48 && !input.Empty(); ++frame) {
    const uint8_t mode = input.Take<uint8_t>();
    for (int ch = 0; ch < 2; ++ch) {
      for (int bin = 0; bin < 256; ++bin) {
        // Mostly keep the previous spectrum so that levels can build up.
        if (mode & 1u) audio.spectrum[ch][bin] = input.Take<uint8_t>();
      }
    }
    if (mode & 2u) {
      for (auto& row : audio.spectrum) {
        for (auto& b : row) b = static_cast<uint8_t>(b ^ 0xFFu);
      }
    }
    millis += static_cast<uint32_t>(input.Range(0, 1300));
    if (Render(pixels, width, height, pitch, &audio) != 1) std::abort();
    for (size_t i = 0; i < buffer.size(); ++i) {
      const bool inFrame = i >= guardWords && i < guardWords + frameWords;
      const bool visible =
          inFrame && static_cast<int32_t>((i - guardWords) % static_cast<size_t>(pitch)) < width;
      if (!visible && buffer[i] != Guard) std::abort();
    }
  }
  return 0;
}
