// The three wrapping phases the frame driver keeps, each advanced once a
// frame by that frame's ticks.
#pragma once

#include <cstdint>

namespace orvalune {

struct FramePhases {
  float mainPhase = 1.0f;    // +0.00004 per tick; the first frame wraps it to 0
  float travelPhase = 0.0f;  // advanced by the drive; argument of every per-frame step
  float shapePhase = 0.0f;   // advanced by the high-band split point
};

void AdvanceMainPhase(FramePhases& phases, int32_t ticks);

// 0.0024 x drive per tick: the same rate at which the tunnel's rings pass,
// so mesh slices stay attached to the wall.
void AdvanceTravelPhase(FramePhases& phases, float drive, int32_t ticks);

// Advances by (3 x splitPoint3 + 0.1) x 0.00018 per tick, a third of that
// while a roll runs.
void AdvanceShapePhase(FramePhases& phases, float splitPoint3, float roll, int32_t ticks);

}  // namespace orvalune
