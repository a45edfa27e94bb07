// The selector's timeline (a choice every 910 ticks, the fade from the 341st
// to the 569th tick after it), its table lookup and its two flags.
#include "patterns/pattern_selector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "draw_recorder.h"

namespace orvalune {
namespace {

using testing::DrawLog;
using testing::MeshFixture;
using testing::RecordingPrimitives;

// Sets only the two entries the choice is made from here: smoothness0 picks the table row and
// smoothness2 the column, so 0.8 and 0.6 lead to PatternTable[4][2].
SpectrumAnalyzer AnalyzerWith(float smoothness0, float smoothness2) {
  SpectrumAnalyzer analyzer;
  analyzer.smoothnessAvg[0] = smoothness0;
  analyzer.smoothnessAvg[2] = smoothness2;
  return analyzer;
}

// Feeds the same analyzer to each tick, so the values a choice sees are those of the call in which
// its tick falls.
void TickTimes(PatternSelector& selector, const SpectrumAnalyzer& analyzer, int ticks) {
  for (int i = 0; i < ticks; ++i) selector.Tick(analyzer);
}

// One pattern drawn at one level, as a recording to compare with.
struct Shown {
  const WirePattern* pattern;
  // 255 is full strength; during a fade two patterns share it.
  int32_t level;
};

// Draws the selector into a white mesh and checks that the calls are those
// of the given patterns at the given levels, in order.
void ExpectDraws(PatternSelector& selector, std::initializer_list<Shown> expected) {
  MeshFixture mesh;
  // On white cells a different level gives different colours, which is what lets the comparison
  // below tell levels apart.
  for (uint32_t& cell : mesh.colors.cells) cell = 0x00FFFFFFu;
  RecordingPrimitives recorder;
  selector.Draw(0.5f, mesh.grid, mesh.colors);
  const DrawLog drawn = recorder.Take();

  DrawLog wanted;
  for (const Shown& shown : expected) {
    // Uses the phase given to selector.Draw above, so the seam removes the same segments on both
    // sides.
    shown.pattern->Draw(PatternInputs(mesh.grid, mesh.colors, shown.level, 0.5f));
    // The comparison relies on Take starting the recording afresh, so that each part holds one
    // pattern's calls only.
    DrawLog part = recorder.Take();
    wanted.lines.insert(wanted.lines.end(), part.lines.begin(), part.lines.end());
    wanted.sprites.insert(wanted.sprites.end(), part.sprites.begin(), part.sprites.end());
  }
  // The loops below index both recordings by the size of the drawn one, so unequal sizes must end
  // the helper first. A failed ASSERT returns from this helper only; the calling test goes on.
  ASSERT_EQ(drawn.lines.size(), wanted.lines.size());
  ASSERT_EQ(drawn.sprites.size(), wanted.sprites.size());
  for (size_t i = 0; i < drawn.lines.size(); ++i) {
    const auto& a = drawn.lines[i];
    const auto& b = wanted.lines[i];
    ASSERT_TRUE(a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 &&
                a.color0 == b.color0 && a.color1 == b.color1)
        << "line " << i;
  }
  for (size_t i = 0; i < drawn.sprites.size(); ++i) {
    // Only the colour is compared for sprites, so a sprite in the wrong place would pass here.
    ASSERT_EQ(drawn.sprites[i].color, wanted.sprites[i].color) << "sprite " << i;
  }
}

TEST(PatternSelector, ShowsCrossedSpiralsUntilTheChoiceOnThe910thTick) {
  PatternSelector selector;
  const SpectrumAnalyzer analyzer = AnalyzerWith(0.8f, 0.6f);  // row 4, column 2
  TickTimes(selector, analyzer, 909);
  EXPECT_EQ(selector.toPattern, &CrossedSpirals);
  EXPECT_GT(selector.patternClock, 0.99f);
  EXPECT_EQ(selector.PatternRowFlag, 0);
  ExpectDraws(selector, {{&CrossedSpirals, 255}});

  // The 910th tick makes the choice: the pattern shown so far becomes fromPattern, the table cell
  // becomes toPattern, and the clock starts again at 0.
  selector.Tick(analyzer);
  EXPECT_EQ(selector.fromPattern, &CrossedSpirals);
  EXPECT_EQ(selector.toPattern, &PaneGrid);
  EXPECT_EQ(selector.patternClock, 0.0f);
  EXPECT_EQ(selector.PatternRowFlag, 1);
}

TEST(PatternSelector, FadesFromThe341stToThe569thTickAfterAChoice) {
  PatternSelector selector;
  const SpectrumAnalyzer analyzer = AnalyzerWith(0.8f, 0.6f);
  TickTimes(selector, analyzer, 910);
  ASSERT_EQ(selector.toPattern, &PaneGrid);

  TickTimes(selector, analyzer, 340);
  ExpectDraws(selector, {{&CrossedSpirals, 255}});
  selector.Tick(analyzer);  // 341st
  // One tick into the fade the weight is between 0.99 and 1, so the old level truncates to 252 to
  // 254 and the new one to 0 to 2. The incoming pattern is expected to be drawn even at level 0,
  // and after the outgoing one.
  const float a = FromPatternWeight(selector.patternClock);
  ASSERT_LT(a, 1.0f);
  ASSERT_GT(a, 0.99f);
  ExpectDraws(selector, {{&CrossedSpirals, static_cast<int32_t>(255.0 * a)},
                         {&PaneGrid, static_cast<int32_t>(255.0 * (1.0f - a))}});
  // patternLevel is the level of the incoming pattern, not of the one fading out.
  EXPECT_EQ(selector.patternLevel, static_cast<int32_t>(255.0 * (1.0f - a)));

  // 341 + 227 = 568 ticks since the choice, the last one with any weight left on the old pattern.
  // On the next the weight is exactly 0 and the old pattern is no longer drawn at all.
  TickTimes(selector, analyzer, 227);  // 568th
  EXPECT_GT(FromPatternWeight(selector.patternClock), 0.0f);
  selector.Tick(analyzer);  // 569th
  EXPECT_EQ(FromPatternWeight(selector.patternClock), 0.0f);
  ExpectDraws(selector, {{&PaneGrid, 255}});
  EXPECT_EQ(selector.patternLevel, 255);
}

TEST(PatternSelector, HalfwayThroughTheFadeBothDrawAt127) {
  PatternSelector selector;
  selector.fromPattern = &Meander;
  selector.toPattern = &BeaconGrid;
  // Set by hand, without ticks. Half of 255 is 127.5, and both levels truncate to 127, so they add
  // up to 254 rather than 255.
  selector.patternClock = 0.5f;
  ExpectDraws(selector, {{&Meander, 127}, {&BeaconGrid, 127}});
}

TEST(PatternSelector, AChoiceOfTheShownPatternGivesNoFade) {
  PatternSelector selector;
  const SpectrumAnalyzer analyzer = AnalyzerWith(0.4f, 0.45f);  // row 1, column 1
  // 450 ticks after the choice lies inside the fade window of 341 to 569. As both ends are the
  // same pattern, it must be drawn once at 255 and not twice at partial levels.
  TickTimes(selector, analyzer, 910 + 450);
  EXPECT_EQ(selector.fromPattern, &CrossedSpirals);
  EXPECT_EQ(selector.toPattern, &CrossedSpirals);
  ExpectDraws(selector, {{&CrossedSpirals, 255}});
}

TEST(PatternSelector, DrawWithoutTicksStillDraws) {
  PatternSelector selector;
  ExpectDraws(selector, {{&CrossedSpirals, 255}});
  // Draw keeps the phase it was given but leaves the clock alone; only Tick moves it.
  EXPECT_EQ(selector.patternPhase, 0.5f);
  EXPECT_EQ(selector.patternClock, 0.0f);
}

TEST(PatternSelector, GroupFlagFollowsThePatternBeingFadedOut) {
  PatternSelector selector;
  MeshFixture mesh;
  const SpectrumAnalyzer analyzer = AnalyzerWith(0.8f, 0.6f);
  TickTimes(selector, analyzer, 910);
  selector.Draw(0.1f, mesh.grid, mesh.colors);
  EXPECT_EQ(selector.PatternGroupFlag, 0);  // PaneGrid is only being faded in
  TickTimes(selector, analyzer, 700);
  selector.Draw(0.1f, mesh.grid, mesh.colors);
  EXPECT_EQ(selector.PatternGroupFlag, 0);  // shown alone, still not fromPattern

  const SpectrumAnalyzer calm = AnalyzerWith(0.2f, 0.2f);  // Herringbone, row 0
  // 910 + 700 + 210 = 1820, the second choice. It reads the calm values of its own tick, and
  // PaneGrid moves from toPattern to fromPattern.
  TickTimes(selector, calm, 210);
  EXPECT_EQ(selector.fromPattern, &PaneGrid);
  EXPECT_EQ(selector.PatternRowFlag, 0);
  selector.Draw(0.1f, mesh.grid, mesh.colors);
  EXPECT_EQ(selector.PatternGroupFlag, 1);

  for (const WirePattern* pattern : WirePatterns) {
    // With both ends equal there is no fade, and the flag can depend on this pattern alone. It
    // must be worked out anew by each Draw, as no tick comes between.
    selector.fromPattern = selector.toPattern = pattern;
    selector.Draw(0.1f, mesh.grid, mesh.colors);
    const bool group = pattern == &PaneGrid || pattern == &GlowCells || pattern == &TripleBands;
    EXPECT_EQ(selector.PatternGroupFlag, group ? 1 : 0) << pattern->name;
  }
}

// The band edges of the table row hold exactly: row 1 from 0.375, row 2
// from 0.5, .. and a value clamped to 1 wraps to row 0.
TEST(PatternSelector, TableRowEdges) {
  // The edges are multiples of 1/8, which a float holds exactly, so nextafter gives the largest
  // value still in the row below. Values out of range and NaN must also give a row that exists,
  // since the result indexes PatternTable.
  const struct {
    float smoothness;
    int32_t row;
  } cases[] = {
      {0.375f, 1}, {std::nextafter(0.375f, 0.0f), 0},
      {0.5f, 2},   {std::nextafter(0.5f, 0.0f), 1},
      {0.625f, 3}, {std::nextafter(0.625f, 0.0f), 2},
      {0.75f, 4},  {std::nextafter(0.75f, 0.0f), 3},
      {0.875f, 0}, {std::nextafter(0.875f, 0.0f), 4},
      {0.9f, 0},   {0.2f, 0},
      {-3.0f, 0},  {40.0f, 0},
      {NAN, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PatternTableRow(c.smoothness), c.row) << c.smoothness;
  }
}

TEST(PatternSelector, TableColumnEdges) {
  // These edges are about 1/7 apart (0.3929, 0.5357, ..) and not exact in a float, so each is
  // bracketed by two nearby values instead. Above the last edge the column goes back to 0.
  const struct {
    float smoothness;
    int32_t column;
  } cases[] = {
      {0.3928f, 0}, {0.3930f, 1}, {0.5356f, 1}, {0.5358f, 2}, {0.6785f, 2}, {0.6787f, 3},
      {0.8213f, 3}, {0.8215f, 4}, {0.9642f, 4}, {0.9644f, 0}, {1.0f, 0},    {0.0f, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PatternTableColumn(c.smoothness), c.column) << c.smoothness;
  }
}

TEST(PatternSelector, TableHoldsEveryPatternWithTheStatedRepeats) {
  std::map<const WirePattern*, int> cells;
  for (const auto& row : PatternTable) {
    for (const WirePattern* pattern : row) ++cells[pattern];
  }
  EXPECT_EQ(cells.size(), static_cast<size_t>(WirePatternCount));
  for (const WirePattern* pattern : WirePatterns) {
    const bool twice = pattern == &Herringbone || pattern == &SpiralLines ||
                       pattern == &DiamondWeave || pattern == &DenseRings || pattern == &ChordRings;
    // One pattern three times, five twice and the other twelve once make 3 + 10 + 12 = 25, the
    // cells of five rows by five columns.
    EXPECT_EQ(cells[pattern], pattern == &LinkedRings ? 3 : twice ? 2 : 1) << pattern->name;
  }
  // The timeline tests above count on these two cells.
  EXPECT_EQ(PatternTable[1][1], &CrossedSpirals);
  EXPECT_EQ(PatternTable[4][2], &PaneGrid);
}

}  // namespace
}  // namespace orvalune
