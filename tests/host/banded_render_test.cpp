// Whole frames of the running library drawn in bands against the same
// frames drawn call by call: a 1080p frame is large enough to be banded
// when the fast primitives are installed, and a table that merely forwards
// to them draws every call as it comes.  Each run starts from a freshly
// forked process, so both see the same library state.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fresh_process.h"
#include "host/module_info.h"
#include "platform/millisecond_clock.h"
#include "raster/banded_drawing.h"
#include "raster/draw_primitives.h"
#include "sanitized_build.h"

namespace orvalune {
namespace {

uint32_t virtualMillis = 1;
uint32_t VirtualClock() { return virtualMillis; }

void ForwardLine(float x0, float y0, float x1, float y1, uint32_t color0, uint32_t color1) {
  FastPrimitives.drawLine(x0, y0, x1, y1, color0, color1);
}
void ForwardSprite(float cx, float cy, float size, uint32_t color, SpriteHandle sprite) {
  FastPrimitives.drawSprite(cx, cy, size, color, sprite);
}

constexpr uint32_t Padding = 0xA5C3E187u;

// Renders frames of a busy synthetic spectrum at 1920x1080 with padded rows
// and returns an FNV-1a hash of them, or 1 if the padding was touched.
uint64_t HashedFrames(const DrawPrimitives& primitives, int frames) {
  SetDrawPrimitives(primitives);
  SetMillisecondSource(&VirtualClock);
  Initialize();
  const int32_t width = 1920, height = 1080, pitch = 1920 + 9;
  std::vector<uint32_t> pixels(static_cast<size_t>(pitch) * height, Padding);
  AudioFrame frame{};
  uint64_t hash = 1469598103934665603ull;
  for (int i = 0; i < frames; ++i) {
    for (int ch = 0; ch < 2; ++ch) {
      for (int bin = 0; bin < 256; ++bin) {
        frame.spectrum[ch][bin] = static_cast<uint8_t>((bin * (ch + 5) + i * 37) % 251);
      }
    }
    Render(pixels.data(), width, height, pitch, &frame);
    for (int32_t y = 0; y < height; ++y) {
      const uint32_t* row = pixels.data() + static_cast<size_t>(y) * pitch;
      for (int32_t x = 0; x < width; ++x) hash = (hash ^ row[x]) * 1099511628211ull;
      for (int32_t x = width; x < pitch; ++x) {
        if (row[x] != Padding) return 1;
      }
    }
    virtualMillis += (i % 3 == 0) ? 16u : 17u;
  }
  return hash;
}

TEST(BandedRender, FramesEqualTheFramesDrawnCallByCall) {
  if (!FastPrimitives.drawsInBands) GTEST_SKIP() << "the scalar level draws every call at once";
  const int frames = ORVALUNE_SANITIZED ? 12 : 90;
  FrameTarget large;
  uint32_t pixel = 0;
  large.Set(&pixel, 1920, 1080, 1920 + 9);
  ASSERT_GT(BandRowsFor(large, FastPrimitives), 0) << "the frames would not be banded";

  const uint64_t banded =
      hosttest::InFreshProcess([&] { return HashedFrames(FastPrimitives, frames); });
  const uint64_t direct = hosttest::InFreshProcess([&] {
    return HashedFrames({ForwardLine, ForwardSprite}, frames);
  });
  ASSERT_NE(banded, 0u) << "the banded run failed";
  ASSERT_NE(banded, 1u) << "the padding between rows was written";
  EXPECT_EQ(banded, direct);
}

}  // namespace
}  // namespace orvalune
