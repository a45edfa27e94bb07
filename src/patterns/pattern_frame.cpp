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
      seamColumn(TruncToInt(60.0 * static_cast<double>(phase_))) {}

void DrawPatternSegment(const PatternInputs& inputs, int32_t rowA, int32_t columnA, int32_t layerA,
                        int32_t rowB, int32_t columnB, int32_t layerB) {
  if (columnA == inputs.seamColumn && columnB != columnA) return;
  const uint32_t colourA = ScalePackedColor(inputs.colors.At(layerA, rowA, columnA), inputs.level);
  const uint32_t colourB = ScalePackedColor(inputs.colors.At(layerB, rowB, columnB), inputs.level);
  const ProjectedVertex& a = inputs.grid[MeshIndex(rowA, columnA)];
  const ProjectedVertex& b = inputs.grid[MeshIndex(rowB, columnB)];
  DrawLine(a.sx, a.sy, b.sx, b.sy, colourA, colourB);
}

void DrawVertexSprite(const PatternInputs& inputs, int32_t row, int32_t column, int32_t layer,
                      float factor, SpriteHandle sprite) {
  const ProjectedVertex& v = inputs.grid[MeshIndex(row, column)];
  const uint32_t colour = ScalePackedColor(inputs.colors.At(layer, row, column), inputs.level);
  const auto size = static_cast<float>(static_cast<double>(factor) *
                                       static_cast<double>(ProjectedScale(v.depth)));
  DrawSprite(v.sx, v.sy, size, colour, sprite);
}

}  // namespace orvalune
