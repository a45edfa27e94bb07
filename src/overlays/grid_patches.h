// Seven small 7 x 7 wire grids at 0.4 of the tunnel radius, each lit like a
// spot that wanders around the tunnel.  The grid lines snap to a fixed
// lattice while the light moves smoothly over it.  White, brightened by the
// bass onsets; the machine's fade sets the brightness.
#pragma once

#include "overlays/overlay_context.h"
#include "overlays/overlay_machine.h"

namespace orvalune {

struct GridPatches {
  OneWayFade machine;
  float wanderPhase = 0.0f;  // advanced per tick, never wrapped: only its fraction counts

  // Updates the machine from the trigger (1.0 or 0.0), then draws if it says so.
  void Draw(float trigger, const OverlayContext& context);

  // The patches at the machine's current fade, whatever its state.
  void DrawPatches(const OverlayContext& context) const;
};

}  // namespace orvalune
