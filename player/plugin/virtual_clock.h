// The millisecond counter the player hands to the plug-in.  The plug-in
// measures the time between frames with it, so a counter that advances by
// exactly 1000/fps per frame makes every run of the same input animate the
// same way, however fast or slow the machine renders.
#pragma once

#include <cstdint>

#include "media/frame_timeline.h"

namespace orvalune::player {

// The counter's reading at frame number frame of a clock running at rate.
// It starts at 1, because the plug-in reads a count of 0 modulo 1000 as "no
// reading", and advances by 1000/fps per frame with the fractions carried
// (60 fps: 16, 17, 17, 16, ...).  With whole frame rates up to 999 no later
// reading is 0 modulo 1000 either, since the remainder of frame*1000/fps
// modulo 1000 stays below 999; at other rates a reading that would be is
// taken 1 ms later.
uint32_t VirtualMilliseconds(uint64_t frame, FrameRate rate);

// The plug-in takes a plain function pointer without context, so the
// current reading lives in one static value that the player moves on.
void SetVirtualClockFrame(uint64_t frame, FrameRate rate);
uint32_t VirtualClockNow();

}  // namespace orvalune::player
