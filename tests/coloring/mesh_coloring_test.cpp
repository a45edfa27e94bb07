/*
 * Checks the steps of MeshColoring one at a time: Start fills the random grids, Tick moves gains,
 * phases and the scheme fade, UpdatePalette and UpdateColumnRamp prepare the colours, and FillGrid
 * paints one scheme or the sum of two. The analyzer's fields are set by hand and its own Analyze
 * and Tick are not called, so each input holds still while the colouring ticks. The random
 * generator is state shared by the whole program, so the Start tests seed it first and depend on
 * the exact order of draws. Only the FillGrid tests use the fixture, since painting needs its
 * raster tables, palette and lit ramp.
 */
#include <gtest/gtest.h>

#include <memory>

#include "coloring/color_schemes.h"
#include "coloring/mesh_coloring.h"
#include "coloring_fixture.h"
#include "raster/random_unit.h"

namespace orvalune {
namespace {

// Gives a colouring with its default members, without the palette and ramp the fixture would set.
std::unique_ptr<MeshColoring> FreshColoring() { return std::make_unique<MeshColoring>(); }

// --- start-up step ---------------------------------------------------------

TEST(MeshColoringStart, ReplaysWalkersThenCellPickFromTheSharedGenerator) {
  auto coloring = FreshColoring();
  for (int32_t& cell : coloring->TrailMask) cell = 1;  // cleared first
  SetRandomState(12345u);
  coloring->Start();
  // Kept for the end of the test: an extra draw after the last cell would leave both grids right
  // and show up only in the generator's state.
  const uint32_t stateAfter = RandomState();

  SetRandomState(12345u);
  int32_t mask[MeshVertices] = {};
  for (int walker = 0; walker < 3; ++walker) {
    // Two draws per walker are thrown away. They still count, because leaving them out would shift
    // every later step and pick.
    RandomUnit();
    RandomUnit();
    // The walkers start on the diagonal at (0, 0), (20, 20) and (40, 40).
    int row = 20 * walker;
    int column = 20 * walker;
    for (int step = 0; step < 600; ++step) {
      // One draw decides each step: 0.25 for each ring direction, 0.285 for a higher column and
      // 0.215 for a lower one. The trail therefore drifts by about 0.07 x 600 = 42 columns on
      // average.
      const float u = RandomUnit();
      if (u < 0.25f) {
        ++row;
      } else if (u < 0.5f) {
        --row;
      } else if (u < 0.785) {
        ++column;
      } else {
        --column;
      }
      // The walk keeps unwrapped coordinates, which may go negative or past the mesh; WrapMesh is
      // applied only when marking. Each step marks a cross of five cells, so the trail is three
      // cells wide.
      mask[MeshIndex(WrapMesh(row), WrapMesh(column))] = 1;
      mask[MeshIndex(WrapMesh(row + 1), WrapMesh(column))] = 1;
      mask[MeshIndex(WrapMesh(row - 1), WrapMesh(column))] = 1;
      mask[MeshIndex(WrapMesh(row), WrapMesh(column + 1))] = 1;
      mask[MeshIndex(WrapMesh(row), WrapMesh(column - 1))] = 1;
    }
  }
  for (int i = 0; i < MeshVertices; ++i) ASSERT_EQ(coloring->TrailMask[i], mask[i]) << "cell " << i;

  // CellPick: columns outer, rows inner.
  for (int column = 0; column < MeshSlices; ++column) {
    for (int row = 0; row < MeshRings; ++row) {
      const float u = RandomUnit();
      // The limits are doubles and the draw is a float, so the comparison is made in double; pick
      // 2 gets the slightly larger share of 0.34.
      const int expected = u < 0.33 ? 0 : (u < 0.66 ? 1 : 2);
      ASSERT_EQ(coloring->CellPick[MeshIndex(row, column)], expected) << row << ", " << column;
    }
  }
  EXPECT_EQ(RandomState(), stateAfter);

  // Every walker's first step lands next to its start, whose cross covers it.
  EXPECT_EQ(coloring->TrailMask[MeshIndex(0, 0)], 1);
  EXPECT_EQ(coloring->TrailMask[MeshIndex(20, 20)], 1);
  EXPECT_EQ(coloring->TrailMask[MeshIndex(40, 40)], 1);
}

TEST(MeshColoringStart, ASecondRunDrawsNewGrids) {
  auto first = FreshColoring();
  auto second = FreshColoring();
  SetRandomState(1u);
  // The seed is set once, so the second colouring carries on where the first left the generator.
  first->Start();
  second->Start();
  int differences = 0;
  for (int i = 0; i < MeshVertices; ++i) {
    differences += first->TrailMask[i] != second->TrailMask[i];
    differences += first->CellPick[i] != second->CellPick[i];
  }
  // The limit is far below what is expected: two independent picks alone differ in about two cells
  // out of three.
  EXPECT_GT(differences, 100);
}

// --- per-tick step: gains and phases -------------------------------------

TEST(MeshColoringTick, GainsStepTowardTheirSharesAndStayWithinZeroToOne) {
  // The share is part / (part + other). With both at 0 it is 0 / 0, a NaN, and a NaN compares
  // false with 0.4, so it lands in the "not above" branch of either gain.
  struct Case {
    float part, other, start, expected;
  };
  // palette1Gain: share of peakTrail[0] against peakTrail[6]; above 0.4 drops.
  const Case gainCases[] = {
      {0.0f, 0.0f, 0.5f, 0.504f},                              // undefined share rises
      {1.0f, 0.0f, 0.5f, 0.496f}, {0.4f, 0.6f, 0.5f, 0.504f},  // exactly 0.4 is not above
      {1.0f, 0.0f, 0.002f, 0.0f}, {0.0f, 1.0f, 0.998f, 1.0f},
  };
  // One tick moves the gain by 0.004, and the result is limited: 0.002 - 0.004 stops at 0, and
  // 0.998 + 0.004 stops at 1.
  for (const Case& c : gainCases) {
    auto coloring = FreshColoring();
    SpectrumAnalyzer analyzer;
    analyzer.peakTrail[0] = c.part;
    analyzer.peakTrail[6] = c.other;
    coloring->palette1Gain = c.start;
    coloring->Tick(analyzer);
    EXPECT_NEAR(coloring->palette1Gain, c.expected, 1e-6f) << c.part << " / " << c.other;
  }
  // pulseMix: share of peakPower[2] against peakTrail[2]; above 0.4 rises.
  const Case mixCases[] = {
      {0.0f, 0.0f, 0.5f, 0.494f},  // undefined share drops
      {1.0f, 0.0f, 0.5f, 0.506f},
      {0.0f, 0.0f, 0.003f, 0.0f},
      {1.0f, 1.0f, 0.997f, 1.0f},
  };
  // This gain moves by 0.006 and in the opposite sense. The last case has a share of 1 / 2, so
  // 0.997 + 0.006 is cut to 1.
  for (const Case& c : mixCases) {
    auto coloring = FreshColoring();
    SpectrumAnalyzer analyzer;
    analyzer.peakPower[2] = c.part;
    analyzer.peakTrail[2] = c.other;
    coloring->pulseMix = c.start;
    coloring->Tick(analyzer);
    EXPECT_NEAR(coloring->pulseMix, c.expected, 1e-6f) << c.part << " / " << c.other;
  }
}

TEST(MeshColoringTick, PhasesWrapInBothDirections) {
  struct Case {
    float peak3, startDrift, expectedDrift;
  };
  // The three cases fit a change of 0.0015 - 0.0078 x peak[3] per tick. At 0.5 that is 0.0015 -
  // 0.0039 = -0.0024; at 0.8333 it is -0.005, so 0.001 becomes -0.004 and wraps to 0.996.
  const Case cases[] = {
      {1.0833333f / 1.3f, 0.001f, 0.996f},  // a decrease of 0.005 wraps below 0
      {0.0f, 0.9995f, 0.001f},              // peak[3] = 0 drifts up by 0.0015
      {0.5f, 0.5f, 0.4976f},
  };
  for (const Case& c : cases) {
    auto coloring = FreshColoring();
    SpectrumAnalyzer analyzer;
    analyzer.peak[3] = c.peak3;
    coloring->paletteDrift = c.startDrift;
    coloring->Tick(analyzer);
    EXPECT_NEAR(coloring->paletteDrift, c.expectedDrift, 1e-6f) << "from " << c.startDrift;
  }

  auto coloring = FreshColoring();
  SpectrumAnalyzer analyzer;
  coloring->stripeSwing = 0.99995f;
  coloring->Tick(analyzer);  // + 0.0001 in silence
  EXPECT_NEAR(coloring->stripeSwing, 0.00005f, 1e-6f);
  // Full level on these three adds 0.0003 to the silent step of 0.0001, so 0.00005 moves on to
  // 0.00045.
  analyzer.level[0] = analyzer.level[8] = analyzer.level[9] = 1.0f;
  coloring->Tick(analyzer);
  EXPECT_NEAR(coloring->stripeSwing, 0.00045f, 1e-6f);
}

// --- per-tick step: scheme choice and fade ---------------------------------

TEST(MeshColoringSchedule, ChoosesFromSmoothnessAndBandShare) {
  struct Case {
    float smoothness;   // smoothnessAvg[1]
    float averages[4];  // levelAverage[0..3]
    ColorScheme expected;
    int32_t columnFlag;
  };
  // The column comes from a = 1.6 x smoothness - 0.1, cut into five: 0.35 gives 0.46, and 5 x 0.46
  // = 2.3 is column 2. The row comes from the share of averages 0 and 3 in the sum of all four,
  // for example 2 / 4.5 = 0.44. In these cases the flag is 1 for columns 3 and 4 and 0 for the
  // others.
  const Case cases[] = {
      {0.0f, {0, 0, 0, 0}, SolidLayers, 0},     // silence: row 0, column 0
      {0.6875f, {0, 0, 0, 0}, SolidLayers, 0},  // a = 1 wraps to column 0, not 4
      {0.9f, {0, 0, 0, 0}, SolidLayers, 0},
      // a = 0.6 exactly when 1.6 x 0.4375 - 0.1 is taken in double: column 3.
      {0.4375f, {0, 0, 0, 0}, DiagonalBands, 1},
      {0.35f, {0, 0, 0, 0}, ColumnSweep, 0},            // a = 0.46: column 2
      {0.3f, {1, 1, 1, 1}, RowBands, 0},                // share 0.5: row 1
      {0.0f, {1, 1.25f, 1.25f, 1}, RandomCells, 0},     // share 0.44: row 1
      {0.6f, {1, 1.5f, 1.5f, 1}, PulsedColumns, 1},     // share 0.4: row 2, column 4
      {0.4375f, {1, 1.5f, 1.5f, 1}, Checkerboards, 1},  // row 2, column 3
      {0.35f, {1, 0, 0, 1}, ColumnSweep, 0},            // outer bands only: c = 0, row 0
  };
  for (const Case& c : cases) {
    auto coloring = FreshColoring();
    SpectrumAnalyzer analyzer;
    analyzer.smoothnessAvg[1] = c.smoothness;
    for (int k = 0; k < 4; ++k) analyzer.levelAverage[k] = c.averages[k];
    // Starts from the opposite value, so the check below passes only if Tick really writes the
    // flag.
    coloring->SchemeColumnFlag = 1 - c.columnFlag;
    coloring->Tick(analyzer);
    EXPECT_STREQ(SchemeName(coloring->toScheme), SchemeName(c.expected))
        << "smoothness " << c.smoothness << ", averages " << c.averages[0] << " " << c.averages[1]
        << " " << c.averages[2] << " " << c.averages[3];
    EXPECT_EQ(coloring->SchemeColumnFlag, c.columnFlag) << "smoothness " << c.smoothness;
    EXPECT_EQ(coloring->fromScheme, TrailScheme);
    // The tick that makes the choice does not advance the fade, so the old scheme is still shown
    // alone.
    EXPECT_EQ(coloring->schemeFade, 0.0f);
  }
}

TEST(MeshColoringSchedule, FadeRunsFor417TicksAndKeepsItsChoice) {
  auto coloring = FreshColoring();
  SpectrumAnalyzer analyzer;
  analyzer.smoothnessAvg[1] = 0.4375f;  // DiagonalBands, column 3
  coloring->Tick(analyzer);
  ASSERT_EQ(coloring->toScheme, DiagonalBands);
  ASSERT_EQ(coloring->SchemeColumnFlag, 1);

  // The music changes mid-fade: no new choice, the flag keeps its value.
  analyzer.smoothnessAvg[1] = 0.0f;
  // Each fading tick adds 0.0024, so 416 ticks reach 0.9984, still short of 1.
  for (int tick = 1; tick <= 416; ++tick) {
    coloring->Tick(analyzer);
    ASSERT_EQ(coloring->fromScheme, TrailScheme) << "fading tick " << tick;
    ASSERT_EQ(coloring->toScheme, DiagonalBands);
    ASSERT_EQ(coloring->SchemeColumnFlag, 1);
  }
  EXPECT_NEAR(coloring->schemeFade, 416 * 0.0024, 1e-4);
  coloring->Tick(analyzer);  // the 417th fading tick passes 1
  // The finishing tick only hands over: the new scheme becomes the shown one and the fade returns
  // to 0, while the next choice waits for another tick.
  EXPECT_EQ(coloring->fromScheme, DiagonalBands);
  EXPECT_EQ(coloring->schemeFade, 0.0f);

  coloring->Tick(analyzer);  // idle again: the next choice
  EXPECT_EQ(coloring->toScheme, SolidLayers);
  EXPECT_EQ(coloring->SchemeColumnFlag, 0);
}

TEST(MeshColoringSchedule, AChoiceEqualToTheShownSchemeStartsNoFade) {
  auto coloring = FreshColoring();
  // Silence picks SolidLayers, which is already on show. The choice repeats on each tick without
  // ever starting the fade counter.
  coloring->fromScheme = coloring->toScheme = SolidLayers;
  SpectrumAnalyzer silence;
  for (int tick = 0; tick < 3; ++tick) {
    coloring->Tick(silence);
    EXPECT_EQ(coloring->fromScheme, SolidLayers);
    EXPECT_EQ(coloring->toScheme, SolidLayers);
    EXPECT_EQ(coloring->schemeFade, 0.0f);
  }
}

// --- per-frame step --------------------------------------------------------

TEST(MeshColoringPalette, FollowsHuesGainsAndPeaks) {
  auto coloring = FreshColoring();
  SpectrumAnalyzer analyzer;
  analyzer.dominantBinAvg[0] = 0.2f;
  analyzer.dominantBinAvg[1] = 0.1f;
  analyzer.dominantBinAvg[2] = 0.3f;

  analyzer.peak[6] = 0.2f;  // at or below 0.2 palette[2] is black
  coloring->palette1Gain = 0.0f;
  coloring->UpdatePalette(analyzer);
  // The mid peak is still 0 here, yet the hue shows at full strength, because pulseMix has not
  // been raised from its start value.
  EXPECT_EQ(coloring->palette.colors[0], HueToColor(0.3f));
  EXPECT_EQ(coloring->palette.colors[1], ColorRGB());
  // Just above the threshold the colour need not be exactly zero, only dark enough to pack to 0,
  // so the packed word is compared. At 0.1 below, the exact black is required.
  EXPECT_EQ(PackColor(coloring->palette.colors[2]), 0u);  // 0.2f is a hair above 0.2
  analyzer.peak[6] = 0.1f;
  coloring->UpdatePalette(analyzer);
  EXPECT_EQ(coloring->palette.colors[2], ColorRGB());

  analyzer.peak[6] = 1.0f;
  analyzer.peak[2] = 0.5f;
  coloring->palette1Gain = 1.0f;
  coloring->pulseMix = 1.0f;  // palette[0] fully follows the mid peak
  coloring->UpdatePalette(analyzer);
  // Half of the hue, each channel's fraction dropped on the way.
  EXPECT_EQ(coloring->palette.colors[0], ScaleColor(1.0f, ScaleColor(0.5f, HueToColor(0.3f))));
  EXPECT_EQ(coloring->palette.colors[1], HueToColorSharp(0.45f));
  // The hue works out to 1.5 x 0.1 + 0.75 = 0.9, at full brightness because peak[6] is 1.
  EXPECT_EQ(coloring->palette.colors[2], HueToColor(static_cast<float>(1.5 * 0.1f + 0.75)));
}

TEST(MeshColoringRamp, DarkColumnSitsAtSixtyTimesThePhase) {
  auto coloring = FreshColoring();
  // The 60 phases put the dark column on each slice in turn, so the neighbours taken modulo 60
  // also cover the seam between columns 59 and 0.
  for (int j = 0; j < MeshSlices; ++j) {
    coloring->UpdateColumnRamp(static_cast<float>(j) / 60.0f);
    EXPECT_EQ(coloring->ColumnRamp[j], 0.0f) << "phase " << j << "/60";
    EXPECT_EQ(coloring->ColumnRamp[(j + 1) % 60], 1.0f) << "phase " << j << "/60";
    // The two sides of the dark column differ: the next column is already at 1, while the one
    // before is almost black. One slice is 1/60 of the round, and 3 x (1/60) x (1/60) = 3/3600,
    // about 0.0008.
    EXPECT_NEAR(coloring->ColumnRamp[(j + 59) % 60], 3.0 / 3600.0, 1e-5) << "phase " << j;
    for (float ramp : coloring->ColumnRamp) {
      EXPECT_GE(ramp, 0.0f);
      EXPECT_LE(ramp, 1.0f);
    }
  }
}

using MeshColoringFill = ColoringTest;

TEST_F(MeshColoringFill, ShowsOneSchemeAtFullWeightOutsideAFade) {
  coloring->fromScheme = RowBands;
  // A different incoming scheme is set on purpose, so any trace of it at fade 0 would change the
  // cells.
  coloring->toScheme = Checkerboards;
  auto expected = std::make_unique<MeshColorGrid>();

  coloring->schemeFade = 0.0f;  // fade just begun: only the old scheme
  coloring->FillGrid(0.4f);
  RowBands(*coloring, 0.4f, 1.0f, *expected);
  for (int i = 0; i < ColorLayers * MeshVertices; ++i) {
    ASSERT_EQ(coloring->colorGrid.cells[i], expected->cells[i]);
  }

  coloring->schemeFade = 1.0f;  // nothing left of the old scheme
  coloring->FillGrid(0.4f);
  Checkerboards(*coloring, 0.4f, 1.0f, *expected);
  for (int i = 0; i < ColorLayers * MeshVertices; ++i) {
    ASSERT_EQ(coloring->colorGrid.cells[i], expected->cells[i]);
  }
}

TEST_F(MeshColoringFill, FadeAddsTwoWeightedSchemesWithoutCarries) {
  // The brightest palette and full ramp push every channel to its limit.
  SetPalette({255, 255, 255}, {255, 255, 255}, {255, 255, 255});
  // Fills the trail and pick grids, so the mask schemes paint with all their colours and not just
  // the one for empty cells.
  coloring->Start();
  coloring->stripeSwing = 0.3f;
  coloring->paletteDrift = 0.6f;
  coloring->schemeFade = 0.7f;
  auto outgoing = std::make_unique<MeshColorGrid>();
  auto incoming = std::make_unique<MeshColorGrid>();
  for (const NamedScheme& from : SchemeList) {
    for (const NamedScheme& to : SchemeList) {
      // A fade joins two different schemes, so equal pairs are left out.
      if (from.paint == to.paint) continue;
      coloring->fromScheme = from.paint;
      coloring->toScheme = to.paint;
      coloring->FillGrid(0.25f);
      // The two weights add up to 1. For a scheme that scales like SolidLayers they give
      // trunc(76.5) = 76 and 178, so white becomes 75 + 177 = 252, which still fits in a byte.
      from.paint(*coloring, 0.25f, 1.0f - 0.7f, *outgoing);
      to.paint(*coloring, 0.25f, 0.7f, *incoming);
      int carried = -1;  // the first word whose sum is not per channel
      for (int i = 0; i < ColorLayers * MeshVertices && carried < 0; ++i) {
        const uint32_t sum = coloring->colorGrid.cells[i];
        // A carry out of the top colour channel would land in this byte; a carry between channels
        // shows in the comparison below.
        bool perChannel = (sum >> 24) == 0;
        for (int channel = 0; channel < 3; ++channel) {
          perChannel =
              perChannel && Channel(sum, channel) == Channel(outgoing->cells[i], channel) +
                                                         Channel(incoming->cells[i], channel);
        }
        if (!perChannel) carried = i;
      }
      // One assertion per pair names the two schemes and the first bad word, instead of failing
      // once for each cell.
      ASSERT_EQ(carried, -1) << from.name << " + " << to.name;
    }
  }
}

}  // namespace
}  // namespace orvalune
