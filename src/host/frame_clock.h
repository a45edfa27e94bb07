// The clock that turns wall-clock time into simulation ticks.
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

}  // namespace orvalune
