// Concentric rings around the tunnel's centre line at the along position of
// mesh column 30, breathing with the low mids.  Each ring blends a true
// circle of radius 1.5 with the wall's cross-section shrunk to 0.3 of the
// wall radius; level[1] sets the blend, and weights beyond 0..1 push a ring
// past either curve.  One bright ring, then four pairs of dimmer ones.
#pragma once

#include <cstdint>

#include "overlays/overlay_context.h"
#include "overlays/overlay_machine.h"

namespace orvalune {

struct HaloRings {
  // The wall point is taken at this radius factor; times the blend scale 5
  // it is the true circle's radius, 1.5.
  float circleRadius = 0.3f;
  // The first ring's colours are passed through BrightestGrey.
  int32_t greyFirst = 1;
  // The other rings' colours are used as they are (1 would grey them).
  int32_t greyOthers = 0;
  // Blend weight of the first ring, level[1] x 1.4 - 0.1, recomputed by
  // every Draw.
  float spread = 0.0f;
  HalfPhaseGate machine;

  // Computes the spread, updates the machine from the trigger (1.0 or 0.0),
  // then draws if it says so.
  void Draw(float trigger, const OverlayContext& context);

  // The rings at the current spread, whatever the machine's state.
  void DrawRings(const OverlayContext& context) const;
};

}  // namespace orvalune
