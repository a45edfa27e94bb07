// The two four-lane lookup tables and the three grey sprite textures, built
// once by Initialize and read-only afterwards.
#pragma once

#include <cstdint>

namespace orvalune {

// One table entry: the same 16-bit value in four lanes, one per byte lane of
// a pixel (blue, green, red, top), so a packed multiply can use it whole.
struct alignas(8) LaneEntry {
  uint16_t lane[4];
};

inline constexpr int TableEntries = 257;  // indices 0..256 inclusive

// Entry k scales a channel by k/256: ScaleTable[256] leaves it unchanged.
extern LaneEntry ScaleTable[TableEntries];

// Entry k is trunc(16 x sqrt(k)): the weight of a pixel covered k/256 by a
// line.  Square roots keep the summed energy of the two straddled pixels
// constant, so a moving wire does not pulse.
extern LaneEntry CoverageTable[TableEntries];

// Entry f pairs the weights of the two pixels a line sample straddles at
// fraction f/256: CoverageTable[256 - f] for the near one, then
// CoverageTable[f] for the far one, for a line's pixel pair in one load.
struct alignas(16) CoveragePair {
  uint16_t lane[8];
};
extern CoveragePair CoveragePairs[TableEntries - 1];

inline constexpr int SpriteSize = 128;
inline constexpr int SpriteTexels = SpriteSize * SpriteSize;

// Texel (i, j) stands for the offset (i - 64, j - 64); each holds one grey
// value in all four byte lanes.
extern uint32_t GlowSprite[SpriteTexels];
extern uint32_t DiscSprite[SpriteTexels];
extern uint32_t StarSprite[SpriteTexels];

// Read-only handle to a sprite's texel (0, 0).
using SpriteHandle = const uint32_t*;

// The columns begin..end - 1 of one texture row, outside which every texel
// of the row is 0 and so adds no light; a row of zeros has begin == end.
struct TexelSpan {
  uint8_t begin;
  uint8_t end;
};

// The spans of the 128 rows of GlowSprite, DiscSprite or StarSprite, found
// when BuildRasterTables builds them; nullptr for any other texture, and
// for all three before they are built.
const TexelSpan* NonZeroSpans(SpriteHandle sprite);

// The same three textures one byte a texel, the grey value every channel
// holds, for loops that look texels up sixteen at a time; nullptr for any
// other texture, and before they are built.
const uint8_t* GreyTexels(SpriteHandle sprite);

// Fills CoverageTable, ScaleTable, GlowSprite, DiscSprite and StarSprite, in
// that order, and the sprites' spans.
void BuildRasterTables();

}  // namespace orvalune
