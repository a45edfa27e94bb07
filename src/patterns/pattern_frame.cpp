/*
 * Works out a pattern's seam column once per set of inputs, and draws a sprite from one vertex's
 * projected position, depth and layer colour.
 */
#include "patterns/pattern_frame.h"

#include "raster/draw_primitives.h"
#include "raster/scalar_math.h"
#include "raster/vector_math.h"

namespace orvalune {

// Truncation picks the seam: phase 0.26 gives 15.6, so column 15; a phase in 0 <= phase < 1 keeps
// it within 0..59.
PatternInputs::PatternInputs(const ProjectedVertex* grid_, const MeshColorGrid& colors_,
                             int32_t level_, float phase_)
    : grid(grid_),
      colors(colors_),
      level(level_),
      phase(phase_),
      seamColumn(TruncToInt(60.0 * static_cast<double>(phase_))) {}

void DrawVertexSprite(const PatternInputs& inputs, int32_t row, int32_t column, int32_t layer,
                      float factor, SpriteHandle sprite) {
  const ProjectedVertex& v = inputs.grid[MeshIndex(row, column)];
  // The level dims only the colour, so a sprite keeps its size through a cross-fade.
  const uint32_t color = ScalePackedColor(inputs.colors.At(layer, row, column), inputs.level);
  const auto size = static_cast<float>(static_cast<double>(factor) *
                                       static_cast<double>(ProjectedScale(v.depth)));
  DrawSprite(v.sx, v.sy, size, color, sprite);
}

}  // namespace orvalune
