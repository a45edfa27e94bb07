// The walk of a pattern's rules: every call it makes, in the order it makes
// them.  The same walk serves twice: when the program is built it writes
// each pattern out as a flat list of steps, which is what a frame reads,
// and the interpreter that reads the rules directly stays as the reference
// the list is tested against.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "patterns/wire_pattern.h"

namespace orvalune {

// The rule of a sprite step that no rule table holds: a spiral strand's.
inline constexpr int32_t StrandSprite = 15;

namespace pattern_walk {

// Offsets reach at most one mesh width either way, so one correction wraps.
constexpr int32_t Wrap(int32_t index) {
  if (index >= MeshRings) return index - MeshRings;
  return index < 0 ? index + MeshRings : index;
}

// What one rule or strand draws from vertex (row, column).
template <typename Visit>
constexpr void FromVertex(const Draws& draws, const LayerRule& layers, int32_t spriteRule,
                          int32_t row, int32_t column, Visit& visit) {
  if (draws.spriteFactor != 0.0f) {
    visit(PatternStep(row, column, layers.start, 0, 0, 0, spriteRule), draws);
    return;
  }
  const int32_t endRow = Wrap(row + draws.rows);
  const int32_t endColumn = Wrap(column + draws.columns);
  const int32_t ownA = layers.eachEnd(row, column);
  const int32_t ownB = layers.eachEnd(endRow, endColumn);
  const int32_t layerA = ownA >= 0 ? ownA : layers.start;
  const int32_t layerB = ownB >= 0 ? ownB : layers.end;
  visit(PatternStep(row, column, layerA, endRow, endColumn, layerB, 0), draws);
}

constexpr const uint64_t* InnerSets(const PatternRule& rule, bool rowsOuter) {
  return rowsOuter ? rule.from.columnsOfRow : rule.from.rowsOfColumn;
}

// One pass: every start vertex of any of its rules, in loop order, and at
// each the rules that hold there, in table order.  first is the index of
// the pass's first rule in the pattern's table.
template <typename Visit>
constexpr void Pass(std::span<const PatternRule> pass, size_t first, Visit& visit) {
  const bool rowsOuter = pass.front().order == LoopOrder::RowsOuter;
  for (int32_t outer = 0; outer < MeshRings; ++outer) {
    uint64_t any = 0;
    for (const PatternRule& rule : pass) any |= InnerSets(rule, rowsOuter)[outer];
    while (any != 0) {
      const auto inner = static_cast<int32_t>(std::countr_zero(any));
      any &= any - 1;
      const int32_t row = rowsOuter ? outer : inner;
      const int32_t column = rowsOuter ? inner : outer;
      for (size_t k = 0; k < pass.size(); ++k) {
        const PatternRule& rule = pass[k];
        if ((InnerSets(rule, rowsOuter)[outer] >> inner) & 1u) {
          FromVertex(rule.draws, rule.layers, static_cast<int32_t>(first + k + 1), row, column,
                     visit);
        }
      }
    }
  }
}

template <typename Visit>
constexpr void Spirals(int32_t spacing, std::span<const SpiralStrand> strands, Visit& visit) {
  for (int32_t j = 0; j < MeshRings; j += spacing) {
    for (int32_t i = 0; i < MeshSlices; ++i) {
      for (const SpiralStrand& strand : strands) {
        const int32_t row = Wrap(j + strand.rowDirection * i);
        const Draws& draws = (i / strand.runLength) % 2 == 0 ? strand.firstRun : strand.secondRun;
        LayerRule layers{.eachEnd = strand.eachEnd};
        if (strand.eachEnd(row, i) < 0) {
          layers.start = layers.end = strand.layerCycle[(j / spacing) % strand.cycleLength];
        }
        FromVertex(draws, layers, StrandSprite, row, i, visit);
      }
    }
  }
}

}  // namespace pattern_walk

// Every call of a pattern, in order, as visit(step, draws): the passes of
// its rules one after the other, then its spirals.
template <typename Visit>
constexpr void WalkPattern(std::span<const PatternRule> rules, int32_t spiralSpacing,
                           std::span<const SpiralStrand> strands, Visit&& visit) {
  for (size_t first = 0; first < rules.size();) {
    size_t end = first + 1;
    while (end < rules.size() && rules[end].pass == rules[first].pass) ++end;
    pattern_walk::Pass(rules.subspan(first, end - first), first, visit);
    first = end;
  }
  if (spiralSpacing > 0) pattern_walk::Spirals(spiralSpacing, strands, visit);
}

// A pattern written out as its steps when the program is built.
template <size_t Count>
constexpr std::array<PatternStep, Count> StepsOf(std::span<const PatternRule> rules,
                                                 int32_t spiralSpacing,
                                                 std::span<const SpiralStrand> strands) {
  std::array<PatternStep, Count> steps{};
  size_t n = 0;
  WalkPattern(rules, spiralSpacing, strands,
              [&](const PatternStep& step, const Draws&) { steps[n++] = step; });
  return steps;
}

constexpr size_t StepCountOf(std::span<const PatternRule> rules, int32_t spiralSpacing,
                             std::span<const SpiralStrand> strands) {
  size_t n = 0;
  WalkPattern(rules, spiralSpacing, strands, [&](const PatternStep&, const Draws&) { ++n; });
  return n;
}

// Whether a pattern's strands draw sprites, which a step list cannot name.
constexpr bool StrandsDrawSprites(std::span<const SpiralStrand> strands) {
  for (const SpiralStrand& strand : strands) {
    if (strand.firstRun.spriteFactor != 0.0f || strand.secondRun.spriteFactor != 0.0f) return true;
  }
  return false;
}

// The steps of a pattern of rules, and of a pattern of spirals.
template <const auto& Rules>
inline constexpr auto RuleStepsOf = StepsOf<StepCountOf(Rules, 0, {})>(Rules, 0, {});

template <int8_t Spacing, const auto& Strands>
requires(!StrandsDrawSprites(Strands)) inline constexpr auto SpiralStepsOf =
    StepsOf<StepCountOf({}, Spacing, Strands)>({}, Spacing, Strands);

}  // namespace orvalune
