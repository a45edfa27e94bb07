/*
 * Derives a frame's tick count from the wrapping clock, damping jitter.
 */
#include "host/frame_clock.h"

namespace orvalune {

void AdvanceClock(FrameClock& clock, uint32_t milliseconds) {
  const auto now = static_cast<int32_t>(milliseconds % 1000u);
  // Adding 1000 survives the wrap: 990 to 6 gives 16 ms.
  const int32_t difference = clock.lastReading == 0 ? 0 : (now - clock.lastReading + 1000) % 1000;
  clock.lastReading = now;
  clock.tickTarget = difference / 4;
  // Targets within one of ticks change nothing: 4 holds for 3..5.
  if (clock.tickTarget > clock.ticks + 1) {
    ++clock.ticks;
  } else if (clock.tickTarget < clock.ticks - 1) {
    --clock.ticks;
  }
}

}  // namespace orvalune
