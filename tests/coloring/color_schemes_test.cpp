/*
 * Runs the colour schemes and checks the packed colours they write into a MeshColorGrid. Each
 * paint function takes the colouring, a phase, a weight and the grid, and the expected cells are
 * mostly built from the same palette through Packed and ScalePackedColor. The fixture builds the
 * raster tables once per suite and resets palette and ramp before each test, so at weight 1 a lit
 * column is scaled by 255. Some tests walk all of SchemeList for rules the schemes share; others
 * pin down the pattern of one scheme or a pair.
 */
#include <gtest/gtest.h>

#include <memory>

#include "coloring/color_schemes.h"
#include "coloring/scheme_painting.h"
#include "coloring_fixture.h"
#include "raster/color.h"

namespace orvalune {
namespace {

using SchemeTest = ColoringTest;

// Looks through every layer and ring of one column, because the ramp darkens whole columns; the
// first non-zero word ends the search.
bool AllBlack(const MeshColorGrid& grid, int column) {
  for (int layer = 0; layer < ColorLayers; ++layer) {
    for (int row = 0; row < MeshRings; ++row) {
      if (grid.At(layer, row, column) != 0) return false;
    }
  }
  return true;
}

TEST_F(SchemeTest, WeightZeroAndDarkColumnsAreBlackInEveryScheme) {
  coloring->Start();  // masks with marked and unmarked cells
  // A ramp of 0 has to blacken this column even at full weight, while column 16 keeps the
  // fixture's ramp of 1.
  coloring->ColumnRamp[17] = 0.0f;
  for (const NamedScheme& scheme : SchemeList) {
    auto grid = std::make_unique<MeshColorGrid>();
    scheme.paint(*coloring, 0.3f, 0.0f, *grid);
    for (int column = 0; column < MeshSlices; ++column) {
      EXPECT_TRUE(AllBlack(*grid, column)) << scheme.name << " at weight 0, column " << column;
    }
    scheme.paint(*coloring, 0.3f, 1.0f, *grid);
    EXPECT_TRUE(AllBlack(*grid, 17)) << scheme.name << " in a dark column";
    // Without this check a scheme that painted nothing at all would pass; one non-zero cell in any
    // layer is enough.
    EXPECT_FALSE(AllBlack(*grid, 16)) << scheme.name << " in a lit column";
  }
}

TEST_F(SchemeTest, EveryCellIsOverwritten) {
  coloring->Start();
  for (const NamedScheme& scheme : SchemeList) {
    auto grid = std::make_unique<MeshColorGrid>();
    // Packed colours use only the low 24 bits, so a top byte that is still set marks a cell the
    // scheme never assigned.
    for (uint32_t& cell : grid->cells) cell = 0xFFFFFFFFu;
    scheme.paint(*coloring, 0.6f, 0.5f, *grid);
    for (uint32_t cell : grid->cells) {
      ASSERT_EQ(cell >> 24, 0u) << scheme.name << " left a cell unwritten";
    }
  }
}

TEST_F(SchemeTest, SolidLayersScaleEachColumnByWeightAndRamp) {
  coloring->ColumnRamp[5] = 0.5f;
  auto grid = std::make_unique<MeshColorGrid>();
  SolidLayers(*coloring, 0.0f, 0.8f, *grid);
  // n = trunc(255 x 0.4) = 102; each byte b becomes (b x 102) >> 8.
  EXPECT_EQ(grid->At(0, 31, 5), ScalePackedColor(Packed(0), 102));
  EXPECT_EQ(grid->At(2, 0, 5), ScalePackedColor(Packed(2), 102));
  // Column 6 keeps ramp 1, so its scale comes from the weight alone: trunc(255 x 0.8) = 204.
  EXPECT_EQ(grid->At(1, 59, 6), ScalePackedColor(Packed(1), 204));
}

TEST_F(SchemeTest, PairedMixesLimitEachChannelOfTheSumBeforeScaling) {
  // Red is chosen to overflow: 200 + 100 = 300 has to stop at 255 instead of carrying into the
  // next byte.
  SetPalette({200, 0, 0}, {100, 50, 0}, {0, 0, 30});
  auto grid = std::make_unique<MeshColorGrid>();
  PairedMixes(*coloring, 0.0f, 1.0f, *grid);
  // P0 + P1 packs to red 255, green 50; scaled by 255: (255 x 255) >> 8 = 254.
  EXPECT_EQ(grid->At(0, 10, 10), ScalePackedColor(0xFF3200u, 255));
  // The literal fixes the order of the steps. Limiting first gives red (255 x 255) >> 8 = 254 and
  // green (50 x 255) >> 8 = 49. Scaling first would give 199 + 99 = 298, limited to 255, so red
  // would be 0xFF.
  EXPECT_EQ(grid->At(0, 10, 10), 0xFE3100u);
  EXPECT_EQ(grid->At(1, 10, 10), ScalePackedColor(0xC8001Eu, 255));
  EXPECT_EQ(grid->At(2, 10, 10), ScalePackedColor(0x64321Eu, 255));
}

TEST_F(SchemeTest, RowBandsPutPalette0OnThreeBandsOfSevenRings) {
  auto grid = std::make_unique<MeshColorGrid>();
  RowBands(*coloring, 0.0f, 1.0f, *grid);
  const uint32_t a = ScalePackedColor(Packed(0), 255);
  const uint32_t b = ScalePackedColor(Packed(1), 255);
  const uint32_t c = ScalePackedColor(Packed(2), 255);
  for (int row = 0; row < MeshRings; ++row) {
    // Rings 12 to 18, 32 to 38 and 52 to 58 form the bands. The three columns sampled below show
    // that the pattern does not depend on the column.
    const bool band = row % 20 >= 12 && row % 20 <= 18;
    for (int column : {0, 29, 59}) {
      EXPECT_EQ(grid->At(0, row, column), band ? a : b) << "row " << row;
      EXPECT_EQ(grid->At(1, row, column), band ? a : b) << "row " << row;
      EXPECT_EQ(grid->At(2, row, column), band ? a : c) << "row " << row;
    }
  }
}

TEST_F(SchemeTest, CheckerboardsFixedBoardHasTenByTenCells) {
  auto grid = std::make_unique<MeshColorGrid>();
  // The odd phase shows that layers 0 and 2 stand still; only layer 1 travels, which the next test
  // covers.
  Checkerboards(*coloring, 0.37f, 1.0f, *grid);
  const uint32_t a = ScalePackedColor(Packed(0), 255);
  for (int row = 0; row < MeshRings; ++row) {
    for (int column = 0; column < MeshSlices; ++column) {
      // The corner cell at ring 0, column 0 is dark and the cell starting at column 10 is lit.
      // Dark cells are plain 0, not another palette colour.
      const bool lit = ((row / 10) + (column / 10)) % 2 == 1;
      ASSERT_EQ(grid->At(0, row, column), lit ? a : 0u) << row << ", " << column;
      ASSERT_EQ(grid->At(2, row, column), ScalePackedColor(Packed(2), 255));
    }
  }
}

TEST_F(SchemeTest, CheckerboardsTravellingBoardShiftsOneColumnPerSixtiethOfPhase) {
  // At phase 0 the layer-1 column term changes every 10 columns, exactly on
  // columns 10, 20, ...  (in single precision column 10 would stay on the
  // first cell).  Half a slice past phase j/60 the edges sit on columns
  // j + 1 + 10m, clear of the rounding of the phase itself.
  const uint32_t b = ScalePackedColor(Packed(1), 255);
  auto grid = std::make_unique<MeshColorGrid>();
  struct Case {
    float phase;
    int firstEdge;
  };
  Case cases[61] = {{0.0f, 0}};
  // The last case, j = 59, has its first edge at 60, which is column 0 again, so the board has
  // gone once round and matches phase 0.
  for (int j = 0; j < 60; ++j) cases[j + 1] = {static_cast<float>((j + 0.5) / 60.0), j + 1};
  for (const Case& c : cases) {
    Checkerboards(*coloring, c.phase, 1.0f, *grid);
    for (int column = 0; column < MeshSlices; ++column) {
      // Adding 60 keeps the dividend from going negative left of the first edge. With firstEdge 1,
      // column 0 gives 59 / 10 = 5, the last cell of the round.
      const int cell = ((column - c.firstEdge + 60) % 60) / 10;
      // Rings 0 and 15 lie in neighbouring rows of cells, so both parities of the board are
      // checked.
      for (int row : {0, 15}) {
        const bool lit = (cell + row / 10) % 2 == 1;
        ASSERT_EQ(grid->At(1, row, column), lit ? b : 0u)
            << "phase " << c.phase << ", row " << row << ", column " << column;
      }
    }
  }
}

TEST_F(SchemeTest, DiagonalBandsFollowRingPlusSlice) {
  // A/B bands 15 steps of r + c wide; layer 1 shows C where (r + c) mod 30
  // lies in 18..25.  The band edge of layer 1 falls on the right cells only
  // in double arithmetic.
  auto grid = std::make_unique<MeshColorGrid>();
  DiagonalBands(*coloring, 0.0f, 1.0f, *grid);
  const uint32_t a = ScalePackedColor(Packed(0), 255);
  const uint32_t b = ScalePackedColor(Packed(1), 255);
  const uint32_t c = ScalePackedColor(Packed(2), 255);
  for (int row = 0; row < MeshRings; ++row) {
    for (int column = 0; column < MeshSlices; ++column) {
      const int sum = row + column;
      // Sums 0 to 14 show B, 15 to 29 show A, and 30 starts again with B.
      const uint32_t base = (sum / 15) % 2 == 1 ? a : b;
      // The C stripe lies inside the A half: sums 15 to 17 are A, 18 to 25 are C, and 26 to 29 are
      // A again.
      const bool third = sum % 30 >= 18 && sum % 30 <= 25;
      ASSERT_EQ(grid->At(0, row, column), base) << row << ", " << column;
      ASSERT_EQ(grid->At(1, row, column), third ? c : base) << row << ", " << column;
      ASSERT_EQ(grid->At(2, row, column), base) << row << ", " << column;
    }
  }
}

TEST_F(SchemeTest, ColumnSweepRunsThroughTheFourStepCycleAlongTheTunnel) {
  auto grid = std::make_unique<MeshColorGrid>();
  ColumnSweep(*coloring, 0.0f, 1.0f, *grid);
  // Palette 2 comes up twice, between 0 and 1 on the way out and on the way back, so columns 15
  // and 45 match.
  const int cycle[4] = {0, 2, 1, 2};
  for (int step = 0; step < 4; ++step) {
    const int column = 15 * step;
    for (int layer = 0; layer < ColorLayers; ++layer) {
      EXPECT_EQ(grid->At(layer, 21, column), ScalePackedColor(Packed(cycle[step]), 255))
          << "column " << column;
    }
  }
}

TEST_F(SchemeTest, DriftingBlendKeepsNegativePositionsInsideThePalette) {
  // Column 0 at phase 0.5 with drift 0.3: y = -0.8, so f = -0.8.
  coloring->paletteDrift = 0.3f;
  auto grid = std::make_unique<MeshColorGrid>();
  DriftingBlend(*coloring, 0.5f, 1.0f, *grid);
  const Palette& p = coloring->palette;
  // The two-colour blend is read at f and the three-colour blend of layer 2 at twice that, -1.6;
  // layer 1 stays on palette 1.
  EXPECT_EQ(grid->At(0, 3, 0), ScalePackedColor(PackColor(BlendPalette2(p, -0.8f)), 255));
  EXPECT_EQ(grid->At(1, 3, 0), ScalePackedColor(Packed(1), 255));
  EXPECT_EQ(grid->At(2, 3, 0), ScalePackedColor(PackColor(BlendPalette3(p, -1.6f)), 255));
  // 0.6 P0 + 0.4 P1 in red: 0.6 x 200 + 0.4 x 30 = 132, then scaled by 255.
  EXPECT_EQ(Channel(grid->At(0, 3, 0), 2), (132u * 255u) >> 8);
}

TEST_F(SchemeTest, MaskSchemesFollowTheirGrids) {
  coloring->TrailMask[MeshIndex(4, 9)] = 1;
  coloring->CellPick[MeshIndex(4, 9)] = 2;
  // Cell (5, 9) has a pick but no trail mark, so the two schemes must disagree there, and (6, 9)
  // relies on both grids starting at 0 because Start is not called.
  coloring->CellPick[MeshIndex(5, 9)] = 1;
  auto grid = std::make_unique<MeshColorGrid>();
  const uint32_t a = ScalePackedColor(Packed(0), 255);
  const uint32_t b = ScalePackedColor(Packed(1), 255);
  const uint32_t c = ScalePackedColor(Packed(2), 255);

  TrailScheme(*coloring, 0.0f, 1.0f, *grid);
  EXPECT_EQ(grid->At(0, 4, 9), a);
  EXPECT_EQ(grid->At(1, 4, 9), a);
  EXPECT_EQ(grid->At(2, 4, 9), c);
  for (int layer = 0; layer < ColorLayers; ++layer) EXPECT_EQ(grid->At(layer, 5, 9), b);

  RandomCells(*coloring, 0.0f, 1.0f, *grid);
  for (int layer = 0; layer < ColorLayers; ++layer) {
    EXPECT_EQ(grid->At(layer, 4, 9), c);
    EXPECT_EQ(grid->At(layer, 5, 9), b);
    EXPECT_EQ(grid->At(layer, 6, 9), a);
  }
}

TEST_F(SchemeTest, PulsedColumnsSplitTheMiddleLayerIntoTwoHalves) {
  auto grid = std::make_unique<MeshColorGrid>();
  // With a white palette the layers can differ only in brightness, so the comparisons below test
  // the pulse and not the hue.
  SetPalette({255, 255, 255}, {255, 255, 255}, {255, 255, 255});
  PulsedColumns(*coloring, 0.2f, 1.0f, *grid);
  // half = 127 for each of palette[1] and palette[2]: 126 + 126 per channel.
  EXPECT_EQ(grid->At(1, 0, 0), 0xFCFCFCu);
  int pulsedColumns = 0;
  for (int column = 0; column < MeshSlices; ++column) {
    // Different rings on the two outer layers have to agree, so the pulse may depend on the column
    // alone.
    EXPECT_EQ(grid->At(0, 7, column), grid->At(2, 44, column));
    if (grid->At(0, 0, column) != 0) ++pulsedColumns;
  }
  // Two humps per unit of travel: neither all dark nor all lit.
  EXPECT_GT(pulsedColumns, 0);
  EXPECT_LT(pulsedColumns, MeshSlices);
}

TEST(SchemeList, NamesEverySchemeOnce) {
  for (int i = 0; i < SchemeCount; ++i) {
    // Other tests compare and report schemes by name, which works only if each function leads back
    // to its own entry.
    EXPECT_STREQ(SchemeName(SchemeList[i].paint), SchemeList[i].name);
    for (int j = i + 1; j < SchemeCount; ++j) EXPECT_NE(SchemeList[i].paint, SchemeList[j].paint);
  }
  // Schemes placed in SchemeTable have to be known to SchemeName as well.
  for (const auto& row : MeshColoring::SchemeTable) {
    for (ColorScheme scheme : row) EXPECT_STRNE(SchemeName(scheme), "");
  }
}

}  // namespace
}  // namespace orvalune
