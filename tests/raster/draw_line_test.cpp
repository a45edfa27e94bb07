#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "guarded_frame.h"
#include "raster/draw_primitives.h"

namespace orvalune {
namespace {

using rastertest::GuardedFrame;
using rastertest::NamedPrimitives;

constexpr uint32_t White = 0x00FFFFFFu;

// 256 x 128 maps whole and eighth pixels to exact normalised coordinates.
class LineTest : public ::testing::TestWithParam<NamedPrimitives> {
 protected:
  void SetUp() override { rastertest::EnsureRasterTables(); }

  // A line given in pixel space.
  void Line(GuardedFrame& frame, double px0, double py0, double px1, double py1, uint32_t c0,
            uint32_t c1) {
    GetParam().primitives->drawLine(frame.NormX(px0), frame.NormY(py0), frame.NormX(px1),
                                    frame.NormY(py1), c0, c1);
  }
};

TEST_P(LineTest, LinesWithinOneMajorPixelDrawNothing) {
  struct Case {
    double x0, y0, x1, y1;
  };
  const Case cases[] = {{10, 20, 10, 20},
                        {10.5, 20, 10.875, 20},
                        {10.5, 20.25, 10.875, 20.5},
                        {30, 40.125, 30, 40.875}};
  for (const Case& c : cases) {
    GuardedFrame frame(256, 128, 260);
    Line(frame, c.x0, c.y0, c.x1, c.y1, White, White);
    EXPECT_EQ(frame.CountNot(0), 0) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    EXPECT_TRUE(frame.GuardsIntact());
  }
}

TEST_P(LineTest, ShallowLineOnPixelCentresFillsOneRowAfterTheStart) {
  GuardedFrame frame(256, 128, 260);
  Line(frame, 10, 20, 20, 20, White, White);
  for (int x = 11; x <= 20; ++x) EXPECT_EQ(frame.At(x, 20), White) << x;
  EXPECT_EQ(frame.At(10, 20), 0u);
  EXPECT_EQ(frame.CountNot(0), 10);
}

TEST_P(LineTest, SteepLineStepsDownAndLightsSideBySidePixels) {
  GuardedFrame frame(256, 128, 260);
  // x = 30.5 throughout: each row's light is split evenly between columns
  // 30 and 31, 255 x 181 / 256 = 180 each.
  Line(frame, 30.5, 10, 30.5, 15, White, White);
  for (int y = 11; y <= 15; ++y) {
    EXPECT_EQ(frame.At(30, y), 0x00B4B4B4u) << y;
    EXPECT_EQ(frame.At(31, y), 0x00B4B4B4u) << y;
  }
  EXPECT_EQ(frame.CountNot(0), 10);
}

TEST_P(LineTest, EqualExtentsStepAlongX) {
  GuardedFrame frame(256, 128, 260);
  // Stepping along x puts every sample at y = n + 0.5, half in each of two
  // rows; stepping along y would have put each on a pixel centre.
  Line(frame, 10, 10.5, 20, 20.5, White, White);
  for (int x = 11; x <= 20; ++x) {
    EXPECT_EQ(frame.At(x, x), 0x00B4B4B4u) << x;
    EXPECT_EQ(frame.At(x, x + 1), 0x00B4B4B4u) << x;
  }
  EXPECT_EQ(frame.CountNot(0), 20);
}

TEST_P(LineTest, GradientTruncatesItsStepAndFallsShortOfTheEndColor) {
  GuardedFrame frame(256, 128, 260);
  Line(frame, 0, 20, 100, 20, 0x00FF0000u, 0x000000FFu);
  EXPECT_EQ(frame.At(50, 20), 0x007F007Fu);
  EXPECT_EQ(frame.At(100, 20), 0x000000FEu);
  EXPECT_EQ(frame.At(0, 20), 0u);
  // Swapped ends draw the same ramp the other way round.
  GuardedFrame reversed(256, 128, 260);
  Line(reversed, 100, 20, 0, 20, 0x000000FFu, 0x00FF0000u);
  EXPECT_EQ(reversed.Buffer(), frame.Buffer());
}

TEST_P(LineTest, SubPixelLineSaturatesItsColorStep) {
  // 10.875 -> 11.125 is a quarter pixel long: the 8.7 step of a full
  // channel swing is 255 x 128 x 4, beyond 16 bits.  Saturated to +-32767
  // (-32768), the one sample at column 11, an eighth of a pixel in, moves
  // an eighth of that from color0 instead of wrapping around.
  struct Case {
    uint32_t c0, c1, expected;
  };
  const Case cases[] = {{0x00000000u, White, 0x001F1F1Fu},  // 32767 / 8 / 128 = 31
                        {White, 0x00000000u, 0x00DFDFDFu},  // (32640 - 4096) / 128 = 223
                        {0x00FF0000u, 0x000000FFu, 0x00DF001Fu}};
  {
    GuardedFrame frame(256, 128, 260);
    Line(frame, 10.9, 20, 11.1, 20, White, White);
    EXPECT_EQ(frame.At(11, 20), White);
    EXPECT_EQ(frame.CountNot(0), 1);
  }
  for (const Case& c : cases) {
    GuardedFrame frame(256, 128, 260);
    Line(frame, 10.875, 20, 11.125, 20, c.c0, c.c1);
    EXPECT_EQ(frame.At(11, 20), c.expected) << std::hex << c.c0 << " -> " << c.c1;
    EXPECT_EQ(frame.CountNot(0), 1);
  }
}

TEST_P(LineTest, ClippedStartKeepsColor0AtTheFrameEdge) {
  GuardedFrame frame(256, 128, 260);
  // Clipped to start at x = 0, where color0 stays: column 1 is one step
  // (32640 / 100 = 326, i.e. 2) past black, not 20/120 of the way to white.
  Line(frame, -20, 20, 100, 20, 0x00000000u, White);
  EXPECT_EQ(frame.At(0, 20), 0u);
  EXPECT_EQ(frame.At(1, 20), 0x00020202u);
  EXPECT_EQ(frame.At(100, 20), 0x00FEFEFEu);
  EXPECT_EQ(frame.CountNot(0), 100);
}

TEST_P(LineTest, LastColumnAndRowRules) {
  const double maxX = 255, maxY = 127;
  {
    // Inside: never clipped; the far pixels beyond the last column are not
    // written (the padding keeps its canary).
    GuardedFrame frame(256, 128, 260);
    Line(frame, maxX, 10, maxX, 20, White, White);
    for (int y = 11; y <= 20; ++y) EXPECT_EQ(frame.At(255, y), White) << y;
    EXPECT_EQ(frame.CountNot(0), 10);
    EXPECT_TRUE(frame.GuardsIntact());
  }
  {
    // On the last column and leaving the frame: the start clip rejects it.
    GuardedFrame frame(256, 128, 260);
    Line(frame, maxX, 10, maxX, maxY + 50, White, White);
    EXPECT_EQ(frame.CountNot(0), 0);
  }
  {
    // On the last row and leaving the frame: clipped and drawn.
    GuardedFrame frame(256, 128, 260);
    Line(frame, 10, maxY, maxX + 50, maxY, White, White);
    for (int x = 11; x <= 255; ++x) EXPECT_EQ(frame.At(x, 127), White) << x;
    EXPECT_EQ(frame.CountNot(0), 245);
    EXPECT_TRUE(frame.GuardsIntact());
  }
}

TEST_P(LineTest, CrossingsSaturateAndTheTopByteIsNeverTouched) {
  // The host's top bytes are left as they are.
  GuardedFrame frame(256, 128, 260, 0xAB000000u);
  Line(frame, 10, 20, 30, 20, White, White);
  Line(frame, 20, 10, 20, 30, White, White);
  Line(frame, 10, 20, 30, 20, 0x00808080u, 0x00808080u);
  EXPECT_EQ(frame.At(20, 20), 0xABFFFFFFu);
  EXPECT_EQ(frame.At(25, 20), 0xABFFFFFFu);
  EXPECT_EQ(frame.At(20, 25), 0xABFFFFFFu);
  EXPECT_EQ(frame.At(10, 20), 0xAB000000u);
}

TEST_P(LineTest, LinesMissingTheFrameOrWithBrokenCoordinatesDrawNothing) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x0, y0, x1, y1;
  };
  const Case cases[] = {{-3.0f, -3.0f, -2.0f, 3.0f},   // wholly left
                        {-1.2f, -0.9f, -0.9f, -1.2f},  // misses the top left corner
                        {2.0f, 2.0f, 3.0f, 5.0f},      // wholly below right
                        {nan, 0.0f, 0.5f, 0.5f},   // a NaN start would otherwise run along row 0
                        {0.0f, 0.0f, 0.5f, nan},   //
                        {-inf, 0.0f, 0.5f, 0.0f},  //
                        {0.0f, inf, 0.0f, 0.5f},   //
                        {-3e38f, 0.25f, 3e38f, 0.25f},  // overflows pixel space
                        {1e30f, 1e30f, 2e30f, -1e30f},  // far outside
                        // The start slides onto the end's column left of the
                        // frame (its ratio rounds to -1): clipping the end
                        // would divide by zero.
                        {5.0f / 128 - 1, -1.5625e18f, -3.0f / 128 - 1, 1.0f / 64 - 1}};
  for (const Case& c : cases) {
    GuardedFrame frame(256, 128, 260);
    GetParam().primitives->drawLine(c.x0, c.y0, c.x1, c.y1, White, White);
    EXPECT_EQ(frame.CountNot(0), 0) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    EXPECT_TRUE(frame.GuardsIntact());
  }
}

TEST_P(LineTest, FarEndpointsAreClippedToTheVisibleSegment) {
  GuardedFrame frame(256, 128, 260);
  // A horizontal line on row 64 through the whole frame from far outside.
  GetParam().primitives->drawLine(-1e6f, 0.0f, 1e6f, 0.0f, White, White);
  EXPECT_TRUE(frame.GuardsIntact());
  for (int x = 1; x <= 255; ++x) EXPECT_NE(frame.At(x, 64), 0u) << x;
  EXPECT_EQ(frame.CountNot(0), 255);
}

TEST_P(LineTest, EmptyFramesDrawNothing) {
  struct Case {
    int32_t width, height;
  };
  const Case cases[] = {{0, 10}, {10, 0}, {-5, 10}, {10, -5}};
  for (const Case& c : cases) {
    GuardedFrame frame(c.width, c.height, 16);
    GetParam().primitives->drawLine(-1.0f, -1.0f, 1.0f, 1.0f, White, White);
    GetParam().primitives->drawLine(1.0f, -1.0f, -1.0f, 1.0f, White, White);
    EXPECT_TRUE(frame.GuardsIntact()) << c.width << " x " << c.height;
  }
}

INSTANTIATE_TEST_SUITE_P(BothImplementations, LineTest,
                         ::testing::ValuesIn(rastertest::BothImplementations),
                         rastertest::PrimitivesName);

}  // namespace
}  // namespace orvalune
