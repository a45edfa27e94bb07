// Sparks streaming along the tunnel wall.
#pragma once

#include "overlays/overlay_context.h"
#include "overlays/overlay_machine.h"

namespace orvalune {

struct SparkField {
  FadeGate machine;
  float flowPhase = 0.0f;  // advanced per tick by the mid peak
  // Updates the machine from the trigger (1.0 or 0.0), then draws if it says so.
  void Draw(float trigger, const OverlayContext& context);
};

}  // namespace orvalune
