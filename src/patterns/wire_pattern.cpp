/*
 * Draws a pattern either from its prebuilt step list or by walking its rules and spirals afresh;
 * both routes end in the same sprite and segment calls.
 */
#include "patterns/wire_pattern.h"

#include "patterns/pattern_walk.h"

namespace orvalune {

namespace {

// Takes draws from the walk instead of looking it up, so a strand's sprite, whose rule number 15
// is no table entry, can be drawn too.
[[gnu::always_inline]] inline void DrawStep(const PatternInputs& inputs, const PatternStep& step,
                                            const Draws& draws) {
  if (step.spriteRule() != 0) {
    DrawVertexSprite(inputs, step.rowA(), step.columnA(), step.layerA(), draws.spriteFactor,
                     draws.sprite);
  } else {
    DrawPatternSegment(inputs, step.rowA(), step.columnA(), step.layerA(), step.rowB(),
                       step.columnB(), step.layerB());
  }
}

}  // namespace

void WirePattern::Draw(const PatternInputs& inputs) const {
  for (const PatternStep& step : steps) {
    // Rule numbers are stored one above the table index, leaving 0 to mean a segment: the sprite
    // rule of GlowCells, at index 2, is stored as 3.
    if (step.spriteRule() != 0) {
      // Only the rules' sprites reach a step list (SpiralStepsOf refuses
      // strands that draw sprites).
      const Draws& draws = rules[static_cast<size_t>(step.spriteRule() - 1)].draws;
      DrawVertexSprite(inputs, step.rowA(), step.columnA(), step.layerA(), draws.spriteFactor,
                       draws.sprite);
    } else {
      DrawPatternSegment(inputs, step.rowA(), step.columnA(), step.layerA(), step.rowB(),
                         step.columnB(), step.layerB());
    }
  }
}

void WirePattern::Interpret(const PatternInputs& inputs) const {
  WalkPattern(rules, spiralSpacing, strands,
              [&](const PatternStep& step, const Draws& draws) { DrawStep(inputs, step, draws); });
}

}  // namespace orvalune
