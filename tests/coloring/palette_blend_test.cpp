#include <gtest/gtest.h>

#include "coloring/palette.h"

namespace orvalune {
namespace {

const Palette Colors = {{{200, 40, 10}, {30, 160, 90}, {70, 20, 220}}};

TEST(PickPaletteColor, PicksByFloorOfThreeStepsModThree) {
  struct Case {
    float x;
    int expected;
  };
  const Case cases[] = {
      {0.0f, 0},   // floor(6) mod 3 = 0
      {0.34f, 1},  // floor(7.02) = 7
      {0.67f, 2},  // floor(8.01) = 8
      {1.0f, 0},   // a whole unit later, the cycle repeats
      {-1.0f, 0},  // floor(3)
      {-2.5f, 2},  // floor(-1.5) = -2: remainder -2 takes the last colour
      {-2.1f, 2},  // floor(-0.3) = -1: remainder -1 likewise
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PickPaletteColor(Colors, c.x), Colors.colors[c.expected]) << "x = " << c.x;
  }
}

TEST(BlendPalette, StepsHitThePaletteColorsOfTheirCycles) {
  // At the start of every step t = 0, so the blend is exactly the colour the
  // step leaves; the cycles' orders tell the helpers apart.
  struct Case {
    ColorRGB (*blend)(const Palette&, float);
    float stepWidth;
    int cycle[4];
    int steps;
  };
  const Case cases[] = {
      {BlendPalette2, 0.5f, {0, 1}, 2},
      {BlendPalette3, 1.0f / 3.0f, {0, 1, 2}, 3},
      {BlendPalette4, 0.25f, {0, 2, 1, 2}, 4},
      {BlendPalette4Sharp, 0.25f, {0, 2, 0, 1}, 4},
  };
  for (const Case& c : cases) {
    for (int step = 0; step < c.steps; ++step) {
      // A hair into the step keeps floor() on the right side of its edge.
      const float x = static_cast<float>(step * c.stepWidth + 1e-6);
      const ColorRGB got = c.blend(Colors, x);
      const ColorRGB& want = Colors.colors[c.cycle[step]];
      EXPECT_NEAR(got.r, want.r, 0.01f) << "step " << step;
      EXPECT_NEAR(got.g, want.g, 0.01f) << "step " << step;
      EXPECT_NEAR(got.b, want.b, 0.01f) << "step " << step;
    }
  }
}

TEST(BlendPalette, LinearBlendsMixByPositionInStep) {
  // BlendPalette2(-0.8): s = 2.4, step 2 (even), t = 0.4: 0.6 P0 + 0.4 P1.
  const ColorRGB two = BlendPalette2(Colors, -0.8f);
  EXPECT_NEAR(two.r, 0.6 * 200 + 0.4 * 30, 1e-3);
  EXPECT_NEAR(two.g, 0.6 * 40 + 0.4 * 160, 1e-3);
  // BlendPalette3(-1.6): s = 1.2, step 1, t = 0.2: 0.8 P1 + 0.2 P2.
  const ColorRGB three = BlendPalette3(Colors, -1.6f);
  EXPECT_NEAR(three.b, 0.8 * 90 + 0.2 * 220, 1e-3);
}

TEST(BlendPalette, FourStepBlendsWeighBothColorsByOneAndAHalfTimesTheirShare) {
  const Palette primaries = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}};
  // Step 0 (palette[0] to palette[2]) at t = 0.25: 1 x P0 + 0.375 x P2.
  const ColorRGB quarter = BlendPalette4(primaries, 0.0625f);
  EXPECT_NEAR(quarter.r, 255.0f, 1e-3f);
  EXPECT_NEAR(quarter.b, 95.625f, 1e-3f);
  // At t = 0.5 both weigh 0.75: brighter than a plain mix.
  const ColorRGB half = BlendPalette4(primaries, 0.125f);
  EXPECT_NEAR(half.r, 191.25f, 1e-3f);
  EXPECT_NEAR(half.b, 191.25f, 1e-3f);
  // The sharp variant holds the leaving colour through the first quarter,
  // and from the last quarter on shows only the next one.
  EXPECT_EQ(BlendPalette4Sharp(primaries, 0.05f), ColorRGB(255, 0, 0));
  EXPECT_EQ(BlendPalette4Sharp(primaries, 0.2f), ColorRGB(0, 0, 255));
}

TEST(BlendPalette, ResultsStayWithinTheChannelRange) {
  const Palette bright = {{{255, 255, 255}, {255, 255, 255}, {255, 255, 255}}};
  for (float x = -1.99f; x < 2.0f; x += 0.0137f) {
    for (auto blend : {BlendPalette2, BlendPalette3, BlendPalette4, BlendPalette4Sharp}) {
      const ColorRGB c = blend(bright, x);
      for (float v : {c.r, c.g, c.b}) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 255.0f);
      }
    }
  }
}

}  // namespace
}  // namespace orvalune
