// A few simulated minutes of the soak run, and the soak's own checks shown
// to catch what they are there to catch.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "host/components.h"
#include "platform/millisecond_clock.h"
#include "sanitized_build.h"
#include "soak_run.h"

namespace orvalune {
namespace {

// Simulated seconds of the short soak: fewer under the sanitizers, whose
// unoptimised frames cost twenty times as much, to keep the test to a few
// seconds.
constexpr int SoakSeconds = ORVALUNE_SANITIZED ? 20 : 180;

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(Soak, VariedMusicStaysInRangeAndKeepsMoving) {
  soak::Options options;
  // The frame count expected below follows from 60 frames per simulated second: 180 s make 10800
  // frames, 20 s make 1200.
  options.hours = SoakSeconds / 3600.0;
  options.checkEveryFrames = 120;
  const soak::Result result = soak::Run(options, nullptr);
  EXPECT_EQ(result.frames, SoakSeconds * 60);
  EXPECT_EQ(result.violations, 0);
  EXPECT_TRUE(result.problems.empty()) << Joined(result.problems);
  EXPECT_GT(result.last.schemeChanges, 0);
  EXPECT_GT(result.last.patternChanges, 0);
  // Counts the overlays that changed at least once. A run this short may leave up to four of them
  // idle without failing.
  int overlaysThatChanged = 0;
  for (int64_t changes : result.last.overlayChanges) overlaysThatChanged += changes > 0 ? 1 : 0;
  EXPECT_GE(overlaysThatChanged, 6) << "of the ten overlays";
}

TEST(Soak, MusicVisitsEveryKindOfPassage) {
  soak::SyntheticMusic music;
  AudioFrame frame{};
  bool seen[soak::PassageKinds] = {};
  // Nine passages of at most 40 s each.
  for (int i = 0; i < 9 * 40 * 60; ++i) {
    music.NextFrame(frame);
    // The passage is read after every frame, so even a short one is marked; its enum value is the
    // index into seen and must stay below PassageKinds.
    seen[static_cast<int>(music.passage())] = true;
  }
  for (int k = 0; k < soak::PassageKinds; ++k) {
    EXPECT_TRUE(seen[k]) << soak::PassageName(static_cast<soak::Passage>(k));
  }
}

// A corrupted value anywhere in the records is named by the range check.
class SoakRangeCheck : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite and fills the global components with 30 rendered
  // frames. Both tests then read these same records, so a test that changes one must put it back.
  // The clock lambda captures nothing, which lets it convert to a plain function pointer; millis
  // is static for that reason.
  static void SetUpTestSuite() {
    static uint32_t millis = 1;
    SetMillisecondSource([] { return millis += 17; });
    Initialize();
    AudioFrame frame{};
    uint32_t pixels[8 * 6];
    for (int i = 0; i < 30; ++i) {
      // Each frame rewrites one channel and leaves the other as the frame before set it. The sum
      // wraps at 256: bin 250 in frame 10 becomes 4.
      for (int bin = 0; bin < 256; ++bin)
        frame.spectrum[i % 2][bin] = static_cast<uint8_t>(bin + i);
      Render(pixels, 8, 6, 8, &frame);
    }
    SetMillisecondSource(nullptr);
  }
};

// The baseline for the corruption test: if untouched records already gave findings, the findings
// there would prove nothing.
TEST_F(SoakRangeCheck, CleanRecordsPass) {
  soak::RangeCheck check;
  soak::CheckComponents(check);
  EXPECT_EQ(check.violations, 0) << Joined(check.firstFindings);
}

// Corrupts the live global records through pointers, first one float at a time to see that the
// finding names the right field, then six other fields together to see that each is counted.
TEST_F(SoakRangeCheck, EachCorruptionIsNamed) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* field;
    float* value;
    float corrupt;
  };
  // Finite values just outside a range, such as 1.01 for pulseMix, test the bounds. NaN needs rows
  // of its own because every ordered comparison with it is false, so a check written as below-low
  // or above-high would let it pass.
  const Case cases[] = {
      {"analyzer.level", &TheSpectrumAnalyzer.level[3], 1.5f},
      {"analyzer.binPeak", &TheSpectrumAnalyzer.binPeak[1][200], nan},
      {"analyzer.levelAverage", &TheSpectrumAnalyzer.levelAverage[9], -0.001f},
      {"phases.travelPhase", &TheFrameDriver.phases.travelPhase, 1.25f},
      {"camera.drive", &TheFrameDriver.camera.drive, inf},
      {"tunnel.travel", &TheTunnel.travel, -0.5f},
      {"tunnel.sections.profile", &TheTunnel.sections[5].profile[7], nan},
      {"tunnel.sections.|up|", &TheTunnel.sections[3].up.x, 2.0f},
      {"tunnel.MeshPoints", &TheTunnel.MeshPoints[1234].z, nan},
      {"tunnel.ProjectedGrid.sy", &TheTunnel.ProjectedGrid[77].sy, inf},
      {"coloring.palette.g", &TheMeshColoring.palette.colors[2].g, 256.0f},
      {"coloring.ColumnRamp", &TheMeshColoring.ColumnRamp[59], nan},
      {"coloring.pulseMix", &TheMeshColoring.pulseMix, 1.01f},
      {"overlays.sparkField.flowPhase", &TheOverlayObjects.sparkField.flowPhase, 2.5f},
      {"overlays.wallBlocks.machine", &TheOverlayObjects.wallBlocks.machine.fade, -0.01f},
      {"overlays.cometStreaks.along", &TheOverlayObjects.cometStreaks.along[5], 0.5f},
      {"overlays.haloRings.spread", &TheOverlayObjects.haloRings.spread, nan},
  };
  for (const Case& c : cases) {
    const float saved = *c.value;
    *c.value = c.corrupt;
    // A new check for each case keeps earlier findings out of firstFindings[0]. The saved value
    // goes back before the assertions, because a failing ASSERT leaves the function at once and
    // would leave the record corrupted.
    soak::RangeCheck check;
    soak::CheckComponents(check);
    *c.value = saved;
    ASSERT_GE(check.violations, 1) << c.field;
    // The name is searched for as a substring, so a finding may also carry an index or a value.
    EXPECT_NE(check.firstFindings[0].find(c.field), std::string::npos)
        << c.field << ": " << check.firstFindings[0];
  }

  // Integer fields, packed colours and the choices.
  const int32_t flag = TheMeshColoring.SchemeColumnFlag;
  const uint32_t cell = TheMeshColoring.colorGrid.cells[999];
  const int32_t level = ThePatternSelector.patternLevel;
  const WirePattern* pattern = ThePatternSelector.toPattern;
  const int32_t halo = TheOverlayObjects.haloRings.machine.state;
  const int32_t quiet = TheOverlayDirector.OverlayQuietFlag;
  TheOverlayObjects.haloRings.machine.state = Rising;  // a half-phase gate never rises
  TheOverlayDirector.OverlayQuietFlag = -1;
  TheMeshColoring.SchemeColumnFlag = 2;
  // Keeps the low 24 bits of the cell and sets a bit in the top byte, so only that byte can be at
  // fault.
  TheMeshColoring.colorGrid.cells[999] = 0x01000000u | cell;
  ThePatternSelector.patternLevel = 256;
  ThePatternSelector.toPattern = nullptr;
  // One check sees all six faults, so the exact count below fails both when one is missed and when
  // one is counted twice. The null toPattern must be reported without being followed.
  soak::RangeCheck check;
  soak::CheckComponents(check);
  TheMeshColoring.SchemeColumnFlag = flag;
  TheMeshColoring.colorGrid.cells[999] = cell;
  ThePatternSelector.patternLevel = level;
  ThePatternSelector.toPattern = pattern;
  TheOverlayObjects.haloRings.machine.state = halo;
  TheOverlayDirector.OverlayQuietFlag = quiet;
  EXPECT_EQ(check.violations, 6) << Joined(check.firstFindings);
}

// Motion is taken modulo one turn: from 0.9995 to 0.0007 is -0.9988, or 0.0012 after the wrap, so
// the error is 0. A move of 0.0016 where 0.0012 was expected gives 0.0004.
TEST(SoakMotion, ErrorIsTheDistanceFromTheTicksMotion) {
  const struct {
    double before, after, expected, error;
  } cases[] = {
      {0.25, 0.2512, 0.0012, 0.0},    // moved as asked
      {0.9995, 0.0007, 0.0012, 0.0},  // and across the wrap
      {0.5, 0.5, 0.0012, 0.0012},     // frozen
      {0.5, 0.5016, 0.0012, 0.0004},  // stuttering ahead
  };
  for (const auto& c : cases) {
    soak::MotionError motion;
    motion.Add(c.before, c.after, c.expected);
    EXPECT_NEAR(motion.worst, c.error, 1e-12) << c.before << " -> " << c.after;
  }
}

// Compares a healthy window with itself, which must give no problem, then with copies that each
// have one thing broken.
TEST(SoakMotion, AStretchThatStoppedIsReported) {
  soak::Window first;
  first.frames = 100;
  first.mainMotion = 0.012;
  first.travelMotion = first.shapeMotion = 0.5;
  first.meshChecks = first.meshChanges = 10;
  first.litFrames = 90;
  first.schemeChanges = first.patternChanges = 3;
  // Sized from the name lists, which must be long enough for the indices 9 and 2 used by the stops
  // below.
  first.overlayChanges.assign(soak::OverlayNames().size(), 4);
  first.overlayPhases.assign(soak::OverlayPhaseNames().size(), soak::MotionError{});

  std::vector<std::string> problems;
  soak::CheckStillMoving(first, first, problems);
  EXPECT_TRUE(problems.empty()) << Joined(problems);

  // Not every stop is a zero: mesh changes fall from 10 to 5 and lit frames from 90 to 10, so a
  // partial loss must be reported too.
  const std::function<void(soak::Window&)> stops[] = {
      [](soak::Window& w) { w.mainMotion = 0.0; },
      [](soak::Window& w) { w.travelMotion = 0.0; },
      [](soak::Window& w) { w.meshChanges = 5; },
      [](soak::Window& w) { w.litFrames = 10; },  // the picture went dark
      [](soak::Window& w) { w.schemeChanges = 0; },
      [](soak::Window& w) { w.patternChanges = 0; },
      [](soak::Window& w) { w.travelPhase.worst = 1e-4; },
      [](soak::Window& w) { w.overlayPhases[2].worst = 3e-5; },  // the wander froze
      [](soak::Window& w) { w.overlayChanges[9] = 0; },          // the halos stopped
  };
  for (const auto& stop : stops) {
    soak::Window last = first;
    stop(last);
    // Emptied for each stop, so that the count of exactly one belongs to this fault alone.
    problems.clear();
    soak::CheckStillMoving(first, last, problems);
    EXPECT_EQ(problems.size(), 1u) << Joined(problems);
  }
}

}  // namespace
}  // namespace orvalune
