// The pattern selector: every 910 ticks it picks the next wire pattern from
// how smooth the spectrum has been, then holds the previous one, cross-fades
// to the new one and shows it alone.
//
// The record is plain so that tools can show a given pattern: set
// fromPattern and toPattern to it (and patternClock to 0) and call Draw.
#pragma once

#include <cstdint>

#include "audio/spectrum_analyzer.h"
#include "coloring/mesh_color_grid.h"
#include "patterns/wire_patterns.h"
#include "tunnel/tunnel.h"

namespace orvalune {

inline constexpr int PatternTableRows = 5;
inline constexpr int PatternTableColumns = 5;

// Row d from smoothnessAvg[0], column e from smoothnessAvg[2].
extern const WirePattern* const PatternTable[PatternTableRows][PatternTableColumns];

// The table row and column a choice takes from the two smoothness measures.
int32_t PatternTableRow(float smoothnessAvg0);
int32_t PatternTableColumn(float smoothnessAvg2);

// Weight of the pattern being faded out: 1 up to a clock of 0.375, 0 from
// 0.625.
float FromPatternWeight(float patternClock);

struct PatternSelector {
  const WirePattern* fromPattern = &CrossedSpirals;  // faded out, or shown alone
  const WirePattern* toPattern = &CrossedSpirals;    // the latest choice
  float patternClock = 0.0f;                         // 0 to just above 1 per cycle
  int32_t patternLevel = 0;                          // level of the pattern being drawn
  float patternPhase = 0.0f;                         // this frame's travelPhase

  // For the overlay director: the latest choice came from a table row above
  // 2; fromPattern is one of PaneGrid, GlowCells and TripleBands.
  int32_t PatternRowFlag = 0;
  int32_t PatternGroupFlag = 0;

  void Tick(const SpectrumAnalyzer& analyzer);

  // Draws the pattern or the two patterns of a fade from the tunnel's
  // projected mesh (grid, ring-major) in the mesh colours.
  void Draw(float travelPhase, const ProjectedVertex* grid, const MeshColorGrid& colors);
};

}  // namespace orvalune
