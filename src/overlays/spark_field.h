// Sparks that drift from the tunnel wall toward the centre line and fade on
// the way, at random places fixed at load.
#pragma once

#include "overlays/overlay_context.h"
#include "overlays/overlay_machine.h"

namespace orvalune {

inline constexpr int SparkCount = 200;

struct SparkField {
  float angle[SparkCount];  // turns around the tunnel, random at load
  float along[SparkCount];  // offset along the mesh, random at load
  float sizeFactor = 0.5f;  // glow size per unit of projected scale
  FadeGate machine;
  float flowPhase = 0.0f;  // advanced per tick by the mid peak, never wrapped

  // Draws its random layout: per spark, first the angle, then the offset.
  SparkField();

  // Updates the machine from the trigger (1.0 or 0.0), then draws if it says so.
  void Draw(float trigger, const OverlayContext& context);
};

}  // namespace orvalune
