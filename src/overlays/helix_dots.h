// A double helix of glowing dots fixed to the mesh, one pair per column,
// swept in from the far end and out past the viewer with the travel phase.
#pragma once

#include <cstdint>

#include "overlays/overlay_context.h"
#include "overlays/overlay_machine.h"

namespace orvalune {

struct HelixDots {
  int32_t gridLayer = 0;        // mesh colour layer of the dots
  int32_t dotBrightness = 192;  // ScaleTable index applied to every dot
  float sizeFactor = 0.0f;      // glow size per unit of projected scale, from the mid onsets
  SweepGate machine;

  // Updates the machine from the trigger (1.0 or 0.0), then draws if it says so.
  void Draw(float trigger, const OverlayContext& context);
};

}  // namespace orvalune
