// The millisecond counter the frame driver reads once per frame.
//
// By default it is the system's own counter (a 32-bit count of milliseconds
// that wraps at 2^32).  A host that renders offline at a fixed frame rate
// replaces it with a virtual clock so that the same input always gives the
// same frames.
#pragma once

#include <cstdint>

namespace orvalune {

using MillisecondSource = uint32_t (*)();

// The current count, from the installed source.
uint32_t ReadMilliseconds();

// Installs a replacement counter; nullptr restores the system's.
void SetMillisecondSource(MillisecondSource source);

// The system's own counter, whatever source is installed.
uint32_t SystemMilliseconds();

}  // namespace orvalune
