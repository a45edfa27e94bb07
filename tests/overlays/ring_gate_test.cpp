// Ring gate: rings, spokes and struts at the along value of mesh column 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlays/line_overlay_scene.h"
#include "overlays/ring_gate.h"

namespace orvalune {
namespace {

constexpr uint32_t kNearMark = 0x000000FFu;  // column 0 cells carry row + 1 in blue
constexpr uint32_t kFarMark = 0x0000FF00u;   // column 1 cells carry row + 1 in green

class RingGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int r = 0; r < MeshRings; ++r) {
      const auto mark = static_cast<uint32_t>(r + 1);
      scene.colors->At(0, r, 0) = mark;
      scene.colors->At(0, r, 1) = mark << 8;
    }
    scene.palette.colors[1] = {200.0f, 100.0f, 50.0f};
  }

  void Show(float tp) {
    gate.machine.state = On;
    gate.machine.previousPhase = 0.0f;
    gate.Draw(1.0f, scene.Context(tp));
  }

  LineOverlayScene scene;
  RingGate gate;
  LineRecorder recorder;
};

// The spokes' mesh rows are trunc(60 x a) for the float a = i x 0.05 taken
// on the exact product: 20, 41 and 56 where a float product would round up.
TEST_F(RingGateTest, SpokesTakeTheRowsOfTheExactProducts) {
  Show(0.5f);
  // At tp = 0.5 the base is palette[1] at half strength, (100, 50, 25).
  const uint32_t inner = 0x00646464u;
  std::vector<int> nearRows;
  std::vector<int> farRows;
  for (const RecordedLine& line : recorder.lines()) {
    if (line.color0 != inner || line.color1 == inner) continue;
    if ((line.color1 & ~kNearMark) == 0) nearRows.push_back(static_cast<int>(line.color1) - 1);
    if ((line.color1 & ~kFarMark) == 0) farRows.push_back(static_cast<int>(line.color1 >> 8) - 1);
  }
  const std::vector<int> expected = {0,  3,  6,  9,  12, 15, 18, 20, 24, 27,
                                     30, 33, 36, 39, 41, 45, 48, 51, 54, 56};
  EXPECT_EQ(nearRows, expected);
  EXPECT_EQ(farRows, expected);
}

// Each step of a loop draws its near line and then its far one: the outer
// rings segment by segment, then the inner rings, then per spoke angle the
// near spoke, the far spoke and the strut.
TEST_F(RingGateTest, DrawsTheNearThenTheFarLineOfEachSegment) {
  Show(0.5f);
  const uint32_t inner = 0x00646464u;
  const double nearHub = PolarOf(LineOverlayScene::Wall(0.7, 0.0, 0.5).x, 0.0).rho;
  const auto side = [&](float x, float y) {
    return PolarOf(x, y).rho > nearHub * 0.99 ? 'N' : 'F';
  };
  const auto marked = [](uint32_t c, uint32_t mark) { return c != 0u && (c & ~mark) == 0u; };
  std::string drawn;
  std::vector<int> outerRows;
  for (const RecordedLine& line : recorder.lines()) {
    if (marked(line.color0, kNearMark) && marked(line.color1, kNearMark)) {
      drawn += "oN ";
      outerRows.push_back(static_cast<int>(line.color0) - 1);
    } else if (marked(line.color0, kFarMark) && marked(line.color1, kFarMark)) {
      drawn += "oF ";
      outerRows.push_back(static_cast<int>(line.color0 >> 8) - 1);
    } else if (line.color0 == inner && line.color1 == inner) {
      const char a = side(line.x0, line.y0);
      const char b = side(line.x1, line.y1);
      drawn += a == b ? std::string("i") + a + " " : std::string("s ");
    } else if (line.color0 == inner) {
      drawn += marked(line.color1, kNearMark) ? "pN " : "pF ";
    } else {
      drawn += "? ";
    }
  }
  std::string expected;
  std::vector<int> expectedRows;
  for (int i = 0; i < 60; ++i) {
    expected += "oN oF ";
    expectedRows.insert(expectedRows.end(), {i, i});
  }
  for (int i = 0; i < 20; ++i) expected += "iN iF ";
  for (int i = 0; i < 20; ++i) expected += "pN pF s ";
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(outerRows, expectedRows);
}

// Outer rings of 60 segments, inner rings of 20, 20 spokes per side and 20
// struts; once the far side has wrapped to the near end (tp below 1/30)
// the struts would cross the tube and are left out.
TEST_F(RingGateTest, StrutsOnlyWhileTheFarSideLiesDeeper) {
  struct Case {
    float tp;
    size_t lines;
  };
  for (const Case c : {Case{0.5f, 220}, Case{0.9f, 220}, Case{0.01f, 200}}) {
    SCOPED_TRACE(c.tp);
    recorder.Clear();
    Show(c.tp);
    EXPECT_EQ(recorder.lines().size(), c.lines);
  }
}

// The near outer ring lies on the wall at column 0's along value, and the
// near spoke at a quarter turn runs from 0.7 of the radius out to the wall.
TEST_F(RingGateTest, RingsAndSpokesLieOnTheWallAtColumnZero) {
  const float tp = 0.25f;
  Show(tp);
  const double near = 0.75;
  const ScreenPoint rimStart = LineOverlayScene::Wall(1.0, 0.0, near);
  const ScreenPoint rimNext = LineOverlayScene::Wall(1.0, 1.0 / 60.0, near);
  const ScreenPoint hub = LineOverlayScene::Wall(0.7, 0.25, near);
  const ScreenPoint rim = LineOverlayScene::Wall(1.0, 0.25, near);
  bool rimFound = false;
  bool spokeFound = false;
  for (const RecordedLine& line : recorder.lines()) {
    const ScreenPoint a{line.x0, line.y0};
    const ScreenPoint b{line.x1, line.y1};
    if (Distance(a, rimStart) < 1e-4 && Distance(b, rimNext) < 1e-4) {
      rimFound = true;
      EXPECT_EQ(line.color0, 1u);  // row 0 of column 0
      EXPECT_EQ(line.color1, 2u);  // row 1
    }
    if (Distance(a, hub) < 1e-4 && Distance(b, rim) < 1e-4) {
      spokeFound = true;
      EXPECT_EQ(line.color1, 16u);  // row 15 of column 0
    }
  }
  EXPECT_TRUE(rimFound);
  EXPECT_TRUE(spokeFound);
}

// Switched on only at a wrap: it then enters at the far end with its inner
// parts nearly black, brightening with the phase.
TEST_F(RingGateTest, AppearsAtTheWrapWithItsInnerPartsNearlyBlack) {
  gate.Draw(1.0f, scene.Context(0.95f));
  EXPECT_TRUE(recorder.lines().empty());

  gate.Draw(1.0f, scene.Context(0.02f));
  ASSERT_EQ(gate.machine.state, On);
  ASSERT_FALSE(recorder.lines().empty());
  // palette[1] x 0.02 = (4, 2, 1), in grey.
  const uint32_t inner = 0x00040404u;
  int innerLines = 0;
  int rimLines = 0;
  for (const RecordedLine& line : recorder.lines()) {
    if (line.color0 == inner && line.color1 == inner) ++innerLines;
    const bool nearRim = (line.color0 & ~kNearMark) == 0 && (line.color1 & ~kNearMark) == 0;
    const bool farRim = (line.color0 & ~kFarMark) == 0 && (line.color1 & ~kFarMark) == 0;
    if (nearRim || farRim) ++rimLines;
  }
  EXPECT_EQ(innerLines, 40);  // two inner rings, no struts yet
  EXPECT_EQ(rimLines, 120);   // full mesh colours

  recorder.Clear();
  gate.Draw(0.0f, scene.Context(0.6f));
  EXPECT_FALSE(recorder.lines().empty()) << "released only at the next wrap";
  recorder.Clear();
  gate.Draw(0.0f, scene.Context(0.05f));
  EXPECT_TRUE(recorder.lines().empty());
}

}  // namespace
}  // namespace orvalune
