// Halo rings: one bright ring and four dimmer pairs around the centre line
// at mesh column 30, blended between a circle and the shrunken wall.
#include <gtest/gtest.h>

#include "overlays/halo_rings.h"
#include "overlays/line_overlay_scene.h"
#include "raster/color.h"
#include "raster/raster_tables.h"

namespace orvalune {
namespace {

constexpr int kFirstRingLines = 120;
constexpr int kPairLines = 120;  // 60 inner and 60 outer, interleaved

class HaloRingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildRasterTables();
    for (int r = 0; r < MeshRings; ++r) {
      scene.colors->At(0, r, 30) = 0x00102030u;
      scene.colors->At(2, r, 30) = 0x00FFFFFFu;
    }
  }

  void Show(float tp) {
    rings.machine.state = On;
    rings.machine.previousPhase = tp;
    rings.Draw(1.0f, scene.Context(tp));
  }

  LineOverlayScene scene;
  HaloRings rings;
  LineRecorder recorder;
};

// sk = k/6 is rounded to a float before 1 - sk is formed.
TEST_F(HaloRingsTest, PairsAreDimmedTo212_169_127_84) {
  Show(0.25f);
  ASSERT_EQ(recorder.lines().size(), static_cast<size_t>(kFirstRingLines + 4 * kPairLines));
  for (int n = 0; n < kFirstRingLines; ++n) {
    EXPECT_EQ(recorder.lines()[n].color0, 0x00303030u) << "first ring, greyed, not dimmed";
  }
  const int32_t brightness[] = {212, 169, 127, 84};
  for (int k = 0; k < 4; ++k) {
    const uint32_t expected = ScalePackedColor(0x00FFFFFFu, brightness[k]);
    for (int n = 0; n < kPairLines; ++n) {
      const RecordedLine& line = recorder.lines()[kFirstRingLines + k * kPairLines + n];
      ASSERT_EQ(line.color0, expected) << "pair " << k + 1 << ", line " << n;
      ASSERT_EQ(line.color1, expected) << "pair " << k + 1 << ", line " << n;
    }
  }
}

// The first ring lies at weight spread = 1.4 level[1] - 0.1 between the wall
// shrunk to 0.3 (radius 6 here) and the circle of radius 1.5, so its radius
// is 6 w + 1.5 (1 - w); pair k's outer ring at w (1 - k/6) + k/6.  The
// rings switch on at the half-phase crossing, with column 30 at the far end.
TEST_F(HaloRingsTest, RingsBreatheWithTheLowMidsFromTheFarEnd) {
  const auto radiusAt = [](double w) { return 6.0 * w + 1.5 * (1.0 - w); };
  struct Case {
    float level1;
    double firstRadius;
  };
  const Case cases[] = {{0.0f, 1.05}, {0.5f, 4.2}, {1.0f, 7.35}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level1);
    recorder.Clear();
    scene.analyzer->level[1] = c.level1;
    rings.machine = HalfPhaseGate{};
    rings.Draw(1.0f, scene.Context(0.45f));
    ASSERT_EQ(rings.machine.state, Arming);
    EXPECT_TRUE(recorder.lines().empty());

    const float tp = 0.55f;
    rings.Draw(1.0f, scene.Context(tp));
    ASSERT_EQ(rings.machine.state, On);
    ASSERT_EQ(recorder.lines().size(), static_cast<size_t>(kFirstRingLines + 4 * kPairLines));
    const double depth = LineOverlayScene::DepthOf(1.5 - tp);
    const double spread = c.level1 * 1.4 - 0.1;
    for (int n = 0; n < kFirstRingLines; ++n) {
      const RecordedLine& line = recorder.lines()[n];
      const Polar p = PolarOf(line.x0, line.y0);
      EXPECT_NEAR(p.rho * (depth + 10.5), c.firstRadius, 1e-4) << "vertex " << n;
      EXPECT_NEAR(p.angle, n / 120.0, 1e-5) << "vertex " << n;
    }
    const double outerWeight = spread * (5.0 / 6.0) + 1.0 / 6.0;
    const RecordedLine& outer = recorder.lines()[kFirstRingLines + 1];
    EXPECT_NEAR(PolarOf(outer.x0, outer.y0).rho * (depth + 10.5), radiusAt(outerWeight), 1e-4);
  }
}

}  // namespace
}  // namespace orvalune
