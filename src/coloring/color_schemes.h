// The eleven colour schemes that fill the mesh colour grid.
//
// A scheme reads the palette, the per-column brightness ramp and (for some)
// the swing and drift phases or the random grids of the mesh colouring, and
// overwrites every cell of all three layers of its grid.  It scales
// everything it writes by its weight, so two schemes drawn at weights w and
// 1 - w add word by word without any channel carrying into the next: that
// is how the scheduler cross-fades.
#pragma once

#include "coloring/mesh_color_grid.h"

namespace orvalune {

struct MeshColoring;

// phase: the travel phase 0..1; weight: 0..1 (1 when shown alone).
using ColorScheme = void (*)(const MeshColoring& coloring, float phase, float weight,
                             MeshColorGrid& grid);

// palette[0], [1], [2] on layers 0, 1, 2.
void SolidLayers(const MeshColoring& coloring, float phase, float weight, MeshColorGrid& grid);
// The pairwise sums [0]+[1], [0]+[2], [1]+[2], each channel limited to 255.
void PairedMixes(const MeshColoring& coloring, float phase, float weight, MeshColorGrid& grid);
// One four-colour blend sweeping along the tunnel, all layers alike.
void ColumnSweep(const MeshColoring& coloring, float phase, float weight, MeshColorGrid& grid);
// Blends that drift along the tunnel with the travel phase and paletteDrift.
void DriftingBlend(const MeshColoring& coloring, float phase, float weight, MeshColorGrid& grid);
// Three bands of seven rings in palette[0] around the tunnel.
void RowBands(const MeshColoring& coloring, float phase, float weight, MeshColorGrid& grid);
// Blended stripes around the tunnel that sway with stripeSwing.
void SwayingStripes(const MeshColoring& coloring, float phase, float weight, MeshColorGrid& grid);
// A fixed 10 x 10 board on layer 0, one that travels on layer 1.
void Checkerboards(const MeshColoring& coloring, float phase, float weight, MeshColorGrid& grid);
// palette[0] pulsing along the tunnel, [1] + [2] at half brightness between.
void PulsedColumns(const MeshColoring& coloring, float phase, float weight, MeshColorGrid& grid);
// Bands running diagonally across rings and slices.
void DiagonalBands(const MeshColoring& coloring, float phase, float weight, MeshColorGrid& grid);
// The random walkers' trails of TrailMask in palette[0] and [2] over [1].
void TrailScheme(const MeshColoring& coloring, float phase, float weight, MeshColorGrid& grid);
// Each cell in the palette colour CellPick drew for it.
void RandomCells(const MeshColoring& coloring, float phase, float weight, MeshColorGrid& grid);

struct NamedScheme {
  const char* name;
  ColorScheme paint;
};

inline constexpr int SchemeCount = 11;

// Every scheme by name, for tools that list or show them.
inline constexpr NamedScheme SchemeList[SchemeCount] = {
    {"SolidLayers", SolidLayers},     {"PairedMixes", PairedMixes},
    {"ColumnSweep", ColumnSweep},     {"DriftingBlend", DriftingBlend},
    {"RowBands", RowBands},           {"SwayingStripes", SwayingStripes},
    {"Checkerboards", Checkerboards}, {"PulsedColumns", PulsedColumns},
    {"DiagonalBands", DiagonalBands}, {"TrailScheme", TrailScheme},
    {"RandomCells", RandomCells},
};

// The name of a scheme, or "" for a function not in SchemeList.
const char* SchemeName(ColorScheme scheme);

}  // namespace orvalune
