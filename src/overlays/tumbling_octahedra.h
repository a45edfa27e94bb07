// Three wire octahedra that fly in from deep in the tunnel, hover while the
// treble holds, and fly out past the viewer.
#pragma once

#include "overlays/overlay_context.h"
#include "overlays/overlay_machine.h"

namespace orvalune {

struct TumblingOctahedra {
  FlightGate machine;
  float pathPhase = 0.0f;  // place on the wandering path, advanced by the high peak, never wrapped
  float spinPhase = 0.0f;  // wrapping turns, advanced per tick by the side difference

  // Updates the machine from the trigger (1.0 or 0.0), then draws if it says so.
  void Draw(float trigger, const OverlayContext& context);

  // The along value of the octahedra's centres in the machine's current pose.
  float Depth() const;
};

}  // namespace orvalune
