#include "media/frame_timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock_pace.h"
#include "command_line/command_line.h"

namespace orvalune::player {
namespace {

std::string Name(FrameRate rate) {
  return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

// Every whole rate the player accepts, the NTSC rates and a few odd
// fractions.
std::vector<FrameRate> AcceptedRates() {
  std::vector<FrameRate> rates;
  for (uint32_t fps = MinFps; fps <= MaxFps; ++fps) rates.push_back({fps, 1});
  for (uint32_t num : {24000u, 30000u, 48000u, 60000u, 120000u, 240000u}) {
    rates.push_back({num, 1001});
  }
  for (const FrameRate odd : {FrameRate{2997, 100}, FrameRate{1000, 7}, FrameRate{3, 2},
                              FrameRate{239999, 1000}, FrameRate{999999, 10000}}) {
    rates.push_back(odd);
  }
  return rates;
}

TEST(DrawingPlan, EveryRateIsDrawnAtAPaceNearThatOf60Fps) {
  const tools::ClockPace reference = tools::MeasureClockPace({60, 1});
  ASSERT_EQ(reference.steadyTicks, 3);
  for (const FrameRate rate : AcceptedRates()) {
    SCOPED_TRACE(Name(rate) + " fps");
    const DrawingPlan plan = PlanDrawing(rate);
    ASSERT_TRUE(plan.repeat == 1 || plan.step == 1);
    // The drawn rate is the video's, times step, over repeat, exactly.
    EXPECT_EQ(uint64_t{plan.drawn.num} * rate.den * plan.repeat,
              uint64_t{rate.num} * plan.drawn.den * plan.step);
    // The library's own clock, fed as the player feeds it: the flight
    // moves at nearly the pace it has at 60 fps, and gets there quickly.
    const tools::ClockPace pace = tools::MeasureClockPace(plan.drawn);
    const double speed = pace.ticksPerSecond / reference.ticksPerSecond;
    EXPECT_GE(speed, 0.74);
    EXPECT_LE(speed, 1.25);
    EXPECT_LE(pace.secondsToSteady, 1.0);
    EXPECT_GE(pace.ticksFirstSecond / reference.ticksFirstSecond, 0.74);
  }
}

TEST(DrawingPlan, EachVideoFrameShowsTheDrawnFrameOnScreenAtItsTime) {
  for (const FrameRate rate : AcceptedRates()) {
    SCOPED_TRACE(Name(rate) + " fps");
    const DrawingPlan plan = PlanDrawing(rate);
    const FrameRate drawn = plan.drawn;
    uint64_t previous = 0;
    for (uint64_t frame = 0; frame < 1000; ++frame) {
      // drawn frame j lasts from j / drawn to (j + 1) / drawn; the video
      // frame's time frame / rate lies in it.
      const uint64_t j = plan.DrawnFrame(frame);
      const unsigned __int128 videoTime =
          static_cast<unsigned __int128>(frame) * rate.den * drawn.num;
      ASSERT_LE(static_cast<unsigned __int128>(j) * drawn.den * rate.num, videoTime) << frame;
      ASSERT_GT(static_cast<unsigned __int128>(j + 1) * drawn.den * rate.num, videoTime) << frame;
      ASSERT_TRUE(frame == 0 || j >= previous);
      previous = j;
    }
  }
  // The cases named in the documentation.
  EXPECT_EQ(PlanDrawing({144, 1}).drawn, (FrameRate{48, 1}));
  EXPECT_EQ(PlanDrawing({144, 1}).repeat, 3u);
  EXPECT_EQ(PlanDrawing({1, 1}).drawn, (FrameRate{60, 1}));
  EXPECT_EQ(PlanDrawing({1, 1}).step, 60u);
  EXPECT_EQ(PlanDrawing({30000, 1001}).drawn, (FrameRate{30000, 1001}));
  EXPECT_EQ(PlanDrawing({24, 1}).drawn, (FrameRate{24, 1}));
  EXPECT_EQ(PlanDrawing({90, 1}).drawn, (FrameRate{90, 1}));
}

TEST(FrameTimeline, ExactAtFractionalRatesAndSafeFarOut) {
  const FrameTimeline ntsc{{30000, 1001}}, sixty{{60, 1}};
  EXPECT_EQ(ntsc.Position(30000), uint64_t{1001} * 44100);
  EXPECT_EQ(ntsc.Position(1), 1471u);  // 1471.47 samples a frame, rounded down
  EXPECT_EQ(ntsc.FrameAt(10.0), 299u);
  EXPECT_EQ(ntsc.FrameAt(1001.0), 30000u);
  EXPECT_EQ(ntsc.FramesUntil(44100), 30u);  // 29.97 frames, the last partly
  EXPECT_EQ(ntsc.FramesUntil(uint64_t{1001} * 44100), 30000u);
  EXPECT_EQ(sixty.FrameAt(0.1), 6u);
  EXPECT_EQ(sixty.FrameAt(0.0999), 5u);

  // Times beyond any audio: no overflow, no wrap to frame 0.
  for (const double seconds : {1e15, 1e20, 9.3e18, 1e308}) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(sixty.FrameAt(seconds), FarFrame);
    EXPECT_EQ(SecondsToSamples(seconds), FarPosition);
  }
  EXPECT_GT(sixty.Position(FarFrame), FarPosition);
  EXPECT_EQ((FrameTimeline{{240, 1}}.Position(UINT64_MAX)), UINT64_MAX);
  EXPECT_EQ(sixty.FramesUntil(UINT64_MAX), UINT64_MAX / 735 + 1);
  EXPECT_EQ(SecondsToSamples(1.0 / 44100), 1u);
  EXPECT_EQ(SecondsToSamples(1e-9), 0u);
}

}  // namespace
}  // namespace orvalune::player
