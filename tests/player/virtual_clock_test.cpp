#include "plugin/virtual_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/frame_clock.h"

namespace orvalune::player {
namespace {

constexpr FrameRate Fps(uint32_t fps) { return FrameRate{fps, 1}; }

std::vector<uint32_t> Steps(FrameRate rate, int frames) {
  std::vector<uint32_t> steps;
  for (int i = 0; i < frames; ++i) {
    steps.push_back(VirtualMilliseconds(i + 1, rate) - VirtualMilliseconds(i, rate));
  }
  return steps;
}

TEST(VirtualClock, StartsAtOneAndCarriesTheFractions) {
  EXPECT_EQ(VirtualMilliseconds(0, Fps(60)), 1u);
  EXPECT_EQ(Steps(Fps(60), 6), (std::vector<uint32_t>{16, 17, 17, 16, 17, 17}));
  EXPECT_EQ(Steps(Fps(24), 3), (std::vector<uint32_t>{41, 42, 42}));
  EXPECT_EQ(Steps(Fps(240), 3), (std::vector<uint32_t>{4, 4, 4}));
  EXPECT_EQ(Steps(Fps(1), 2), (std::vector<uint32_t>{1000, 1000}));
  EXPECT_EQ(Steps({30000, 1001}, 4), (std::vector<uint32_t>{33, 33, 34, 33}));
  // No drift: a minute of frames is a minute of milliseconds.
  EXPECT_EQ(VirtualMilliseconds(3600, Fps(60)), 60001u);
  EXPECT_EQ(VirtualMilliseconds(7 * 3600 * 59, Fps(59)), 1u + 7 * 3600 * 1000);
  EXPECT_EQ(VirtualMilliseconds(30000 * 60, {30000, 1001}), 1u + 1001 * 60 * 1000);
  // A run of days wraps the counter as the system's own does.
  EXPECT_EQ(VirtualMilliseconds(uint64_t{60} * 50 * 24 * 3600, Fps(60)),
            static_cast<uint32_t>(uint64_t{1} + uint64_t{50} * 24 * 3600 * 1000));
}

TEST(VirtualClock, NeverReadsZeroModuloOneThousand) {
  // The frame clock takes such a reading as "none" and drops its ticks.
  std::vector<FrameRate> rates = {{30000, 1001}, {60000, 1001}, {2997, 100}, {3, 2}, {1000, 7}};
  for (uint32_t fps = 1; fps <= 240; ++fps) rates.push_back(Fps(fps));
  for (const FrameRate rate : rates) {
    for (uint64_t frame = 0; frame < 20 * uint64_t{rate.num} / rate.den + 3; ++frame) {
      ASSERT_NE(VirtualMilliseconds(frame, rate) % 1000, 0u)
          << rate.num << "/" << rate.den << " fps, frame " << frame;
    }
  }
  // 1000/7 fps reads 1 + 7 x frame, which would be 6000 at frame 857: that
  // reading comes 1 ms later.
  EXPECT_EQ(VirtualMilliseconds(856, {1000, 7}), 5993u);
  EXPECT_EQ(VirtualMilliseconds(857, {1000, 7}), 6001u);
  EXPECT_EQ(VirtualMilliseconds(858, {1000, 7}), 6007u);
}

TEST(VirtualClock, DrivesTheFrameClockToSteadyTicks) {
  struct Case {
    uint32_t fps;
    int32_t settled;  // one short of the target of one tick per 4 ms
  };
  for (const Case c : {Case{60, 3}, Case{30, 7}, Case{120, 1}, Case{25, 9}}) {
    FrameClock clock;
    std::vector<int32_t> ticks;
    for (uint64_t frame = 0; frame < 400; ++frame) {
      AdvanceClock(clock, VirtualMilliseconds(frame, Fps(c.fps)));
      ticks.push_back(clock.ticks);
    }
    EXPECT_EQ(ticks.front(), 0) << c.fps;
    // Once risen, the count never drops back, not even across the wrap of
    // the reading at each second.
    for (size_t i = 40; i < ticks.size(); ++i) {
      ASSERT_EQ(ticks[i], c.settled) << c.fps << " fps, frame " << i;
    }
  }
}

TEST(VirtualClock, IsWhatThePluginReads) {
  SetVirtualClockFrame(0, Fps(60));
  EXPECT_EQ(VirtualClockNow(), 1u);
  SetVirtualClockFrame(61, Fps(60));
  EXPECT_EQ(VirtualClockNow(), VirtualMilliseconds(61, Fps(60)));
}

}  // namespace
}  // namespace orvalune::player
