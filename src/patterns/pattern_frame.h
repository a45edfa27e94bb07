// What every wire pattern shares: the grids it reads, the brightness it draws
// at, the seam, and the two ways it puts light on the mesh (a segment between
// two vertices, or a sprite on one vertex).
#pragma once

#include <cstdint>

#include "coloring/mesh_color_grid.h"
#include "raster/color.h"
#include "raster/draw_primitives.h"
#include "raster/raster_tables.h"
#include "tunnel/tunnel.h"

namespace orvalune {

// The inputs of one pattern call, all current for this frame.
struct PatternInputs {
  // grid is the tunnel's ProjectedGrid (ring-major, MeshVertices entries);
  // level is patternLevel (0..255), phase is patternPhase (the frame's
  // travelPhase, 0 <= phase < 1).
  PatternInputs(const ProjectedVertex* grid, const MeshColorGrid& colors, int32_t level,
                float phase);

  const ProjectedVertex* grid;
  const MeshColorGrid& colors;
  int32_t level;
  float phase;
  // The farthest column of the mesh: the column after it is the nearest, so
  // a segment leaving it for another column would span the whole tunnel.
  int32_t seamColumn;
};

// One segment from vertex (rowA, columnA) to (rowB, columnB), each end
// coloured from its own vertex in its own layer and faded to the level.
// Indices are 0..59; the patterns wrap them before the call.  Draws nothing
// when the segment leaves the seam column for another one.  Inline: the
// patterns draw thousands a frame, and the call would cost as much as the
// segment's own work.
inline void DrawPatternSegment(const PatternInputs& inputs, int32_t rowA, int32_t columnA,
                               int32_t layerA, int32_t rowB, int32_t columnB, int32_t layerB) {
  if (columnA == inputs.seamColumn && columnB != columnA) return;
  const uint32_t colorA = ScalePackedColor(inputs.colors.At(layerA, rowA, columnA), inputs.level);
  const uint32_t colorB = ScalePackedColor(inputs.colors.At(layerB, rowB, columnB), inputs.level);
  const ProjectedVertex& a = inputs.grid[MeshIndex(rowA, columnA)];
  const ProjectedVertex& b = inputs.grid[MeshIndex(rowB, columnB)];
  DrawLine(a.sx, a.sy, b.sx, b.sy, colorA, colorB);
}

// A sprite centred on vertex (row, column), factor times the projected size
// of one unit at the vertex's depth, so it shrinks into the distance.
// Sprites span no columns and know no seam.
void DrawVertexSprite(const PatternInputs& inputs, int32_t row, int32_t column, int32_t layer,
                      float factor, SpriteHandle sprite);

}  // namespace orvalune
