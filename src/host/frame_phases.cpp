/*
 * Each function adds a step proportional to the ticks to its own phase, then wraps the sum through
 * WrapPhase.
 */
#include "host/frame_phases.h"

#include "raster/scalar_math.h"

namespace orvalune {

namespace {

// Rounding to float follows the wrap, so a fraction like 0.99999999 is stored as 1.0f.
float WrapPhase(double phase) { return static_cast<float>(Frac(phase)); }

}  // namespace

void AdvanceMainPhase(FramePhases& phases, int32_t ticks) {
  phases.mainPhase = WrapPhase(phases.mainPhase + ticks * static_cast<double>(0.00004f));
}

void AdvanceTravelPhase(FramePhases& phases, float drive, int32_t ticks) {
  const float speed = static_cast<float>(drive * static_cast<double>(0.002f));
  phases.travelPhase = WrapPhase(phases.travelPhase + speed * 12.0 * 0.1f * ticks);
}

void AdvanceShapePhase(FramePhases& phases, float splitPoint3, float roll, int32_t ticks) {
  double step = (3.0 * splitPoint3 + 0.1f) * ticks * 0.00018f;
  // The test is exact: a roll of either sign, however small, slows the phase.
  if (roll != 0.0f) step *= 0.3333333333333333;
  phases.shapePhase = WrapPhase(phases.shapePhase + step);
}

}  // namespace orvalune
