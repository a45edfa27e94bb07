// How fast the library's frame clock lets the flight move when the player's
// virtual clock runs at a given rate: the library's own clock code, fed
// with the readings the player hands it.
#pragma once

#include "media/frame_timeline.h"

namespace orvalune::tools {

struct ClockPace {
  double ticksPerSecond = 0.0;    // over the last of the measured seconds, once steady
  int steadyTicks = 0;            // ticks per frame at the end of the run
  double secondsToSteady = 0.0;   // until the last change of the ticks per frame
  double ticksFirstSecond = 0.0;  // the animation's steps in its first second
};

// Runs the clock for seconds of frames at rate.
ClockPace MeasureClockPace(player::FrameRate rate, double seconds = 200.0);

}  // namespace orvalune::tools
