// What every overlay reads while it draws: the analyser, the tunnel's wall
// and projected mesh, the mesh colours and palette, and the frame's phase.
#pragma once

#include "audio/spectrum_analyzer.h"
#include "coloring/mesh_color_grid.h"
#include "coloring/palette.h"
#include "tunnel/tunnel.h"

namespace orvalune {

struct OverlayContext {
  const SpectrumAnalyzer& analyzer;
  const Tunnel& tunnel;
  const MeshColorGrid& colors;
  const Palette& palette;
  float travelPhase;
};

}  // namespace orvalune
