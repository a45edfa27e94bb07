/*
 * Draws sprites through each DrawPrimitives table and checks the pixels that land in a
 * canary-padded frame. Drawing takes no frame argument: constructing a GuardedFrame makes it
 * CurrentFrame, so a sprite goes to the frame constructed last. Each test therefore builds its
 * frame, draws, and only then reads pixels back. The expected values follow from the 128-texel
 * sprite being stretched over the sprite's extent, its texels scaled by the tint and added to the
 * frame.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "guarded_frame.h"
#include "raster/draw_primitives.h"
#include "raster/raster_tables.h"

namespace orvalune {
namespace {

using rastertest::GuardedFrame;
using rastertest::NamedPrimitives;

constexpr uint32_t White = 0x00FFFFFFu;

class SpriteTest : public ::testing::TestWithParam<NamedPrimitives> {
 protected:
  // Sprite textures come from the raster tables, so these must exist before the first draw; later
  // calls cost nothing.
  void SetUp() override { rastertest::EnsureRasterTables(); }
  void Sprite(float cx, float cy, float size, uint32_t color, SpriteHandle sprite) {
    GetParam().primitives->drawSprite(cx, cy, size, color, sprite);
  }
};

TEST_P(SpriteTest, FullFrameDiscMapsOneTexelPerPixel) {
  // Size 2 on a 128 x 128 frame: pixel (x, y) samples texel (x, y).
  GuardedFrame frame(128, 128, 131);
  Sprite(0.0f, 0.0f, 2.0f, White, DiscSprite);
  EXPECT_EQ(frame.At(64, 64), 0x00FEFEFEu);       // 255 x 255 / 256
  EXPECT_EQ(frame.At(64 + 33, 64), 0x00F7F7F7u);  // texel 248
  EXPECT_EQ(frame.At(0, 0), 0u);
  EXPECT_EQ(frame.At(0, 64), 0u);  // column 0 is left of the first drawn one
  EXPECT_TRUE(frame.GuardsIntact());
}

// Each channel is texel times tint byte over 256, rounded down: at the centre 255 x 0x80 / 256
// gives 0x7F and 255 x 0x40 / 256 gives 0x3F.
TEST_P(SpriteTest, TintScalesEachChannelByItsOwnByte) {
  GuardedFrame frame(128, 128);
  Sprite(0.0f, 0.0f, 2.0f, 0x00FF8040u, DiscSprite);
  EXPECT_EQ(frame.At(64, 64), 0x00FE7F3Fu);
}

TEST_P(SpriteTest, SizeThresholdAndSubPixelSprites) {
  {
    GuardedFrame frame(640, 480);
    // The float nearest 0.0001 lies just below it, so it fails the strict greater-than test on
    // size.
    Sprite(0.0f, 0.0f, 0.0001f, White, DiscSprite);
    EXPECT_EQ(frame.CountNot(0), 0);
  }
  {
    // Straddles the left and top edges of pixel (320, 240), which samples
    // it near the glow's centre.
    GuardedFrame frame(640, 480);
    Sprite(0.0f, 0.0f, 0.00011f, White, GlowSprite);
    EXPECT_EQ(frame.CountNot(0), 1);
    EXPECT_NE(frame.At(320, 240), 0u);
  }
  {
    // As narrow but between two pixel edges: no column holds it.
    GuardedFrame frame(640, 480);
    // The sprite is about 0.035 pixels wide, from 100.48 to 100.52. Its first column would be 101,
    // past its end.
    Sprite(frame.NormX(100.5), frame.NormY(100.5), 0.00011f, White, GlowSprite);
    EXPECT_EQ(frame.CountNot(0), 0);
  }
}

// The star is 64 pixels wide at two texels a pixel, so centred on the corner it begins at -32.
// Clipping must advance the texture start with the skipped columns and rows: pixel 0 then samples
// texel 64, the sprite's centre.
TEST_P(SpriteTest, CornerSpriteDrawsItsLowerRightQuarter) {
  GuardedFrame centred(128, 128);
  Sprite(0.0f, 0.0f, 1.0f, White, StarSprite);
  GuardedFrame corner(128, 128, 130);
  Sprite(-1.0f, -1.0f, 1.0f, White, StarSprite);
  EXPECT_TRUE(corner.GuardsIntact());
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const uint32_t expected = (x < 64 && y < 64) ? centred.At(64 + x, 64 + y) : 0u;
      ASSERT_EQ(corner.At(x, y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(corner.At(0, 0), centred.At(64, 64));
  // Rules out two black frames passing as equal.
  EXPECT_NE(corner.At(0, 0), 0u);
}

TEST_P(SpriteTest, DrawingTwiceDoublesUpToSaturation) {
  const float cx = 0.1f, cy = -0.2f, size = 0.7f;
  const uint32_t color = 0x00406080u;
  GuardedFrame single(160, 120);
  // Must come before the next frame is constructed, which redirects drawing.
  Sprite(cx, cy, size, color, GlowSprite);
  GuardedFrame doubled(160, 120);
  Sprite(cx, cy, size, color, GlowSprite);
  Sprite(cx, cy, size, color, GlowSprite);
  int lit = 0;
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 160; ++x) {
      const uint32_t s = single.At(x, y);
      uint32_t expected = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        // Channels saturate separately, so a full one must not carry into its neighbour.
        const uint32_t c = 2 * ((s >> shift) & 0xFFu);
        expected |= (c > 255u ? 255u : c) << shift;
      }
      ASSERT_EQ(doubled.At(x, y), expected) << x << "," << y;
      lit += s != 0;
    }
  }
  EXPECT_GT(lit, 1000);
  GuardedFrame saturated(128, 128);
  Sprite(0.0f, 0.0f, 2.0f, White, DiscSprite);
  Sprite(0.0f, 0.0f, 2.0f, White, DiscSprite);
  EXPECT_EQ(saturated.At(64, 64), White);
}

TEST_P(SpriteTest, SpritesOffTheFrameOrBrokenDrawNothing) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float cx, cy, size;
  };
  // Besides plain misses and non-finite input, 3e38 overflows the float width to infinity, and the
  // last case starts near -4.85e10 pixels, beyond 32 bits.
  const Case cases[] = {{-3.0f, 0.0f, 0.5f}, {3.0f, 0.0f, 0.5f},  {0.0f, -3.0f, 0.5f},
                        {0.0f, 3.0f, 0.5f},  {nan, 0.0f, 0.5f},   {0.0f, nan, 0.5f},
                        {0.0f, 0.0f, nan},   {inf, 0.0f, 0.5f},   {0.0f, 0.0f, inf},
                        {0.0f, 0.0f, -1.0f}, {1e30f, 0.0f, 0.5f}, {0.0f, 0.0f, 3e38f},
                        {-1e9f, 0.0f, 1e3f}};
  for (const Case& c : cases) {
    GuardedFrame frame(97, 61, 101);
    Sprite(c.cx, c.cy, c.size, White, GlowSprite);
    EXPECT_EQ(frame.CountNot(0), 0) << c.cx << "," << c.cy << " size " << c.size;
    EXPECT_TRUE(frame.GuardsIntact());
  }
}

TEST_P(SpriteTest, HugeSpriteFillsTheFrameWithoutOverflow) {
  // A disc a hundred frames across: the frame sees its solid centre,
  // every pixel lit.
  GuardedFrame frame(97, 61, 101);
  // The sprite is 9700 x 6100 pixels, so the frame spans under two texels each way, well within
  // the disc's solid part.
  Sprite(0.0f, 0.0f, 200.0f, White, DiscSprite);
  EXPECT_TRUE(frame.GuardsIntact());
  EXPECT_EQ(frame.CountNot(0x00FEFEFEu), 0);
}

TEST_P(SpriteTest, EdgeSpritesStayInsideTheFrame) {
  // Sprites hanging over every edge and corner of an odd-sized frame with
  // padding: nothing lands in the padding or the guard rows.
  GuardedFrame frame(97, 61, 101);
  const float spots[] = {-1.0f, -0.99f, 0.0f, 0.99f, 1.0f};
  for (float cx : spots) {
    for (float cy : spots) {
      Sprite(cx, cy, 0.3f, White, DiscSprite);
      // About 0.63 by 0.4 pixels, so some spots may hold no pixel at all.
      Sprite(cx, cy, 0.013f, White, DiscSprite);
    }
  }
  // So wide that its 16.16 step truncates to 0 texels per pixel.
  Sprite(0.0f, 0.0f, 2e5f, White, DiscSprite);
  // On this frame the wide sprite's horizontal step is about 0.86 / 65536 texel, which becomes 0,
  // while the vertical one becomes 1 / 65536.
  EXPECT_TRUE(frame.GuardsIntact());
  EXPECT_GT(frame.CountNot(0), 0);
}

// With no visible pixels the guard check covers the whole buffer, so a single write anywhere in it
// fails.
TEST_P(SpriteTest, EmptyFramesDrawNothing) {
  const int32_t sizes[][2] = {{0, 10}, {10, 0}, {-3, 10}, {10, -3}};
  for (const auto& s : sizes) {
    GuardedFrame frame(s[0], s[1], 12);
    Sprite(0.0f, 0.0f, 2.0f, White, DiscSprite);
    EXPECT_TRUE(frame.GuardsIntact()) << s[0] << " x " << s[1];
  }
}

INSTANTIATE_TEST_SUITE_P(BothImplementations, SpriteTest,
                         ::testing::ValuesIn(rastertest::BothImplementations),
                         rastertest::PrimitivesName);

}  // namespace
}  // namespace orvalune
