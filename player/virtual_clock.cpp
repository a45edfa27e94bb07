#include "virtual_clock.h"

namespace orvalune::player {

namespace {

uint32_t currentReading = 1;

}  // namespace

uint32_t VirtualMilliseconds(uint64_t frame, int fps) {
  // The counter wraps at 2^32 like the system's own.
  return static_cast<uint32_t>(1 + frame * 1000 / static_cast<uint64_t>(fps));
}

void SetVirtualClockFrame(uint64_t frame, int fps) {
  currentReading = VirtualMilliseconds(frame, fps);
}

uint32_t VirtualClockNow() { return currentReading; }

}  // namespace orvalune::player
