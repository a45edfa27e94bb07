// The frame driver: the clock that turns wall-clock time into simulation
// ticks, and the wrapping phases every per-frame step receives.
#pragma once

#include <cstdint>

namespace orvalune {

struct FrameClock {
  int32_t ticks = 0;        // simulation ticks run in the current frame
  int32_t tickTarget = 0;   // what the clock asks for in this frame
  int32_t lastReading = 0;  // millisecond remainder of the previous frame; 0 = none
};

// Reads the millisecond counter's remainder modulo 1000, turns the time since
// the previous frame into a target of one tick per 4 ms and moves ticks
// toward it by at most one.  A reading that jumps is absorbed: the difference
// is always 0..999 ms, so ticks never exceeds 249.
void AdvanceClock(FrameClock& clock, uint32_t milliseconds);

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
