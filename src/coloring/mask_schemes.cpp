// The schemes drawn from the random grids laid at start-up.
#include "coloring/color_schemes.h"
#include "coloring/mesh_coloring.h"
#include "coloring/scheme_painting.h"

namespace orvalune {

void TrailScheme(const MeshColoring& coloring, float, float weight, MeshColorGrid& grid) {
  const ColorTriple packed = PackPalette(coloring.palette);
  PaintColumns(grid, [&](int column) {
    const ColorTriple s =
        ScaleTriple(packed, UnclampedColumnLevel(weight, coloring.ColumnRamp[column]));
    // Both outcomes are built once per column, so each row only tests its mask cell. Layer 2
    // differs too: palette[2] on the trail, palette[1] off it.
    const ColorTriple marked = {{s.v[0], s.v[0], s.v[2]}};
    const ColorTriple unmarked = Uniform(s.v[1]);
    // The triples are captured by value because the returned lambda outlives this call's locals.
    return [&coloring, column, marked, unmarked](int row) {
      return coloring.TrailMask[MeshIndex(row, column)] != 0 ? marked : unmarked;
    };
  });
}

void RandomCells(const MeshColoring& coloring, float, float weight, MeshColorGrid& grid) {
  const ColorTriple packed = PackPalette(coloring.palette);
  PaintColumns(grid, [&](int column) {
    const ColorTriple s =
        ScaleTriple(packed, UnclampedColumnLevel(weight, coloring.ColumnRamp[column]));
    return [&coloring, column, s](int row) {
      // CellPick must stay within 0..2, as it indexes the triple unchecked; before Start it is all
      // 0, giving palette[0] everywhere.
      return Uniform(s.v[coloring.CellPick[MeshIndex(row, column)]]);
    };
  });
}

}  // namespace orvalune
