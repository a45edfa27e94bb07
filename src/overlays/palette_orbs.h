// Glowing orbs in the palette colours, each with a white star on it,
// floating between half the wall radius and the wall.
#pragma once

#include "overlays/overlay_context.h"
#include "overlays/overlay_machine.h"

namespace orvalune {

inline constexpr int OrbCount = 20;

struct PaletteOrbs {
  float angleBase[OrbCount];    // mean angle, random at load
  float radiusBase[OrbCount];   // mean radius factor 0.6..0.9, random at load
  float alongOffset[OrbCount];  // offset along the mesh, random at load
  float sizeFactor = 3.14f;     // glow size per unit of projected scale; the star is 0.6 of it
  FadeGate machine;
  float wobblePhase = 0.0f;  // wrapping, advanced per tick by the bass level
  float driftPhase = 0.0f;   // wrapping, advanced per tick by the low peak

  // Draws its random layout orb by orb: angle, radius, offset.
  PaletteOrbs();

  // Updates the machine from the trigger (1.0 or 0.0), then draws if it says so.
  void Draw(float trigger, const OverlayContext& context);
};

}  // namespace orvalune
