/*
 * Gathers the patterns' addresses in one constant table and searches it front to back by exact,
 * case-sensitive name.
 */
#include <cstring>

#include "patterns/wire_patterns.h"

namespace orvalune {

// Keep as many entries as WirePatternCount: a shorter list compiles with null at its end, which
// FindWirePattern would dereference.
constinit const WirePattern* const WirePatterns[WirePatternCount] = {
    &LinkedRings,     &PaneGrid,         &TripleBands,    &BrickWall,    &ChordRings,
    &LengthwiseLines, &DenseRings,       &Meander,        &SpiralLines,  &ChevronSpirals,
    &CrossedSpirals,  &Herringbone,      &DiamondLattice, &DiamondWeave, &CrossedBoxes,
    &GlowCells,       &GlowCheckerboard, &BeaconGrid,
};

const WirePattern* FindWirePattern(const char* name) {
  for (const WirePattern* pattern : WirePatterns) {
    if (std::strcmp(pattern->name, name) == 0) return pattern;
  }
  return nullptr;
}

}  // namespace orvalune
