// Three wire octahedra that fly in, hover and fly out.
#pragma once

#include "overlays/overlay_context.h"
#include "overlays/overlay_machine.h"

namespace orvalune {

struct TumblingOctahedra {
  FlightGate machine;
  float pathPhase = 0.0f;  // advanced per tick by the high peak
  float spinPhase = 0.0f;  // wrapping, advanced per tick by the side difference
  // Updates the machine from the trigger (1.0 or 0.0), then draws if it says so.
  void Draw(float trigger, const OverlayContext& context);
};

}  // namespace orvalune
