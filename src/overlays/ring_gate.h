// A wheel-shaped gate that rides on the mesh at column 0: two rings of the
// tunnel wall, two smaller rings inside them, spokes joining inner and outer
// ring on each side and struts joining the two inner rings.  It enters at
// the far end each time the travel phase wraps and comes toward the viewer
// over one phase cycle, its inner parts brightening as it approaches.
#pragma once

#include <cstdint>

#include "overlays/overlay_context.h"
#include "overlays/overlay_machine.h"

namespace orvalune {

struct RingGate {
  // The inner rings, the struts and the inner ends of the spokes use the
  // brightest grey of the base colour.
  int32_t greyInner = 1;
  // The outer rings and the outer ends of the spokes keep the mesh colours
  // (1 would grey them).
  int32_t greyOuter = 0;
  // The base colour is PickPaletteColor(paletteIndex / 3): palette[1].
  int32_t paletteIndex = 1;
  // Layer of the mesh colours.
  int32_t gridLayer = 0;
  WrapGate machine;

  // Updates the machine from the trigger (1.0 or 0.0), then draws if it says so.
  void Draw(float trigger, const OverlayContext& context);

  // The gate at the current travel phase, whatever the machine's state.
  void DrawGate(const OverlayContext& context) const;
};

}  // namespace orvalune
