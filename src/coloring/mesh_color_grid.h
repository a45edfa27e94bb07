// Three colours per mesh vertex, one per layer: what the colour schemes fill
// and the wire patterns and overlays draw with.
#pragma once

#include <cstdint>

#include "raster/mesh_layout.h"

namespace orvalune {

inline constexpr int ColorLayers = 3;

// Cell (layer L, row r, column c) is element L x 3600 + r x 60 + c; rows and
// columns are those of the tunnel mesh.  Packed 0x00RRGGBB.
struct MeshColorGrid {
  uint32_t cells[ColorLayers * MeshVertices] = {};

  uint32_t& At(int layer, int row, int column) {
    return cells[layer * MeshVertices + MeshIndex(row, column)];
  }
  uint32_t At(int layer, int row, int column) const {
    return cells[layer * MeshVertices + MeshIndex(row, column)];
  }
};

}  // namespace orvalune
