// A helix of glowing dots swept in and out with the travel phase.
#pragma once

#include "overlays/overlay_context.h"
#include "overlays/overlay_machine.h"

namespace orvalune {

struct HelixDots {
  SweepGate machine;

  // Updates the machine from the trigger (1.0 or 0.0), then draws if it says so.
  void Draw(float trigger, const OverlayContext& context);
};

}  // namespace orvalune
