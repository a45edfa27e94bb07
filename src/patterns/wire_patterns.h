// The eighteen wire patterns that draw the tunnel mesh.
#pragma once

#include "patterns/wire_pattern.h"

namespace orvalune {

// Ring and lengthwise segments only.
extern const WirePattern LinkedRings;
extern const WirePattern PaneGrid;
extern const WirePattern TripleBands;
extern const WirePattern BrickWall;
extern const WirePattern ChordRings;
extern const WirePattern LengthwiseLines;
extern const WirePattern DenseRings;
extern const WirePattern Meander;

// Whole diagonals winding around the tunnel, and diagonals in periodic cells.
extern const WirePattern SpiralLines;
extern const WirePattern ChevronSpirals;
extern const WirePattern CrossedSpirals;
extern const WirePattern Herringbone;
extern const WirePattern DiamondLattice;
extern const WirePattern DiamondWeave;
extern const WirePattern CrossedBoxes;

// Glowing sprites on mesh vertices.
extern const WirePattern GlowCells;
extern const WirePattern GlowCheckerboard;
extern const WirePattern BeaconGrid;

inline constexpr int WirePatternCount = 18;

// All eighteen, in the order above, for tools that list or show them by name.
extern const WirePattern* const WirePatterns[WirePatternCount];

// The pattern of that name, or nullptr.
const WirePattern* FindWirePattern(const char* name);

}  // namespace orvalune
