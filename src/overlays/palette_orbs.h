// Glowing orbs in the palette colours.
#pragma once

#include "overlays/overlay_context.h"
#include "overlays/overlay_machine.h"

namespace orvalune {

struct PaletteOrbs {
  FadeGate machine;
  float wobblePhase = 0.0f;  // wrapping, advanced per tick by the bass level
  float driftPhase = 0.0f;   // wrapping, advanced per tick by the low peak
  // Updates the machine from the trigger (1.0 or 0.0), then draws if it says so.
  void Draw(float trigger, const OverlayContext& context);
};

}  // namespace orvalune
