// The schemes whose colours change from ring to ring around the tunnel.
#include "coloring/color_schemes.h"
#include "coloring/mesh_coloring.h"
#include "coloring/scheme_painting.h"
#include "raster/color.h"
#include "raster/math_functions.h"

namespace orvalune {

void RowBands(const MeshColoring& coloring, float, float weight, MeshColorGrid& grid) {
  // Three bands per turn: rings whose number modulo 20 lies in 12..18.
  bool inBand[MeshRings];
  for (int row = 0; row < MeshRings; ++row) {
    const double x = (row * static_cast<double>(MeshStep) + 10.0) * 3.0 + 0.75;
    const double f = 3.0 * Frac(x);
    inBand[row] = f >= 1.0 && f < 2.0;
  }
  const ColorTriple packed = PackPalette(coloring.palette);
  PaintColumns(grid, [&](int column) {
    const ColorTriple s = ScaleTriple(packed, ColumnLevel(weight, coloring.ColumnRamp[column]));
    const ColorTriple band = Uniform(s.v[0]);
    const ColorTriple rest = {{s.v[1], s.v[1], s.v[2]}};
    return [&inBand, band, rest](int row) { return inBand[row] ? band : rest; };
  });
}

void SwayingStripes(const MeshColoring& coloring, float, float weight, MeshColorGrid& grid) {
  // The stripes' colours depend on the ring only; blend them once per call
  // and leave only the column's brightness to the cells.
  const double sway = 3.0 * MathSin(static_cast<double>(6.2832f) * coloring.stripeSwing);
  uint32_t sharp[MeshRings];
  uint32_t soft[MeshRings];
  for (int row = 0; row < MeshRings; ++row) {
    const double y = (sway + row * static_cast<double>(MeshStep) + 10.0) * 2.0 + 0.75;
    const float g = static_cast<float>(Frac(y));
    sharp[row] = PackColor(BlendPalette4Sharp(coloring.palette, g));
    soft[row] = PackColor(BlendPalette4(coloring.palette, g));
  }
  PaintColumns(grid, [&](int column) {
    const int32_t level = ColumnLevel(weight, coloring.ColumnRamp[column]);
    return [&sharp, &soft, level](int row) {
      const uint32_t s = ScalePackedColor(sharp[row], level);
      return ColorTriple{{s, s, ScalePackedColor(soft[row], level)}};
    };
  });
}

}  // namespace orvalune
