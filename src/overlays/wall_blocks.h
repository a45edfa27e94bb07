// Wire-frame boxes rising from the tunnel wall with the music.
//
// Twenty-five boxes stand on 2 x 2 patches of mesh cells, five block columns
// of five, and travel with the mesh.  Each box's height follows one of four
// analyser peaks (its band group), so the blocks pump with bass, mids,
// treble or mid onsets.  The machine's fade scales everything drawn.
#pragma once

#include <cstdint>

#include "overlays/overlay_context.h"
#include "overlays/overlay_machine.h"

namespace orvalune {

struct WallBlocks {
  OneWayFade machine;

  // Updates the machine from the trigger (1.0 or 0.0), then draws if it says so.
  void Draw(float trigger, const OverlayContext& context);

  // The blocks at the machine's current fade, whatever its state.
  void DrawBlocks(const OverlayContext& context) const;
};

// The wall segment between two mesh vertices (row, column, colour layer),
// in the vertices' brightest greys scaled by k (0..256).  A segment touching
// the column at the far end of the mesh, about to wrap to the near end, is
// left out.
void DrawMeshEdge(const OverlayContext& context, int rowA, int columnA, int layerA, int rowB,
                  int columnB, int layerB, int32_t k);

}  // namespace orvalune
