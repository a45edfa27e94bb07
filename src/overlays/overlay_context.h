// What every overlay reads while it draws: the analyser, the tunnel's wall
// and projected mesh, the mesh colours and palette, and the frame's phase.
#pragma once

#include <cstdint>

#include "audio/spectrum_analyzer.h"
#include "coloring/mesh_color_grid.h"
#include "coloring/palette.h"
#include "raster/scalar_math.h"
#include "tunnel/tunnel.h"

namespace orvalune {

struct OverlayContext {
  const SpectrumAnalyzer& analyzer;
  const Tunnel& tunnel;
  const MeshColorGrid& colors;
  const Palette& palette;
  float travelPhase;
};

// The mesh row of an angle (turns) or the mesh column of a coordinate along
// the mesh, both 0..1: trunc(60 x), taken on the exact product.  A value that
// lies just below 1 but was rounded up to 1 when stored still belongs to the
// last row or column.
constexpr int32_t MeshCellOf(double unit) { return ClampInt(TruncToInt(60.0 * unit), 0, 59); }

}  // namespace orvalune
