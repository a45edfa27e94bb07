#include "patterns/pattern_frame.h"

#include "raster/draw_primitives.h"
#include "raster/scalar_math.h"
#include "raster/vector_math.h"

namespace orvalune {

PatternInputs::PatternInputs(const ProjectedVertex* grid_, const MeshColorGrid& colors_,
                             int32_t level_, float phase_)
    : grid(grid_),
      colors(colors_),
      level(level_),
      phase(phase_),
      seamColumn(TruncToInt(60.0 * static_cast<double>(phase_))),
      levelFactor(ScaleTable[ClampInt(level_, 0, TableEntries - 1)].lane[0]) {}

namespace {

// Each byte b becomes (b x factor) >> 8, red and blue in one multiply and
// green in another: a factor of at most 256 keeps every product within its
// own 16 bits.
uint32_t ScaleByLevel(uint32_t colour, uint32_t factor) {
  const uint32_t redBlue = (((colour & 0x00FF00FFu) * factor) >> 8) & 0x00FF00FFu;
  const uint32_t green = (((colour & 0x0000FF00u) * factor) >> 8) & 0x0000FF00u;
  return redBlue | green;
}

}  // namespace

void DrawPatternSegment(const PatternInputs& inputs, int32_t rowA, int32_t columnA, int32_t layerA,
                        int32_t rowB, int32_t columnB, int32_t layerB) {
  if (columnA == inputs.seamColumn && columnB != columnA) return;
  const uint32_t colourA =
      ScaleByLevel(inputs.colors.At(layerA, rowA, columnA), inputs.levelFactor);
  const uint32_t colourB =
      ScaleByLevel(inputs.colors.At(layerB, rowB, columnB), inputs.levelFactor);
  const ProjectedVertex& a = inputs.grid[MeshIndex(rowA, columnA)];
  const ProjectedVertex& b = inputs.grid[MeshIndex(rowB, columnB)];
  DrawLine(a.sx, a.sy, b.sx, b.sy, colourA, colourB);
}

void DrawVertexSprite(const PatternInputs& inputs, int32_t row, int32_t column, int32_t layer,
                      float factor, SpriteHandle sprite) {
  const ProjectedVertex& v = inputs.grid[MeshIndex(row, column)];
  const uint32_t colour = ScaleByLevel(inputs.colors.At(layer, row, column), inputs.levelFactor);
  const auto size = static_cast<float>(static_cast<double>(factor) *
                                       static_cast<double>(ProjectedScale(v.depth)));
  DrawSprite(v.sx, v.sy, size, colour, sprite);
}

}  // namespace orvalune
