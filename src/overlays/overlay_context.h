// What every overlay reads while it draws: the analyser, the terms of the
// tunnel's path as the frame built them, the mesh colours and palette, and
// the frame's phase.
#pragma once

#include <cstdint>

#include "audio/spectrum_analyzer.h"
#include "coloring/mesh_color_grid.h"
#include "coloring/palette.h"
#include "raster/mesh_layout.h"
#include "raster/scalar_math.h"
#include "tunnel/tunnel.h"

namespace orvalune {

struct OverlayContext {
  const SpectrumAnalyzer& analyzer;
  const TunnelPathTerms& path;
  const MeshColorGrid& colors;
  const Palette& palette;
  float travelPhase;
};

// The mesh row of an angle (turns) or the mesh column of a coordinate along
// the mesh: trunc(60 x), taken on the exact product, modulo 60.  Both wrap
// at a whole turn: an angle or coordinate that was rounded up to 1 when
// stored is drawn by the tunnel's point functions at 0, and takes the
// colour of row or column 0.
constexpr int32_t WrappedMeshCell(double fraction) { return WrapMesh(TruncToInt(60.0 * fraction)); }

// The mesh row of a value that does not wrap, the sparks' radius factor:
// trunc(60 x) limited to 0..59, so a radius rounded up to 1 when stored
// takes the outermost row.
constexpr int32_t ClampedMeshCell(double value) {
  return ClampInt(TruncToInt(60.0 * value), 0, 59);
}

}  // namespace orvalune
