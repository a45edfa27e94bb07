// Twenty rails at 0.7 of the tunnel radius, evenly spaced around it, each
// running the whole length of the mesh and sliding toward the viewer half
// again as fast as the mesh.  Straight in quiet passages, they zigzag with
// the treble onsets; coloured from the mesh beneath them, with every fifth
// pair of points in grey.  The machine's fade sets the brightness.
#pragma once

#include <cstdint>

#include "overlays/overlay_context.h"
#include "overlays/overlay_machine.h"

namespace orvalune {

struct ZigzagRails {
  // Mesh colour layer and greying (1 = BrightestGrey) of ordinary points...
  int32_t mainLayer = 0;
  int32_t mainGrey = 0;
  // ...and of accent points, the pairs 0-1, 10-11, 20-21 and 30-31.
  int32_t accentLayer = 0;
  int32_t accentGrey = 1;
  FadeGate machine;

  // Updates the machine from the trigger (1.0 or 0.0), then draws if it says so.
  void Draw(float trigger, const OverlayContext& context);

  // The rails at the machine's current fade, whatever its state.
  void DrawRails(const OverlayContext& context) const;
};

}  // namespace orvalune
