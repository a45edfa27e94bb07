// The schemes that cut the wall into cells or diagonal bands.  Their edges
// fall where the rules say only in double arithmetic: the float constant
// 1/60 beside 1 or 10 loses the low bits that put ring 10 or slice 15 on the
// far side of an edge.
#include "coloring/color_schemes.h"
#include "coloring/mesh_coloring.h"
#include "coloring/scheme_painting.h"

namespace orvalune {

namespace {

bool Odd(int32_t v) { return (v & 1) != 0; }

}  // namespace

void Checkerboards(const MeshColoring& coloring, float phase, float weight, MeshColorGrid& grid) {
  // Layer 0: a fixed board of 10 x 10 cells.  Layer 1: the same board whose
  // column term travels with the phase, one slice per 1/60 of it.
  int32_t fixedRowTerm[MeshRings];
  int32_t travellingRowTerm[MeshRings];
  for (int row = 0; row < MeshRings; ++row) {
    fixedRowTerm[row] = TruncToInt(row * static_cast<double>(0.1f));
    travellingRowTerm[row] = TruncToInt(row * static_cast<double>(MeshStep) * 6.0);
  }
  const ColorTriple packed = PackPalette(coloring.palette);
  PaintColumns(grid, [&](int column) {
    double h = column * static_cast<double>(MeshStep) + (1.0 - phase);
    if (h > 1.0) h -= 1.0;
    if (h < 0.0) h += 1.0;
    const int32_t fixedColumnTerm = TruncToInt(column * static_cast<double>(0.1f));
    const int32_t travellingColumnTerm = TruncToInt(6.0 * h);
    const ColorTriple s = ScaleTriple(packed, ColumnLevel(weight, coloring.ColumnRamp[column]));
    return [&, s, fixedColumnTerm, travellingColumnTerm](int row) {
      return ColorTriple{{Odd(fixedColumnTerm + fixedRowTerm[row]) ? s.v[0] : 0u,
                          Odd(travellingColumnTerm + travellingRowTerm[row]) ? s.v[1] : 0u,
                          s.v[2]}};
    };
  });
}

void DiagonalBands(const MeshColoring& coloring, float, float weight, MeshColorGrid& grid) {
  // x grows with ring + slice: A/B bands 15 steps wide, and on layer 1 a
  // band of C 7.5 steps wide in every 30.
  double ringPart[MeshRings];
  for (int row = 0; row < MeshRings; ++row) {
    ringPart[row] = row * static_cast<double>(MeshStep) + 10.0;
  }
  const ColorTriple packed = PackPalette(coloring.palette);
  PaintColumns(grid, [&](int column) {
    const double slicePart = column * MeshStepWide;
    const ColorTriple s =
        ScaleTriple(packed, UnclampedColumnLevel(weight, coloring.ColumnRamp[column]));
    return [&ringPart, slicePart, s](int row) {
      const double x = ringPart[row] + slicePart;
      const uint32_t base = Odd(TruncToInt(4.0 * x)) ? s.v[0] : s.v[1];
      const bool inThirdBand = TruncToInt(8.0 * x + 1.6f) % 4 == 0;
      return ColorTriple{{base, inThirdBand ? s.v[2] : base, base}};
    };
  });
}

}  // namespace orvalune
