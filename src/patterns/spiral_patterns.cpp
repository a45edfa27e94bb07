// The seven patterns with diagonal segments: three follow whole diagonals
// of the mesh, which wind once around the tunnel over its sixty columns and
// so show as spirals; four place short diagonals in periodic cells.
#include "patterns/pattern_walk.h"
#include "patterns/wire_patterns.h"

namespace orvalune {

namespace {

constexpr SpiralStrand SpiralLinesStrands[] = {
    {RowsRising, DiagonalSegment, DiagonalSegment, MeshSlices, {2, 0, 2, 1}, 4},
};

// Layer 2 where the plain sum row + column (0..118, not wrapped) is 0, 1 or
// 2 modulo 18, else layer 0: the marks drift across the chevrons.
constexpr int32_t ChevronMarks(int32_t row, int32_t column) {
  return (row + column) % 18 <= 2 ? 2 : 0;
}

// Runs of four counter-diagonals and four diagonals make each spiral a row
// of chevrons; the counter-diagonals end off the spiral.
constexpr SpiralStrand ChevronSpiralsStrands[] = {
    {RowsRising, CounterDiagonal, DiagonalSegment, 4, {}, 1, ChevronMarks},
};

constexpr SpiralStrand CrossedSpiralsStrands[] = {
    {RowsRising, DiagonalSegment, DiagonalSegment, MeshSlices, {2, 0}, 2},
    {RowsFalling, CounterDiagonal, CounterDiagonal, MeshSlices, {2, 1}, 2},
};

constexpr PatternRule HerringboneRules[] = {
    {1, DiagonalSegment, Rows(2, {1}) & Columns(2, {1}), Layers(0, 0)},
    {2, CounterDiagonal, Rows(2, {1}) & Columns(2, {0}), Layers(1, 1)},
};

constexpr PatternRule DiamondLatticeRules[] = {
    {1, RingSegment, Rows(3, {2}) & Columns(3, {1}), Layers(1, 1)},
    {1, RingSegment, Rows(3, {2}) & Columns(3, {0, 2}), Layers(2, 2)},
    {2, LengthwiseSegment, Columns(3, {2}) & Rows(3, {1}), Layers(1, 1)},
    {2, LengthwiseSegment, Columns(3, {2}) & Rows(3, {0, 2}), Layers(2, 2)},
    {3, DiagonalSegment, (Columns(3, {0}) & Rows(3, {1})) | (Columns(3, {1}) & Rows(3, {0})),
     Layers(0, 0)},
    {4, CounterDiagonal, (Columns(3, {0}) & Rows(3, {1})) | (Columns(3, {1}) & Rows(3, {2})),
     Layers(0, 0)},
};

// Cells (a, b): r mod 6 = a and c mod 6 = b.
constexpr PatternRule DiamondWeaveRules[] = {
    {1, RingSegment, Cells(6, 6, {{1, 0}, {4, 3}}), Layers(0, 2)},
    {1, RingSegment, Cells(6, 6, {{4, 0}, {1, 3}}), Layers(2, 0)},
    {2, LengthwiseSegment, Cells(6, 6, {{0, 1}, {3, 4}}), Layers(0, 2)},
    {2, LengthwiseSegment, Cells(6, 6, {{0, 4}, {3, 1}}), Layers(2, 0)},
    {3, DiagonalSegment,
     Cells(6, 6, {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {3, 4}, {4, 3}, {4, 5}, {5, 4}}), Layers(0, 0)},
    {3, DiagonalSegment, Cells(6, 6, {{0, 2}, {2, 0}, {3, 5}, {5, 3}}), Layers(2, 2)},
    {4, CounterDiagonal,
     Cells(6, 6, {{0, 1}, {1, 4}, {2, 3}, {2, 5}, {3, 4}, {4, 1}, {5, 0}, {5, 2}}), Layers(0, 0)},
    {4, CounterDiagonal, Cells(6, 6, {{0, 2}, {1, 3}, {3, 5}, {4, 0}}), Layers(2, 2)},
};

// Cells (a, b): r mod 4 = a and c mod 6 = b.
constexpr PatternRule CrossedBoxesRules[] = {
    {1, RingSegment,
     (Rows(4, {0, 1}) & Columns(6, {0, 5})) | (Rows(4, {2, 3}) & Columns(6, {2, 3})), Layers(0, 0)},
    {2, LengthwiseSegment, Rows(4, {0, 2}) & Columns(6, {2, 5}), Layers(0, 0)},
    {2, LengthwiseSegment, Cells(4, 6, {{1, 0}, {1, 4}, {3, 1}, {3, 3}}), Layers(1, 1)},
    {2, LengthwiseSegment, Cells(4, 6, {{1, 1}, {3, 4}}), Layers(1, 2)},
    {2, LengthwiseSegment, Cells(4, 6, {{3, 0}, {1, 3}}), Layers(2, 1)},
    {3, DiagonalSegment, Cells(4, 6, {{3, 0}, {0, 1}, {1, 3}, {2, 4}}), Layers(2, 2)},
    {4, CounterDiagonal, Cells(4, 6, {{3, 0}, {2, 1}, {1, 3}, {0, 4}}), Layers(2, 2)},
};

}  // namespace

constinit const WirePattern SpiralLines{
    "SpiralLines", {}, 2, SpiralLinesStrands, SpiralStepsOf<2, SpiralLinesStrands>};
constinit const WirePattern ChevronSpirals{
    "ChevronSpirals", {}, 2, ChevronSpiralsStrands, SpiralStepsOf<2, ChevronSpiralsStrands>};
constinit const WirePattern CrossedSpirals{
    "CrossedSpirals", {}, 4, CrossedSpiralsStrands, SpiralStepsOf<4, CrossedSpiralsStrands>};
constinit const WirePattern Herringbone{
    "Herringbone", HerringboneRules, 0, {}, RuleStepsOf<HerringboneRules>};
constinit const WirePattern DiamondLattice{
    "DiamondLattice", DiamondLatticeRules, 0, {}, RuleStepsOf<DiamondLatticeRules>};
constinit const WirePattern DiamondWeave{
    "DiamondWeave", DiamondWeaveRules, 0, {}, RuleStepsOf<DiamondWeaveRules>};
constinit const WirePattern CrossedBoxes{
    "CrossedBoxes", CrossedBoxesRules, 0, {}, RuleStepsOf<CrossedBoxesRules>};

}  // namespace orvalune
