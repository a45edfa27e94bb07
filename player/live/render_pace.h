// When the live window asks the library for a new frame.
//
// The library's clock counts whole milliseconds between its frames, a tick
// for every 4 of them, and the count of ticks per frame only comes within
// one of what the time asks for, rising from below: frames 7 ms apart or
// less would never move the flight at all, 8 to 11 ms apart only at half
// its pace.  A display refreshing faster than that (144 Hz or 240 Hz with
// vsync, or one whose rate the window is told wrongly) therefore gets a new
// frame only once at least MinimumMilliseconds have passed, by the same
// kind of millisecond counter, and is shown the last frame again between.
// From 12 ms on the library runs two ticks a frame or more: on any display
// the flight moves at 144 to 210 ticks a second, against 180 at 60 Hz.
#pragma once

#include <cstdint>

namespace orvalune::player {

class RenderPace {
 public:
  static constexpr uint32_t MinimumMilliseconds = 12;

  // Whether a frame drawn now, at milliseconds on a steady millisecond
  // counter (which may wrap), is due; if so it counts as drawn.
  bool Due(uint32_t milliseconds) {
    if (drawn_ && milliseconds - last_ < MinimumMilliseconds) return false;
    drawn_ = true;
    last_ = milliseconds;
    return true;
  }

 private:
  bool drawn_ = false;
  uint32_t last_ = 0;
};

}  // namespace orvalune::player
