// The mesh colouring: a three-colour palette that follows the music, the
// choice and cross-fade of colour schemes, and the per-frame fill of the
// mesh colour grid that the wire patterns and overlays draw with.
#pragma once

#include <cstdint>

#include "audio/spectrum_analyzer.h"
#include "coloring/color_schemes.h"
#include "coloring/mesh_color_grid.h"
#include "coloring/palette.h"
#include "raster/mesh_layout.h"

namespace orvalune {

inline constexpr int SchemeRows = 3;
inline constexpr int SchemeColumns = 5;

struct MeshColoring {
  // Rows follow the long-run share of the outer bands against the mids,
  // columns the smoothness of the high spectrum.  Four schemes appear twice,
  // so a choice that moves to a neighbouring cell may keep the same scheme.
  static constexpr ColorScheme SchemeTable[SchemeRows][SchemeColumns] = {
      {SolidLayers, SolidLayers, ColumnSweep, DiagonalBands, DiagonalBands},
      {RandomCells, RowBands, TrailScheme, DriftingBlend, PulsedColumns},
      {PairedMixes, SwayingStripes, SwayingStripes, Checkerboards, PulsedColumns},
  };

  Palette palette;  // recomputed every frame

  // The scheme shown alone, or the one fading out; toScheme is the one
  // fading in, equal to fromScheme while no fade runs.  Tools set both to
  // the same scheme to show it.
  ColorScheme fromScheme = TrailScheme;
  ColorScheme toScheme = TrailScheme;
  float schemeFade = 0.0f;  // cross-fade position 0..1

  float palette1Gain = 0.0f;  // brightness of palette[1], 0..1
  float pulseMix = 0.0f;      // how far palette[0] follows the mid peak, 0..1
  float stripeSwing = 0.0f;   // wrapping phase of SwayingStripes
  float paletteDrift = 0.0f;  // wrapping phase of DriftingBlend

  float ColumnRamp[MeshSlices] = {};     // per-column brightness 0..1
  int32_t TrailMask[MeshVertices] = {};  // 0 or 1 at MeshIndex(row, column)
  uint8_t CellPick[MeshVertices] = {};   // palette index 0..2 at MeshIndex(row, column)

  orvalune::MeshColorGrid colorGrid;    // the output
  orvalune::MeshColorGrid scratchGrid;  // the incoming scheme during a fade

  // Shared flag for the overlay director: 1 when the last choice fell in
  // column 3 or 4 of the table.
  int32_t SchemeColumnFlag = 0;

  // Start-up step: lays TrailMask and draws CellPick from the shared random
  // generator.  Run once by Initialize; a second run draws new grids.
  void Start();

  // Per-tick step: the palette gains, the two phases, and the scheme choice
  // or the running cross-fade.
  void Tick(const SpectrumAnalyzer& analyzer);

  // Per-frame step: palette, column ramp and fill.
  void Paint(const SpectrumAnalyzer& analyzer, float travelPhase);

  // The three parts of the per-frame step, for tools that set up a scene.
  void UpdatePalette(const SpectrumAnalyzer& analyzer);
  void UpdateColumnRamp(float travelPhase);
  void FillGrid(float travelPhase);

  // The scheme choice of an idle tick, from the analyser's long-run values.
  void ChooseScheme(const SpectrumAnalyzer& analyzer);
};

}  // namespace orvalune
