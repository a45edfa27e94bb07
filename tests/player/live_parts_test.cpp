// The parts of play and live that need neither a window nor a sound card.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "live/frame_stats.h"
#include "live/sound_card/capture_devices.h"
#include "live/sound_card/playback_clock.h"
#include "live/sound_card/recent_samples.h"

namespace orvalune::player {
namespace {

// A sound card as SDL shows it: it takes a buffer of 1024 samples from the
// queue whenever it starts playing the previous one, so what it reports
// runs in steps ahead of what is heard.
struct SteppingDevice {
  static constexpr double Buffer = 1024.0;
  double Heard(double t) const { return t * SampleRate; }
  double Reported(double t) const {
    const double taken = (std::floor(Heard(t) / Buffer) + 1.0) * Buffer;
    return taken - Buffer;
  }
};

TEST(PlaybackClock, FollowsTheStepsSmoothlyAndClosely) {
  const SteppingDevice device;
  PlaybackClock clock;
  clock.Reset(0.0);
  double previous = 0.0;
  int rawRepeats = 0;
  double previousRaw = -1.0;
  for (int frame = 0; frame < 600; ++frame) {
    // 60 frames a second with a little jitter.
    const double t = frame / 60.0 + ((frame * 7) % 5) * 0.0007;
    const double position = clock.Update(t, device.Reported(t), true);
    if (device.Reported(t) == previousRaw) ++rawRepeats;
    previousRaw = device.Reported(t);
    if (frame > 60) {
      EXPECT_NEAR(position, device.Heard(t), SteppingDevice::Buffer) << "frame " << frame;
      // Every frame moves on by about a frame's worth, none stands still.
      EXPECT_GT(position - previous, 300.0) << "frame " << frame;
      EXPECT_LT(position - previous, 1200.0) << "frame " << frame;
    }
    previous = position;
  }
  // What the clock smooths away: the device alone would show the same
  // position in many pairs of frames.
  EXPECT_GT(rawRepeats, 100);
}

TEST(PlaybackClock, StandsStillWhilePausedAndTakesOverJumps) {
  PlaybackClock clock;
  clock.Reset(1000.0);
  clock.Update(10.0, 1000.0, true);
  const double paused = clock.Update(10.5, 1000.0, false);
  EXPECT_DOUBLE_EQ(clock.Update(12.0, 1000.0, false), paused);
  // Resuming goes on from where it stood, not from where the wall clock is.
  const double resumed = clock.Update(12.0 + 1.0 / 60.0, 1000.0, true);
  EXPECT_NEAR(resumed, paused + SampleRate / 60.0, 50.0);

  // A seek (or a stall) far beyond the smoothing is taken over at once.
  const double jumped = clock.Update(12.05, 10.0 * SampleRate, true);
  EXPECT_DOUBLE_EQ(jumped, 10.0 * SampleRate);
}

TEST(RecentSamples, HoldsTheNewestWindowInOrder) {
  RecentSamples recent;
  std::vector<float> all;
  float next = 1.0f;
  for (size_t chunk : {100u, 0u, 700u, 3u, 512u, 1u, 37u}) {
    std::vector<float> interleaved;
    for (size_t i = 0; i < chunk; ++i, next += 1.0f) {
      interleaved.push_back(next);
      interleaved.push_back(-next);
      all.push_back(next);
    }
    recent.Append(interleaved);
    for (size_t i = 0; i < SpectrumWindowSize; ++i) {
      const ptrdiff_t from =
          static_cast<ptrdiff_t>(all.size()) - SpectrumWindowSize + static_cast<ptrdiff_t>(i);
      const float expected = from < 0 ? 0.0f : all[static_cast<size_t>(from)];
      ASSERT_EQ(recent.left()[i], expected) << "after a chunk of " << chunk << ", sample " << i;
      ASSERT_EQ(recent.right()[i], -expected) << "after a chunk of " << chunk << ", sample " << i;
    }
  }
}

TEST(CaptureDevices, ChoosesByNameOrAnUnambiguousPart) {
  const std::vector<std::string> names = {"Built-in Audio Analog Stereo",
                                          "Monitor of Built-in Audio Analog Stereo", "USB Mic",
                                          "USB Mic 2"};
  struct Case {
    std::string_view wanted;
    std::string chosen;  // empty when it must fail
    std::string_view says;
  };
  const std::vector<Case> cases = {
      {"USB Mic", "USB Mic", ""},  // exact, though also part of "USB Mic 2"
      {"monitor", "Monitor of Built-in Audio Analog Stereo", ""},
      {"mic 2", "USB Mic 2", ""},
      {"usb", "", "could be any of 'USB Mic', 'USB Mic 2'"},
      {"Built-in", "", "could be any of"},
      {"bluetooth", "", "no capture device is called 'bluetooth'"},
  };
  for (const Case& c : cases) {
    auto chosen = ChooseCaptureDevice(names, c.wanted);
    if (c.chosen.empty()) {
      ASSERT_FALSE(chosen) << c.wanted;
      EXPECT_NE(chosen.error().message.find(c.says), std::string::npos) << chosen.error().message;
    } else {
      ASSERT_TRUE(chosen) << chosen.error().message;
      EXPECT_EQ(*chosen, c.chosen);
    }
  }
  auto none = ChooseCaptureDevice({}, "mic");
  ASSERT_FALSE(none);
  EXPECT_NE(none.error().message.find("no audio capture device"), std::string::npos);
}

TEST(FrameStats, OneLinePerSecond) {
  FrameStats stats;
  EXPECT_EQ(stats.Add(100.0, 0.002, 640, 360), "");  // the first frame only starts the count
  std::vector<std::string> lines;
  for (int frame = 1; frame <= 120; ++frame) {
    const double render = frame == 30 ? 0.005 : 0.002;
    // Frame 90 comes 8 ms late and frame 91 on time again.
    const double shown = 100.0 + frame / 60.0 + (frame == 90 ? 0.008 : 0.0);
    const std::string line = stats.Add(shown, render, 640, 360);
    if (!line.empty()) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "60.0 fps (longest gap 16.7 ms), visualiser 2.05 ms per frame (slowest 5.00), "
            "640x360");
  EXPECT_EQ(lines[1],
            "60.0 fps (longest gap 24.7 ms), visualiser 2.00 ms per frame (slowest 2.00), "
            "640x360");
}

TEST(FrameStats, TellsRefreshesThatShowedAFrameAgain) {
  FrameStats stats;
  stats.Add(0.0, 0.001, 64, 36);
  std::vector<std::string> lines;
  for (int frame = 1; frame <= 144; ++frame) {
    // A 144 Hz display: every other refresh brings no new frame, in the
    // first second only.
    if (frame <= 72) stats.ShownAgain();
    const std::string line = stats.Add(frame / 72.0, 0.001, 64, 36);
    if (!line.empty()) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("64x36, 72 refreshes showed a frame again")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with("64x36")) << lines[1];
}

}  // namespace
}  // namespace orvalune::player
