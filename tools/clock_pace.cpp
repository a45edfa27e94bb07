/*
 * Steps a fresh frame clock through virtual time at the given rate and derives from its ticks per
 * frame how fast the animation moves and when that pace last changed.
 */
#include "clock_pace.h"

#include "host/frame_clock.h"
#include "plugin/virtual_clock.h"

namespace orvalune::tools {

ClockPace MeasureClockPace(player::FrameRate rate, double seconds) {
  const player::FrameTimeline timeline{rate};
  const uint64_t frames = timeline.FrameAt(seconds);
  const uint64_t firstSecond = timeline.FrameAt(1.0),
                 lastSeconds = timeline.FrameAt(seconds - 10.0);
  FrameClock clock;
  ClockPace pace;
  uint64_t lastChange = 0, ticksSinceLastSeconds = 0;
  for (uint64_t frame = 0; frame < frames; ++frame) {
    const int32_t before = clock.ticks;
    AdvanceClock(clock, player::VirtualMilliseconds(frame, rate));
    if (clock.ticks != before) lastChange = frame;
    if (frame < firstSecond) pace.ticksFirstSecond += clock.ticks;
    if (frame >= lastSeconds) ticksSinceLastSeconds += static_cast<uint64_t>(clock.ticks);
  }
  pace.steadyTicks = clock.ticks;
  // At 60 fps with a steady 3 ticks, the last 600 frames sum to 1800 ticks over 600 / 60 = 10
  // seconds, giving 180 per second.
  pace.ticksPerSecond = static_cast<double>(ticksSinceLastSeconds) /
                        (static_cast<double>(frames - lastSeconds) / rate.value());
  pace.secondsToSteady = static_cast<double>(lastChange) / rate.value();
  return pace;
}

}  // namespace orvalune::tools
