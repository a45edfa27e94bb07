#include "plugin/virtual_clock.h"

namespace orvalune::player {

namespace {

uint32_t currentReading = 1;

}  // namespace

uint32_t VirtualMilliseconds(uint64_t frame, FrameRate rate) {
  // The counter wraps at 2^32 like the system's own.
  const auto reading =
      static_cast<uint32_t>(1 + MultiplyDivide(frame, 1000u * uint64_t{rate.den}, rate.num));
  return reading % 1000 == 0 ? reading + 1 : reading;
}

void SetVirtualClockFrame(uint64_t frame, FrameRate rate) {
  currentReading = VirtualMilliseconds(frame, rate);
}

uint32_t VirtualClockNow() { return currentReading; }

}  // namespace orvalune::player
