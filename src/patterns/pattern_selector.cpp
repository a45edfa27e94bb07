#include "patterns/pattern_selector.h"

#include "patterns/pattern_frame.h"
#include "raster/scalar_math.h"

namespace orvalune {

constinit const WirePattern* const PatternTable[PatternTableRows][PatternTableColumns] = {
    {&Herringbone, &SpiralLines, &SpiralLines, &GlowCheckerboard, &BeaconGrid},
    {&Herringbone, &CrossedSpirals, &CrossedBoxes, &DiamondLattice, &ChevronSpirals},
    {&BrickWall, &LinkedRings, &DiamondWeave, &DiamondWeave, &LengthwiseLines},
    {&Meander, &LinkedRings, &LinkedRings, &DenseRings, &ChordRings},
    {&TripleBands, &GlowCells, &PaneGrid, &DenseRings, &ChordRings},
};

namespace {

constexpr float PatternClockStep = 0.0011f;  // a choice every 910 ticks

// Five equal bands of the shaped value; a value clamped to exactly 1 wraps
// round to index 0.  Kept in double: the band edges (row 1 from a
// smoothness of 0.375, row 2 from 0.5, ..) hold only with the wider
// arithmetic.
int32_t TableIndex(float smoothness, float gain, float offset) {
  double a = static_cast<double>(gain) * static_cast<double>(smoothness) - offset;
  if (a > 1.0) a = 1.0;
  if (a < 0.0) a = 0.0;
  return TruncToInt(5.0 * a + 5.0) % 5;
}

bool ShowsGroupPattern(const WirePattern* pattern) {
  return pattern == &PaneGrid || pattern == &GlowCells || pattern == &TripleBands;
}

}  // namespace

int32_t PatternTableRow(float smoothnessAvg0) { return TableIndex(smoothnessAvg0, 1.6f, 0.4f); }

int32_t PatternTableColumn(float smoothnessAvg2) { return TableIndex(smoothnessAvg2, 1.4f, 0.35f); }

float FromPatternWeight(float patternClock) {
  return Ramp4(static_cast<float>(1.0 - static_cast<double>(patternClock)));
}

void PatternSelector::Tick(const SpectrumAnalyzer& analyzer) {
  const double s = static_cast<double>(patternClock) + static_cast<double>(PatternClockStep);
  patternClock = static_cast<float>(s);
  if (!(s > 1.0)) return;

  patternClock = 0.0f;
  fromPattern = toPattern;
  const int32_t row = PatternTableRow(analyzer.smoothnessAvg[0]);
  const int32_t column = PatternTableColumn(analyzer.smoothnessAvg[2]);
  toPattern = PatternTable[row][column];
  PatternRowFlag = row > 2 ? 1 : 0;
}

void PatternSelector::Draw(float travelPhase, const ProjectedVertex* grid,
                           const MeshColorGrid& colors) {
  patternPhase = travelPhase;
  const float a = FromPatternWeight(patternClock);
  const auto b = static_cast<float>(1.0 - static_cast<double>(a));

  if (a == 0.0f || b == 0.0f || fromPattern == toPattern) {
    patternLevel = 255;
    const WirePattern* shown = a == 0.0f ? toPattern : fromPattern;
    shown->Draw(PatternInputs(grid, colors, patternLevel, patternPhase));
  } else {
    // The two levels add up to 254 or 255, so the wireframe keeps its
    // brightness through the fade.
    patternLevel = TruncToInt(255.0 * static_cast<double>(a));
    fromPattern->Draw(PatternInputs(grid, colors, patternLevel, patternPhase));
    patternLevel = TruncToInt(255.0 * static_cast<double>(b));
    toPattern->Draw(PatternInputs(grid, colors, patternLevel, patternPhase));
  }

  // Describes the previous choice through the whole cycle, fade included.
  PatternGroupFlag = ShowsGroupPattern(fromPattern) ? 1 : 0;
}

}  // namespace orvalune
