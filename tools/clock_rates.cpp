// The pace of the flight at every frame rate the player accepts: how many
// animation steps per second the library's frame clock takes at each rate
// when the virtual clock drives it, against those at 60 fps, and how the
// player maps each video rate onto a rate it draws at.
//
//   clock_rates          the table for every whole rate 1..240 and the NTSC rates
//   clock_rates --drawn  the same for the rates as drawn directly, without the plan
#include <cstdio>
#include <cstring>
#include <vector>

#include "clock_pace.h"
#include "media/frame_timeline.h"

int main(int argc, char** argv) {
  using namespace orvalune;
  const bool direct = argc > 1 && std::strcmp(argv[1], "--drawn") == 0;
  std::vector<player::FrameRate> rates;
  for (uint32_t fps = 1; fps <= 240; ++fps) rates.push_back({fps, 1});
  for (uint32_t num : {24000u, 30000u, 48000u, 60000u, 120000u, 240000u}) {
    rates.push_back({num, 1001});
  }
  const tools::ClockPace reference = tools::MeasureClockPace({60, 1});
  std::printf("%-12s %-12s %6s %4s %6s %9s %6s %9s %10s\n", "video fps", "drawn fps", "repeat",
              "step", "ticks", "ticks/s", "speed", "steady in", "1st second");
  for (const player::FrameRate rate : rates) {
    const player::DrawingPlan plan =
        direct ? player::DrawingPlan{rate, 1, 1} : player::PlanDrawing(rate);
    const tools::ClockPace pace = tools::MeasureClockPace(plan.drawn);
    char video[32], drawn[32];
    std::snprintf(video, sizeof video, "%u/%u", rate.num, rate.den);
    std::snprintf(drawn, sizeof drawn, "%u/%u", plan.drawn.num, plan.drawn.den);
    std::printf("%-12s %-12s %6u %4u %6d %9.1f %5.2fx %8.2fs %9.2fx\n", video, drawn, plan.repeat,
                plan.step, pace.steadyTicks, pace.ticksPerSecond,
                pace.ticksPerSecond / reference.ticksPerSecond, pace.secondsToSteady,
                pace.ticksFirstSecond / reference.ticksFirstSecond);
  }
  return 0;
}
