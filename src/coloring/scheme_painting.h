// What every colour scheme shares: the walk over the grid, the per-column
// brightness and the packed-colour scaling.  Internal to the schemes.
#pragma once

#include <cstdint>

#include "coloring/mesh_color_grid.h"
#include "coloring/palette.h"
#include "raster/color.h"
#include "raster/mesh_layout.h"
#include "raster/scalar_math.h"

namespace orvalune {

// Three packed colours: one per layer of a cell, or palette[0..2] packed.
struct ColorTriple {
  uint32_t v[3];
};

// The column brightness n_c: 255 x the weighted ramp, truncated.  A scheme's
// channels stay below 255 x weight because (b x n) >> 8 < n for every byte b,
// which is what lets two weighted schemes add without carries.
inline int32_t ColumnLevel(float weight, float ramp) {
  return TruncToInt(255.0 *
                    ClampFloat(static_cast<float>(static_cast<double>(weight) * ramp), 0.0f, 1.0f));
}

// The same without the limit, as the mask and band schemes take it: within
// 0..1 the weighted ramp needs none, and the product is not rounded first.
inline int32_t UnclampedColumnLevel(float weight, float ramp) {
  return TruncToInt(255.0 * (static_cast<double>(weight) * ramp));
}

inline ColorTriple PackPalette(const Palette& palette) {
  return {
      {PackColor(palette.colors[0]), PackColor(palette.colors[1]), PackColor(palette.colors[2])}};
}

inline ColorTriple ScaleTriple(const ColorTriple& colors, int32_t level) {
  return {{ScalePackedColor(colors.v[0], level), ScalePackedColor(colors.v[1], level),
           ScalePackedColor(colors.v[2], level)}};
}

inline ColorTriple Uniform(uint32_t color) { return {{color, color, color}}; }

// The walk common to all schemes: columns outer, rows inner, every cell of
// all three layers written.  columnRule(c) does the column's work once and
// returns the rule for its cells, cellRule(r) -> the cell's ColorTriple.
template <typename ColumnRule>
void PaintColumns(MeshColorGrid& grid, ColumnRule columnRule) {
  for (int column = 0; column < MeshSlices; ++column) {
    const auto cellRule = columnRule(column);
    for (int row = 0; row < MeshRings; ++row) {
      const ColorTriple cell = cellRule(row);
      for (int layer = 0; layer < ColorLayers; ++layer) grid.At(layer, row, column) = cell.v[layer];
    }
  }
}

// For schemes whose cells depend on the column only.
template <typename ColumnColors>
void PaintUniformColumns(MeshColorGrid& grid, ColumnColors columnColors) {
  PaintColumns(grid, [&](int column) {
    const ColorTriple cell = columnColors(column);
    return [cell](int) { return cell; };
  });
}

}  // namespace orvalune
