// The lookup tables, the sprite textures and the frame target.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "guarded_frame.h"
#include "raster/color.h"
#include "raster/frame_target.h"
#include "raster/raster_tables.h"

namespace orvalune {
namespace {

uint32_t Texel(const uint32_t* sprite, int offsetX, int offsetY) {
  return sprite[(offsetY + 64) * SpriteSize + (offsetX + 64)];
}

TEST(RasterTables, CoverageAndScaleEntries) {
  rastertest::EnsureRasterTables();
  const int telling[][2] = {{0, 0},    {1, 16},    {2, 22},    {3, 27},    {4, 32},
                            {64, 128}, {128, 181}, {192, 221}, {255, 255}, {256, 256}};
  for (const auto& t : telling) EXPECT_EQ(CoverageTable[t[0]].lane[0], t[1]) << t[0];
  for (int k = 0; k < TableEntries; ++k) {
    for (int lane = 1; lane < 4; ++lane) {
      ASSERT_EQ(CoverageTable[k].lane[lane], CoverageTable[k].lane[0]) << k;
      ASSERT_EQ(ScaleTable[k].lane[lane], k) << k;
    }
    ASSERT_EQ(ScaleTable[k].lane[0], k);
    if (k > 0) {
      ASSERT_GE(CoverageTable[k].lane[0], CoverageTable[k - 1].lane[0]) << k;
    }
  }
}

TEST(RasterTables, ScalingAPackedColor) {
  rastertest::EnsureRasterTables();
  EXPECT_EQ(ScalePackedColor(0x00FFFFFFu, 256), 0x00FFFFFFu);
  EXPECT_EQ(ScalePackedColor(0x00FFFFFFu, 255), 0x00FEFEFEu);
  EXPECT_EQ(ScalePackedColor(0x00FF8001u, 128), 0x007F4000u);
  EXPECT_EQ(ScalePackedColor(0xAB123456u, 256), 0x00123456u);  // no top byte
  EXPECT_EQ(ScalePackedColor(0x00FFFFFFu, 300), 0x00FFFFFFu);  // limited to 256
  EXPECT_EQ(ScalePackedColor(0x00FFFFFFu, -4), 0u);
  // Three bytes at once against the table byte by byte, over every level
  // the table has and beyond it on both sides.
  for (uint32_t color : {0x00FFFFFFu, 0x0000FF00u, 0x00FF00FFu, 0x00123456u, 0xFF80FF01u}) {
    for (int32_t level = -3; level <= 260; ++level) {
      const uint32_t factor = ScaleTable[level < 0 ? 0 : level > 256 ? 256 : level].lane[0];
      uint32_t expected = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        expected |= ((((color >> shift) & 0xFFu) * factor) >> 8) << shift;
      }
      ASSERT_EQ(ScalePackedColor(color, level), expected)
          << std::hex << color << std::dec << " at " << level;
    }
  }
}

TEST(RasterTables, SpriteCentresBordersAndTheDiscEdge) {
  rastertest::EnsureRasterTables();
  struct Case {
    const uint32_t* sprite;
    uint32_t centre;
  };
  const Case sprites[] = {{GlowSprite, 253}, {DiscSprite, 255}, {StarSprite, 254}};
  for (const Case& c : sprites) {
    EXPECT_EQ(Texel(c.sprite, 0, 0), c.centre * 0x01010101u);
    // The border at offset -64 is dark all round, so texture wrap is never
    // seen.
    for (int i = -64; i < 64; ++i) {
      ASSERT_EQ(Texel(c.sprite, i, -64), 0u) << c.centre << " " << i;
      ASSERT_EQ(Texel(c.sprite, -64, i), 0u) << c.centre << " " << i;
    }
    for (int i = 0; i < SpriteTexels; ++i) {
      ASSERT_EQ(c.sprite[i], (c.sprite[i] & 0xFFu) * 0x01010101u) << i;
    }
  }
  const int discRow[][2] = {{0, 255}, {32, 255}, {33, 248}, {63, 8}, {-32, 255}, {-33, 248}};
  for (const auto& d : discRow) EXPECT_EQ(Texel(DiscSprite, d[0], 0), d[1] * 0x01010101u) << d[0];
  // The glow has faded out before the rim.
  EXPECT_EQ(Texel(GlowSprite, 62, 0), 0u);
  EXPECT_GT(Texel(GlowSprite, 40, 0) & 0xFFu, 0u);
}

TEST(FrameTargetTest, SetPublishesTheRasterValues) {
  std::vector<uint32_t> pixels(8);
  FrameTarget frame;
  frame.Set(pixels.data(), 640, 480, 700);
  EXPECT_EQ(frame.halfWidth, 320.0f);
  EXPECT_EQ(frame.halfHeight, 240.0f);
  EXPECT_EQ(frame.maxX, 639.0f);
  EXPECT_EQ(frame.maxY, 479.0f);
  EXPECT_EQ(frame.pitch, 700);
  frame.Set(pixels.data(), 1, 1, 1);
  EXPECT_EQ(frame.halfWidth, 0.5f);
  EXPECT_EQ(frame.maxX, 0.0f);
}

TEST(FrameTargetTest, ClearBlackensOnlyTheVisiblePixels) {
  rastertest::GuardedFrame host(37, 11, 41, 0xFFFFFFFFu);
  CurrentFrame.Clear();
  EXPECT_EQ(host.CountNot(0), 0);
  EXPECT_TRUE(host.GuardsIntact());  // the host's padding between width and pitch stays

  for (const auto& size : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-2, 5}}) {
    std::vector<uint32_t> pixels(64, 0x12345678u);
    FrameTarget empty;
    empty.Set(pixels.data(), size.first, size.second, 8);
    EXPECT_FALSE(empty.HasArea());
    empty.Clear();
    EXPECT_EQ(pixels, std::vector<uint32_t>(64, 0x12345678u));
  }
}

// A frame without padding is cleared as one run, one with padding row by
// row; either must blacken exactly the visible pixels, wherever the host's
// rows start and however far apart they lie, up to frames beyond 16 MiB.
TEST(FrameTargetTest, ClearBlackensExactlyTheVisiblePixelsAtEverySize) {
  struct Case {
    int32_t width, height, pitch;
    size_t offset;  // pixels from the start of the buffer: 1..3 misalign the first row
  };
  for (const Case c : {Case{640, 480, 640, 0}, Case{641, 9, 643, 1}, Case{2100, 2100, 2100, 1},
                       Case{2100, 2100, 2103, 3}, Case{2049, 2200, 2051, 2}}) {
    constexpr uint32_t Canary = 0xA5C3E187u;
    const size_t area = static_cast<size_t>(c.pitch) * static_cast<size_t>(c.height);
    std::vector<uint32_t> buffer(area + 8, Canary);
    uint32_t* pixels = buffer.data() + c.offset;
    FrameTarget frame;
    frame.Set(pixels, c.width, c.height, c.pitch);
    frame.Clear();
    size_t wrong = 0;
    for (size_t i = 0; i < buffer.size(); ++i) {
      const auto k = static_cast<ptrdiff_t>(i) - static_cast<ptrdiff_t>(c.offset);
      const bool visible = k >= 0 && static_cast<size_t>(k) < area && k % c.pitch < c.width;
      wrong += buffer[i] != (visible ? 0u : Canary);
    }
    EXPECT_EQ(wrong, 0u) << c.width << "x" << c.height << " pitch " << c.pitch << " offset "
                         << c.offset;
  }
}

}  // namespace
}  // namespace orvalune
