// The glow overlays in their drawing states: where their sprites and lines
// land on a straight tube and what colours they carry.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "director_scene.h"
#include "overlays/comet_streaks.h"
#include "overlays/helix_dots.h"
#include "overlays/palette_orbs.h"
#include "overlays/spark_field.h"
#include "raster/color.h"

namespace orvalune {
namespace {

using testing::CellColor;
using testing::ColumnOf;
using testing::OverlayScene;
using testing::recordedLines;
using testing::recordedSprites;
using testing::RowOf;
using testing::ScreenRadius;

using GlowTest = OverlayScene;

TEST_F(GlowTest, SparksDriftInwardFromTheWallAndFadeOnTheWay) {
  auto sparks = std::make_unique<SparkField>();
  for (float& along : sparks->along) along = 0.5f;  // mesh column 30
  const float tp = 0.3f;                            // the sparks sit at along 0.2

  sparks->Draw(0.0f, Context(tp));
  EXPECT_TRUE(recordedSprites.empty());

  // Triggered: rising with fade 0, yet the sparks are at full strength.
  sparks->Draw(1.0f, Context(tp));
  ASSERT_EQ(sparks->machine.state, Rising);
  ASSERT_EQ(recordedSprites.size(), static_cast<size_t>(SparkCount));

  struct Expected {
    int spark;
    double radiusFactor;  // of the wall
    int row;              // from the radius factor
    int32_t brightness;
  };
  const Expected expected[] = {
      {0, 0.0, 0, 255},     // drift phase 0: on the centre line, full brightness
      {50, 0.8, 48, 229},   // a quarter of the way: trunc(0.75 x 306)
      {125, 0.5, 30, 114},  // trunc(0.375 x 306)
      {199, 0.204, 12, 1},  // at the end of its drift, nearly black
  };
  for (const Expected& e : expected) {
    const testing::RecordedSprite& s = recordedSprites[e.spark];
    const Vec3 wall = Screen(1.0f, sparks->angle[e.spark], 0.2f);
    EXPECT_NEAR(s.cx, e.radiusFactor * wall.x, 2e-4 + 1e-3 * e.radiusFactor) << e.spark;
    EXPECT_NEAR(s.cy, e.radiusFactor * wall.y, 2e-4 + 1e-3 * e.radiusFactor) << e.spark;
    EXPECT_EQ(s.color, ScalePackedColor(CellColor(2, e.row, 30), e.brightness)) << e.spark;
    EXPECT_EQ(s.sprite, GlowSprite);
    EXPECT_NEAR(s.size, ProjectedScale(wall.z) * 0.5, 1e-2 * s.size) << e.spark;
  }
}

TEST_F(GlowTest, ASparkWhoseRadiusRoundsUpToTheWallTakesTheLastRow) {
  auto sparks = std::make_unique<SparkField>();
  for (float& along : sparks->along) along = 0.5f;
  // Spark 0 has just started its drift: 1 - 0.8 f lies a hair below 1 and
  // is stored as 1, whose row 60 is past the grid; it belongs to row 59.
  sparks->flowPhase = 1e-9f;
  sparks->Draw(1.0f, Context(0.3f));
  ASSERT_FALSE(recordedSprites.empty());
  EXPECT_EQ(recordedSprites[0].color, ScalePackedColor(CellColor(2, 59, 30), 255));
  const Vec3 wall = Screen(1.0f, sparks->angle[0], 0.2f);
  EXPECT_NEAR(recordedSprites[0].cx, wall.x, 1e-4);
  EXPECT_NEAR(recordedSprites[0].cy, wall.y, 1e-4);
}

TEST_F(GlowTest, OrbsTakeAThirdOfThePaletteEachAndDimTowardTheFarEnd) {
  auto orbs = std::make_unique<PaletteOrbs>();
  orbs->machine.state = On;
  orbs->machine.fade = 1.0f;
  for (float& offset : orbs->alongOffset) offset = 0.55f;
  const float tp = 0.3f;  // the orbs sit at along 0.25

  orbs->Draw(1.0f, Context(tp));
  ASSERT_EQ(recordedSprites.size(), static_cast<size_t>(2 * OrbCount));
  for (int i = 0; i < OrbCount; ++i) {
    const int paletteIndex = i <= 6 ? 0 : i <= 13 ? 1 : 2;
    const uint32_t color = ScalePackedColor(PackColor(palette.colors[paletteIndex]), 191);
    const testing::RecordedSprite& glow = recordedSprites[2 * i];
    const testing::RecordedSprite& star = recordedSprites[2 * i + 1];
    EXPECT_EQ(glow.color, color) << i;
    EXPECT_EQ(glow.sprite, GlowSprite);
    EXPECT_EQ(star.color, BrightestGrey(color)) << i;
    EXPECT_EQ(star.sprite, StarSprite);
    EXPECT_FLOAT_EQ(star.size, static_cast<float>(glow.size * 0.6));
    EXPECT_EQ(star.cx, glow.cx);

    // With the wobble at 0 each orb sits at its mean radius, turned by its
    // fixed share of the wobble's reach.
    const float angle = orbs->angleBase[i] + (i % 3 + 2) * 0.04f;
    const Vec3 place = Screen(orbs->radiusBase[i], angle, 0.25f);
    EXPECT_NEAR(glow.cx, place.x, 1e-3) << i;
    EXPECT_NEAR(glow.cy, place.y, 1e-3) << i;
    EXPECT_NEAR(glow.size, ProjectedScale(place.z) * 3.14, 1e-3 * glow.size) << i;
  }

  // Near the far end they are all but black; at half fade half as bright.
  for (float& offset : orbs->alongOffset) offset = 0.29f;  // along 0.99
  recordedSprites.clear();
  orbs->Draw(1.0f, Context(tp));
  ASSERT_FALSE(recordedSprites.empty());
  EXPECT_EQ(recordedSprites[0].color, ScalePackedColor(PackColor(palette.colors[0]), 2));

  for (float& offset : orbs->alongOffset) offset = 0.55f;
  orbs->machine.fade = 0.5f;
  recordedSprites.clear();
  orbs->Draw(1.0f, Context(tp));
  ASSERT_FALSE(recordedSprites.empty());
  EXPECT_EQ(recordedSprites[0].color, ScalePackedColor(PackColor(palette.colors[0]), 95));
}

TEST_F(GlowTest, CometTailsPointDownTheTunnelAndFadeToBlack) {
  auto comets = std::make_unique<CometStreaks>();
  comets->machine.state = On;
  comets->machine.fade = 1.0f;
  comets->Draw(1.0f, Context(0.0f));  // comet k at along k / 128

  // Comet 64 sits halfway: its tail is half of palette[0], its head that grey.
  const uint32_t tail = PackColor(ColorRGB(100.0f, 50.0f, 20.0f));
  const uint32_t head = 0x00646464u;
  bool found = false;
  for (size_t n = 0; n < recordedSprites.size(); ++n) {
    if (recordedSprites[n].color != head) continue;
    found = true;
    EXPECT_EQ(recordedSprites[n].sprite, GlowSprite);
  }
  EXPECT_TRUE(found);

  int tails = 0;
  for (size_t n = 0; n + 1 < recordedLines.size(); ++n) {
    const testing::RecordedLine& first = recordedLines[n];
    const testing::RecordedLine& second = recordedLines[n + 1];
    if (first.color0 != head || first.color1 != tail) continue;
    ++tails;
    // Head to middle, then middle to the black end, deeper and deeper: on a
    // straight tube that is ever nearer the vanishing point.
    EXPECT_EQ(second.x0, first.x1);
    EXPECT_EQ(second.color0, tail);
    EXPECT_EQ(second.color1, 0u);
    EXPECT_LT(ScreenRadius(first.x1, first.y1), ScreenRadius(first.x0, first.y0));
    EXPECT_LT(ScreenRadius(second.x1, second.y1), ScreenRadius(second.x0, second.y0));
  }
  EXPECT_EQ(tails, 1);
  // Every visible comet has a head, and at most two tail segments.
  EXPECT_GT(recordedSprites.size(), static_cast<size_t>(CometCount / 2));
  EXPECT_LE(recordedLines.size(), 2 * recordedSprites.size());
}

TEST_F(GlowTest, CometsAreBlackInTheFrameTheirTriggerStarts) {
  auto comets = std::make_unique<CometStreaks>();
  comets->Draw(1.0f, Context(0.4f));
  ASSERT_EQ(comets->machine.state, Rising);
  ASSERT_FALSE(recordedSprites.empty());
  for (const testing::RecordedSprite& s : recordedSprites) EXPECT_EQ(s.color, 0u);
  for (const testing::RecordedLine& l : recordedLines) EXPECT_EQ(l.color0 | l.color1, 0u);
}

TEST_F(GlowTest, HelixDotsPairUpAcrossTheTunnel) {
  HelixDots helix;
  helix.machine.state = On;
  helix.machine.previousPhase = 0.5f;
  analyzer.peak[6] = 0.2f;
  helix.Draw(1.0f, Context(0.5f));
  ASSERT_FALSE(recordedSprites.empty());
  ASSERT_EQ(recordedSprites.size() % 2, 0u);
  EXPECT_FLOAT_EQ(helix.sizeFactor, 1.75f);

  // The two dots of a column are half a turn apart at the same depth, so
  // on the straight tube they mirror each other through the centre.  (An
  // angle within 0.01 of a whole turn is taken as 0, which puts that dot
  // on the axis to the right; such pairs are left out.)
  for (size_t n = 0; n < recordedSprites.size(); n += 2) {
    const testing::RecordedSprite& a = recordedSprites[n];
    const testing::RecordedSprite& b = recordedSprites[n + 1];
    if (a.cy == 0.0f || b.cy == 0.0f) continue;
    EXPECT_NEAR(a.cx, -b.cx, 1e-3 * (1 + std::abs(a.cx)));
    EXPECT_NEAR(a.cy, -b.cy, 1e-3 * (1 + std::abs(a.cy)));
    EXPECT_FLOAT_EQ(a.size, b.size);
    EXPECT_EQ(a.sprite, GlowSprite);
  }
  // Column 10, two thirds of the way down the tube, turns the helix 1/6 of
  // the way: its first dot at 0.375 - 1/6 of a turn, at 0.8 of the wall
  // radius; rows 12 and 42, three quarters bright.
  const double angle = (0.375 - 10.0 / 60.0) * 6.2832;
  const double distance = 250.0 * (10.0 / 60.0 + 0.5) + 10.5;
  EXPECT_NEAR(recordedSprites[20].cx, 16.5 * 16.0 * std::cos(angle) / distance, 1e-4);
  EXPECT_NEAR(recordedSprites[20].cy, 21.945 * 16.0 * std::sin(angle) / distance, 1e-4);
  EXPECT_NEAR(recordedSprites[20].size, 16.5 / distance * 1.75, 1e-5);
  EXPECT_EQ(recordedSprites[20].color, ScalePackedColor(CellColor(0, 12, 10), 192));
  EXPECT_EQ(recordedSprites[21].color, ScalePackedColor(CellColor(0, 42, 10), 192));
}

TEST_F(GlowTest, HelixSweepsInFromTheFarEndAndOutPastTheViewer) {
  // Each drawn column c shows two dots coloured from the mesh column of its
  // coordinate, c or, where c / 60 rounds down, c - 1.
  struct Case {
    int32_t state;
    float tp;
    int firstColumn;
    int lastColumn;
  };
  const Case cases[] = {
      {Rising, 0.01f, 0, -1},   // no column has wrapped yet
      {Rising, 0.5f, 0, 29},    // those that wrapped since the sweep began
      {Falling, 0.5f, 30, 59},  // those that have not yet wrapped
      {Disarming, 0.5f, 0, 59},
  };
  for (const Case& c : cases) {
    HelixDots helix;
    helix.dotBrightness = 256;  // colours unscaled, so they name their cells
    helix.machine.state = c.state;
    helix.machine.previousPhase = c.tp;
    recordedSprites.clear();
    helix.Draw(c.state == Disarming ? 0.0f : 1.0f, Context(c.tp));
    ASSERT_EQ(helix.machine.state, c.state);
    EXPECT_EQ(recordedSprites.size(), static_cast<size_t>(2 * (c.lastColumn - c.firstColumn + 1)))
        << "state " << c.state;
    std::set<int> columns;
    for (const testing::RecordedSprite& s : recordedSprites) columns.insert(ColumnOf(s.color));
    if (columns.empty()) continue;
    EXPECT_EQ(*columns.begin(), c.firstColumn) << "state " << c.state;
    EXPECT_EQ(*columns.rbegin(), c.lastColumn) << "state " << c.state;
    EXPECT_GT(columns.size(), static_cast<size_t>(c.lastColumn - c.firstColumn) * 3 / 4);
  }
}

}  // namespace
}  // namespace orvalune
