// Grid patches: seven 7 x 7 grids at 0.4 of the radius on a fixed lattice,
// lit by a wandering spot.
#include <gtest/gtest.h>

#include "overlays/grid_patches.h"
#include "overlays/line_overlay_scene.h"
#include "raster/color.h"
#include "raster/raster_tables.h"

namespace orvalune {
namespace {

constexpr int kPatches = 7;
constexpr int kLinesPerPatch = 72;
constexpr double kPatchRadius = 0.4 * LineOverlayScene::WallRadius;
// With these phases patch 0's light sits at a quarter turn (the wander's
// sine at its top) and at column coordinate 0.4, and every patch point lies
// well inside the mesh's along range.
constexpr float kPhase = 0.1f;
constexpr float kWander = 0.05f;
constexpr double kLightAngle = 0.25;
constexpr double kLightCoordinate = 0.4;

class GridPatchesTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildRasterTables(); }

  void Show(float fade, float wander) {
    patches.machine.state = On;
    patches.machine.fade = fade;
    patches.wanderPhase = wander;
    patches.Draw(1.0f, scene.Context(kPhase));
  }

  LineOverlayScene scene;
  GridPatches patches;
  LineRecorder recorder;
};

// Where a patch point lies: its angle and its column coordinate.
struct PatchPoint {
  double angle;
  double coordinate;
  double along;
};

PatchPoint Locate(float sx, float sy) {
  const Polar p = PolarOf(sx, sy);
  const double along = LineOverlayScene::AlongOf(p, kPatchRadius);
  return {p.angle, Frac(along + kPhase + 1.0), along};
}

// A value that is an odd multiple of a half: the lattice lines lie half a
// step off the lattice marks.
double OffHalfStep(double steps) {
  const double halves = steps * 2.0;
  const double nearestOdd = 2.0 * MathFloor(halves / 2.0) + 1.0;
  return std::abs(halves - nearestOdd);
}

TEST_F(GridPatchesTest, PatchLinesSnapToTheLattice) {
  scene.analyzer->peak[5] = 1.0f;
  for (const float wander : {kWander, 0.3f, 0.77f}) {
    SCOPED_TRACE(wander);
    recorder.Clear();
    Show(1.0f, wander);
    ASSERT_EQ(recorder.lines().size(), static_cast<size_t>(kPatches * kLinesPerPatch));
    for (const RecordedLine& line : recorder.lines()) {
      for (const PatchPoint p : {Locate(line.x0, line.y0), Locate(line.x1, line.y1)}) {
        EXPECT_LT(OffHalfStep(p.angle * 18.0), 1e-3) << "angle " << p.angle;
        EXPECT_LT(OffHalfStep(p.coordinate * 24.0), 1e-3) << "coordinate " << p.coordinate;
      }
    }
  }
}

// White at (peak[5] + 0.2) x fade, limited to 255, lit by
// 1 - 7.2 |angle - A| - 9.6 |coordinate - D| and darkened with the depth.
TEST_F(GridPatchesTest, LightFallsOffAroundTheWanderingSpot) {
  struct Case {
    float peak5;
    float fade;
    int32_t base;
  };
  const Case cases[] = {{1.0f, 1.0f, 255}, {0.0f, 1.0f, 51}, {0.8f, 0.5f, 127}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    recorder.Clear();
    scene.analyzer->peak[5] = c.peak5;
    Show(c.fade, kWander);
    ASSERT_EQ(recorder.lines().size(), static_cast<size_t>(kPatches * kLinesPerPatch));
    const uint32_t white = ScalePackedColor(0x00FFFFFFu, c.base) & 0xFFu;
    int lit = 0;
    for (int n = 0; n < kLinesPerPatch; ++n) {
      const RecordedLine& line = recorder.lines()[n];
      const PatchPoint p = Locate(line.x0, line.y0);
      double e = 1.0 - std::abs(p.angle - kLightAngle) * 7.2 -
                 std::abs(p.coordinate - kLightCoordinate) * 9.6;
      e = e < 0.0 ? 0.0 : e;
      const double expected = white * static_cast<int>(e * (1.0 - p.along) * 255.0) / 256.0;
      const uint32_t color = line.color0;
      EXPECT_EQ(color, (color & 0xFFu) * 0x010101u) << "white light";
      EXPECT_NEAR(static_cast<double>(color & 0xFFu), expected, 1.0) << "line " << n;
      if ((color & 0xFFu) != 0) ++lit;
    }
    EXPECT_GT(lit, 0);
  }
}

TEST_F(GridPatchesTest, StartsBlackInTheFrameOfItsTriggerAndDrawsNothingWhileIdle) {
  patches.Draw(0.0f, scene.Context(kPhase));
  EXPECT_TRUE(recorder.lines().empty());
  scene.analyzer->peak[5] = 1.0f;
  patches.Draw(1.0f, scene.Context(kPhase));
  ASSERT_EQ(recorder.lines().size(), static_cast<size_t>(kPatches * kLinesPerPatch));
  for (const RecordedLine& line : recorder.lines()) EXPECT_EQ(line.color0 | line.color1, 0u);
}

}  // namespace
}  // namespace orvalune
