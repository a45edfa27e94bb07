#include "virtual_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/frame_driver.h"

namespace orvalune::player {
namespace {

std::vector<uint32_t> Steps(int fps, int frames) {
  std::vector<uint32_t> steps;
  for (int i = 0; i < frames; ++i) {
    steps.push_back(VirtualMilliseconds(i + 1, fps) - VirtualMilliseconds(i, fps));
  }
  return steps;
}

TEST(VirtualClock, StartsAtOneAndCarriesTheFractions) {
  EXPECT_EQ(VirtualMilliseconds(0, 60), 1u);
  EXPECT_EQ(Steps(60, 6), (std::vector<uint32_t>{16, 17, 17, 16, 17, 17}));
  EXPECT_EQ(Steps(24, 3), (std::vector<uint32_t>{41, 42, 42}));
  EXPECT_EQ(Steps(240, 3), (std::vector<uint32_t>{4, 4, 4}));
  EXPECT_EQ(Steps(1, 2), (std::vector<uint32_t>{1000, 1000}));
  // No drift: a minute of frames is a minute of milliseconds.
  EXPECT_EQ(VirtualMilliseconds(3600, 60), 60001u);
  EXPECT_EQ(VirtualMilliseconds(7 * 3600 * 59, 59), 1u + 7 * 3600 * 1000);
}

TEST(VirtualClock, NeverReadsZeroModuloOneThousand) {
  // The frame clock takes such a reading as "none" and drops its ticks.
  for (int fps = 1; fps <= 240; ++fps) {
    for (uint64_t frame = 0; frame < 2u * static_cast<uint64_t>(fps) + 3; ++frame) {
      ASSERT_NE(VirtualMilliseconds(frame, fps) % 1000, 0u) << fps << " fps, frame " << frame;
    }
  }
}

TEST(VirtualClock, DrivesTheFrameClockToSteadyTicks) {
  struct Case {
    int fps;
    int32_t settled;  // one short of the target of one tick per 4 ms
  };
  for (const Case c : {Case{60, 3}, Case{30, 7}, Case{120, 1}, Case{25, 9}}) {
    FrameClock clock;
    std::vector<int32_t> ticks;
    for (uint64_t frame = 0; frame < 400; ++frame) {
      AdvanceClock(clock, VirtualMilliseconds(frame, c.fps));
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
  SetVirtualClockFrame(0, 60);
  EXPECT_EQ(VirtualClockNow(), 1u);
  SetVirtualClockFrame(61, 60);
  EXPECT_EQ(VirtualClockNow(), VirtualMilliseconds(61, 60));
}

}  // namespace
}  // namespace orvalune::player
