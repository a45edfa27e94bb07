#include "patterns/wire_pattern.h"

#include <bit>
#include <cstddef>

namespace orvalune {

namespace {

// Offsets reach at most one mesh width either way, so one correction wraps.
constexpr int32_t Wrap(int32_t index) {
  if (index >= MeshRings) return index - MeshRings;
  return index < 0 ? index + MeshRings : index;
}

[[gnu::always_inline]] inline void DrawFromVertex(const PatternInputs& inputs, const Draws& draws,
                                                  const LayerRule& layers, int32_t row,
                                                  int32_t column) {
  if (draws.spriteFactor != 0.0f) {
    DrawVertexSprite(inputs, row, column, layers.start, draws.spriteFactor, draws.sprite);
    return;
  }
  const int32_t endRow = Wrap(row + draws.rows);
  const int32_t endColumn = Wrap(column + draws.columns);
  if (layers.eachEnd != nullptr) {
    DrawPatternSegment(inputs, row, column, layers.eachEnd(row, column), endRow, endColumn,
                       layers.eachEnd(endRow, endColumn));
  } else {
    DrawPatternSegment(inputs, row, column, layers.start, endRow, endColumn, layers.end);
  }
}

const uint64_t* InnerSets(const PatternRule& rule, bool rowsOuter) {
  return rowsOuter ? rule.from.columnsOfRow : rule.from.rowsOfColumn;
}

// One pass: every start vertex of any of its rules, in loop order, and at
// each the rules that hold there, in table order.
void DrawPass(const PatternInputs& inputs, std::span<const PatternRule> pass) {
  const bool rowsOuter = pass.front().order == LoopOrder::RowsOuter;
  for (int32_t outer = 0; outer < MeshRings; ++outer) {
    uint64_t any = 0;
    for (const PatternRule& rule : pass) any |= InnerSets(rule, rowsOuter)[outer];
    while (any != 0) {
      const auto inner = static_cast<int32_t>(std::countr_zero(any));
      any &= any - 1;
      const int32_t row = rowsOuter ? outer : inner;
      const int32_t column = rowsOuter ? inner : outer;
      for (const PatternRule& rule : pass) {
        if ((InnerSets(rule, rowsOuter)[outer] >> inner) & 1u) {
          DrawFromVertex(inputs, rule.draws, rule.layers, row, column);
        }
      }
    }
  }
}

void DrawSpirals(const PatternInputs& inputs, int32_t spacing,
                 std::span<const SpiralStrand> strands) {
  for (int32_t j = 0; j < MeshRings; j += spacing) {
    for (int32_t i = 0; i < MeshSlices; ++i) {
      for (const SpiralStrand& strand : strands) {
        const int32_t row = Wrap(j + strand.rowDirection * i);
        const Draws& draws = (i / strand.runLength) % 2 == 0 ? strand.firstRun : strand.secondRun;
        LayerRule layers{.eachEnd = strand.eachEnd};
        if (strand.eachEnd == nullptr) {
          layers.start = layers.end = strand.layerCycle[(j / spacing) % strand.cycleLength];
        }
        DrawFromVertex(inputs, draws, layers, row, i);
      }
    }
  }
}

}  // namespace

void WirePattern::Draw(const PatternInputs& inputs) const {
  for (size_t first = 0; first < rules.size();) {
    size_t end = first + 1;
    while (end < rules.size() && rules[end].pass == rules[first].pass) ++end;
    DrawPass(inputs, rules.subspan(first, end - first));
    first = end;
  }
  if (spiralSpacing > 0) DrawSpirals(inputs, spiralSpacing, strands);
}

}  // namespace orvalune
