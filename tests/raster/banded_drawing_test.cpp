// Frames drawn band by band against the same calls drawn one by one: more
// calls than the queue holds, the clear done band by band, frames taller
// than the bands can count, and when banding applies.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "guarded_frame.h"
#include "raster/banded_drawing.h"
#include "raster/draw_primitives.h"
#include "raster/raster_tables.h"

namespace orvalune {
namespace {

using rastertest::GuardedFrame;

struct Shape {
  int32_t width, height, pitch;
  int32_t bandRows;
  int32_t lines, sprites;  // more than the queue holds in some
};

// Deterministic calls: short wires and long ones, small glows and a few
// that cover the frame.
void DrawCalls(const Shape& s) {
  uint32_t seed = 12345u;
  const auto unit = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) * (1.0f / 16777216.0f);
  };
  for (int32_t i = 0; i < s.lines; ++i) {
    const float x = unit() * 2.2f - 1.1f, y = unit() * 2.2f - 1.1f;
    const float reach = i % 16 == 0 ? 2.0f : 0.08f;
    DrawLine(x, y, x + (unit() - 0.5f) * reach, y + (unit() - 0.5f) * reach, 0x00FFC080u,
             0x00204060u + static_cast<uint32_t>(i));
  }
  const SpriteHandle sprites[] = {GlowSprite, DiscSprite, StarSprite};
  for (int32_t i = 0; i < s.sprites; ++i) {
    const float size = i % 500 == 0 ? 2.5f : unit() * 0.2f;
    DrawSprite(unit() * 2.4f - 1.2f, unit() * 2.4f - 1.2f, size, 0x00406080u, sprites[i % 3]);
  }
}

std::vector<uint32_t> Draw(const Shape& s, bool banded) {
  GuardedFrame frame(s.width, s.height, s.pitch, 0x00C0FFEEu);  // the clear must remove it
  const DrawPrimitives previous = SetDrawPrimitives(banded ? FastPrimitives : ReferencePrimitives);
  if (banded) {
    BeginBandedDrawing(s.bandRows, true);
  } else {
    CurrentFrame.Clear();
  }
  DrawCalls(s);
  if (banded) FinishBandedDrawing();
  const DrawPrimitives after = SetDrawPrimitives(previous);
  EXPECT_TRUE(after.drawLine == (banded ? FastPrimitives : ReferencePrimitives).drawLine)
      << "the primitives in place before must come back";
  EXPECT_TRUE(frame.GuardsIntact());
  EXPECT_EQ(frame.CountNot(0x00C0FFEEu), s.width * s.height) << "every pixel cleared or lit";
  return frame.Buffer();
}

TEST(BandedDrawingTest, FramesEqualTheCallsDrawnOneByOne) {
  rastertest::EnsureRasterTables();
  const Shape shapes[] = {
      {320, 240, 320, 16, 12000, 5000},  // both queues fill and are drawn in between
      {301, 203, 307, 7, 3000, 800},     // padded rows, a last band shorter than the rest
      {37, 3000, 40, 1, 500, 200},       // more rows than bands can count: bands grow
      {200, 100, 200, 500, 400, 100},    // one band holds the whole frame
  };
  for (const Shape& s : shapes) {
    EXPECT_TRUE(Draw(s, true) == Draw(s, false))
        << s.width << " x " << s.height << " in bands of " << s.bandRows;
  }
}

// Drawing starts and ends with the frame; in between, nothing is drawn yet.
TEST(BandedDrawingTest, CallsWaitForTheEndOfTheFrame) {
  if (!FastPrimitives.drawsInBands) GTEST_SKIP() << "the scalar level draws every call at once";
  rastertest::EnsureRasterTables();
  GuardedFrame frame(64, 64, 64, 0x00000000u);
  const DrawPrimitives previous = SetDrawPrimitives(FastPrimitives);
  BeginBandedDrawing(8, false);
  DrawSprite(0.0f, 0.0f, 1.0f, 0x00FFFFFFu, DiscSprite);
  EXPECT_EQ(frame.CountNot(0), 0);
  FinishBandedDrawing();
  EXPECT_GT(frame.CountNot(0), 500);
  SetDrawPrimitives(previous);
}

TEST(BandedDrawingTest, OnlyFramesLargerThanTheCacheAreBanded) {
  FrameTarget frame;
  uint32_t pixel = 0;
  frame.Set(&pixel, 640, 480, 640);
  EXPECT_EQ(BandRowsFor(frame, FastPrimitives), 0);
  frame.Set(&pixel, 3840, 2160, 3840);
  if (!FastPrimitives.drawsInBands) {
    EXPECT_EQ(BandRowsFor(frame, FastPrimitives), 0) << "the scalar level has no plans to queue";
    return;
  }
  const int32_t rows = BandRowsFor(frame, FastPrimitives);
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, 2160 / 8) << "bands a fraction of the frame";
  EXPECT_EQ(BandRowsFor(frame, ReferencePrimitives), 0) << "the reference draws every call";
  const DrawPrimitives recorder{FastPrimitives.drawLine, FastPrimitives.drawSprite};
  EXPECT_EQ(BandRowsFor(frame, recorder), 0) << "a table of its own sees every call";
  frame.Set(&pixel, 0, 2160, 3840);
  EXPECT_EQ(BandRowsFor(frame, FastPrimitives), 0) << "nothing to draw";
}

}  // namespace
}  // namespace orvalune
