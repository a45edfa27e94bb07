#include "platform/millisecond_clock.h"

#if defined(_WIN32)
#include <windows.h>
// after windows.h, which it needs
#include <mmsystem.h>
#else
#include <time.h>
#endif

namespace orvalune {

namespace {
MillisecondSource installedSource = nullptr;
}  // namespace

uint32_t SystemMilliseconds() {
#if defined(_WIN32)
  return timeGetTime();
#else
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Unsigned arithmetic: the count wraps at 2^32 like the Windows timer.
  const uint64_t millis =
      static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(millis);
#endif
}

uint32_t ReadMilliseconds() {
  return installedSource != nullptr ? installedSource() : SystemMilliseconds();
}

void SetMillisecondSource(MillisecondSource source) { installedSource = source; }

}  // namespace orvalune
