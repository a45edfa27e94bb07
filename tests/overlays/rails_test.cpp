// Zigzag rails: twenty rails at 0.7 of the radius, zigzagging with the
// treble onsets, coloured from the mesh row under each rail.
#include <gtest/gtest.h>

#include "overlays/line_overlay_scene.h"
#include "overlays/zigzag_rails.h"
#include "raster/color.h"
#include "raster/raster_tables.h"

namespace orvalune {
namespace {

constexpr int kRails = 20;
// At tp = 0.31 no point falls on the seam: 39 of the 40 segments per rail
// run away from the viewer.
constexpr float kPhase = 0.31f;
constexpr int kLinesPerRail = 39;

class ZigzagRailsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildRasterTables();
    // Blue names the row; the brightest channel is red 0x80.
    for (int r = 0; r < MeshRings; ++r) {
      for (int c = 0; c < MeshSlices; ++c) scene.colors->At(0, r, c) = 0x00800000u | r;
    }
  }

  void Show(float fade) {
    rails.machine.state = On;
    rails.machine.fade = fade;
    rails.Draw(1.0f, scene.Context(kPhase));
  }

  LineOverlayScene scene;
  ZigzagRails rails;
  LineRecorder recorder;
};

double TurnDistance(double a, double b) {
  double d = a - b;
  d -= MathFloor(d + 0.5);
  return d;
}

// The zigzag half-width is (peak[7] - 0.34) x 0.02 turns, 0 below the
// threshold; every segment joins a point at a + w to one at a - w, and
// runs away from the viewer.
TEST_F(ZigzagRailsTest, RailsZigzagOnlyAboveTheTrebleThreshold) {
  struct Case {
    float peak7;
    double width;
  };
  const Case cases[] = {{0.2f, 0.0}, {0.34f, 0.0}, {0.84f, 0.01}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peak7);
    recorder.Clear();
    scene.analyzer->peak[7] = c.peak7;
    Show(1.0f);
    ASSERT_EQ(recorder.lines().size(), static_cast<size_t>(kRails * kLinesPerRail));
    for (size_t n = 0; n < recorder.lines().size(); ++n) {
      const RecordedLine& line = recorder.lines()[n];
      const double base = static_cast<double>(n / kLinesPerRail) * 0.05;
      const Polar from = PolarOf(line.x0, line.y0);
      const Polar to = PolarOf(line.x1, line.y1);
      const double swingFrom = TurnDistance(from.angle, base);
      const double swingTo = TurnDistance(to.angle, base);
      ASSERT_NEAR(std::abs(swingFrom), c.width, 1e-5) << "line " << n;
      ASSERT_NEAR(swingFrom + swingTo, 0.0, 1e-5) << "line " << n;
      ASSERT_GT(from.rho, to.rho) << "line " << n << " runs toward the viewer";
    }
  }
}

// Rail 7 stands at 7 x 0.05 turns: row 20 by the exact product, even when
// the zigzag moves its points to rows 20.4 and 21.6.  Accent points (pairs
// 0, 5, 10 and 15) are greyed; the fade scales everything by trunc(256 fade).
TEST_F(ZigzagRailsTest, ColorsComeFromTheRowUnderTheRailWithGreyAccents) {
  scene.analyzer->peak[7] = 0.84f;
  for (const float fade : {1.0f, 0.5f}) {
    SCOPED_TRACE(fade);
    recorder.Clear();
    Show(fade);
    ASSERT_EQ(recorder.lines().size(), static_cast<size_t>(kRails * kLinesPerRail));
    const int32_t k = static_cast<int32_t>(fade * 256);
    const uint32_t plain = ScalePackedColor(0x00800000u | 20, k);
    const uint32_t accent = ScalePackedColor(0x00808080u, k);
    for (int i = 0; i + 2 < 40; ++i) {  // the segments starting at points 0..37
      const RecordedLine& line = recorder.lines()[7 * kLinesPerRail + i];
      const bool isAccent = (i / 2) % 5 == 0;
      EXPECT_EQ(line.color0, isAccent ? accent : plain) << "point " << i;
    }
  }
}

// At tp = 0.05 point 21's column coordinate frac(tp + t + 1) rounds up to
// 1.0 when stored: that is column 0 again, of the rail's own row, not
// column 60, which would run into the next row.
TEST_F(ZigzagRailsTest, AColumnCoordinateRoundingUpToOneWrapsToColumnZero) {
  // Red (the brightest channel, so it survives greying) names the row.
  for (int r = 0; r < MeshRings; ++r) {
    for (int c = 0; c < MeshSlices; ++c) {
      scene.colors->At(0, r, c) = static_cast<uint32_t>(r + 100) << 16 | static_cast<uint32_t>(c);
    }
  }
  const int railRows[kRails] = {0,  3,  6,  9,  12, 15, 18, 20, 24, 27,
                                30, 33, 36, 39, 41, 45, 48, 51, 54, 56};
  rails.machine.state = On;
  rails.machine.fade = 1.0f;
  rails.Draw(1.0f, scene.Context(0.05f));
  ASSERT_FALSE(recorder.lines().empty());
  for (const RecordedLine& line : recorder.lines()) {
    const double angle = PolarOf(line.x0, line.y0).angle;
    const int rail = static_cast<int>(MathFloor(angle / 0.05 + 0.5)) % kRails;
    const int expectedRed = railRows[rail] + 100;
    EXPECT_EQ(static_cast<int>(line.color0 >> 16), expectedRed) << "rail " << rail;
    EXPECT_EQ(static_cast<int>(line.color1 >> 16), expectedRed) << "rail " << rail;
  }
}

TEST_F(ZigzagRailsTest, StartsBlackInTheFrameOfItsTriggerAndDrawsNothingWhileIdle) {
  rails.Draw(0.0f, scene.Context(kPhase));
  EXPECT_TRUE(recorder.lines().empty());
  rails.Draw(1.0f, scene.Context(kPhase));
  ASSERT_EQ(recorder.lines().size(), static_cast<size_t>(kRails * kLinesPerRail));
  for (const RecordedLine& line : recorder.lines()) EXPECT_EQ(line.color0 | line.color1, 0u);
}

}  // namespace
}  // namespace orvalune
