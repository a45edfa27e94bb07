// Comets streaking through the tunnel: white heads with two-segment tails
// pointing along it.
#pragma once

#include "overlays/overlay_context.h"
#include "overlays/overlay_machine.h"

namespace orvalune {

inline constexpr int CometCount = 128;

struct CometStreaks {
  float angle[CometCount];     // turns around the tunnel, random at load
  float radius[CometCount];    // radius factor 0.25..1, random at load
  float along[CometCount];     // evenly spaced offsets k / 128
  float streakLength = 14.2f;  // each tail segment, in units along the path
  FadeGate machine;

  // Draws its random layout comet by comet: angle, then radius.
  CometStreaks();

  // Updates the machine from the trigger (1.0 or 0.0), then draws if it says so.
  void Draw(float trigger, const OverlayContext& context);
};

}  // namespace orvalune
