// The player as a user runs it: real files in, real MP4s out, checked with
// ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <iterator>
#include <numeric>
#include <sstream>
#include <thread>

#include "test_process.h"

namespace orvalune::player::testing {
namespace {

constexpr int Width = 160, Height = 90;

// Four seconds of the demo's steady beat, rendered once for the suite.
class DemoClip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder;
    result_ = new ProcessResult(
        RunProgram({PlayerPath(), "render", "--demo", "--start", "12", "--duration", "4", "--size",
                    "160x90", "-o", *folder_ / "clip.mp4"}));
  }
  static void TearDownTestSuite() {
    delete result_;
    delete folder_;
  }
  static std::string clip() { return *folder_ / "clip.mp4"; }

  static ScratchFolder* folder_;
  static ProcessResult* result_;
};
ScratchFolder* DemoClip::folder_ = nullptr;
ProcessResult* DemoClip::result_ = nullptr;

TEST_F(DemoClip, HasOneH264AndOneAacStreamOfTheRightShape) {
  ASSERT_EQ(result_->exitStatus, 0) << result_->err;
  const auto streams = ProbeStreams(clip(),
                                    "codec_type,codec_name,width,height,pix_fmt,"
                                    "sample_rate,channels,nb_frames,duration");
  EXPECT_EQ(std::count(streams.begin(), streams.end(), "codec_type=video"), 1);
  EXPECT_EQ(std::count(streams.begin(), streams.end(), "codec_type=audio"), 1);
  EXPECT_EQ(ProbeValue(streams, "codec_name", 0), "h264");
  EXPECT_EQ(ProbeValue(streams, "codec_name", 1), "aac");
  EXPECT_EQ(ProbeValue(streams, "width"), "160");
  EXPECT_EQ(ProbeValue(streams, "height"), "90");
  EXPECT_EQ(ProbeValue(streams, "pix_fmt"), "yuv420p");
  EXPECT_EQ(ProbeValue(streams, "sample_rate"), "44100");
  EXPECT_EQ(ProbeValue(streams, "channels"), "2");

  // Four seconds at 60 fps, and the picture lasts as long as the sound to
  // within a frame.
  EXPECT_EQ(ProbeValue(streams, "nb_frames", 0), "240");
  const double video = std::stod(ProbeValue(streams, "duration", 0));
  const double audio = std::stod(ProbeValue(streams, "duration", 1));
  EXPECT_NEAR(audio, 4.0, 0.01);
  EXPECT_NEAR(video, audio, 1.0 / 60.0);
}

TEST_F(DemoClip, SameInputGivesTheSameFile) {
  ASSERT_EQ(result_->exitStatus, 0) << result_->err;
  const std::string again = *folder_ / "again.mp4";
  const ProcessResult rerun = RunProgram({PlayerPath(), "render", "--demo", "--start", "12",
                                          "--duration", "4", "--size", "160x90", "-o", again});
  ASSERT_EQ(rerun.exitStatus, 0) << rerun.err;
  const std::string first = ReadFile(clip()), second = ReadFile(again);
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(first == second) << "two renders of the same input differ";
}

// The frames as RGB, one string of Width x Height x 3 bytes per frame.
std::vector<std::string> RgbFrames(const std::string& path) {
  const ProcessResult decoded =
      RunProgram({"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  std::vector<std::string> frames;
  const size_t size = static_cast<size_t>(Width) * Height * 3;
  for (size_t at = 0; at + size <= decoded.out.size(); at += size) {
    frames.push_back(decoded.out.substr(at, size));
  }
  return frames;
}

TEST_F(DemoClip, FramesShowThePictureAndMove) {
  ASSERT_EQ(result_->exitStatus, 0) << result_->err;
  const auto frames = RgbFrames(clip());
  ASSERT_EQ(frames.size(), 240u);
  // Pixels with a channel well above black (limited-range video decodes
  // black to a few counts above 0).
  auto lit = [](const std::string& frame) {
    return std::count_if(frame.begin(), frame.end(),
                         [](char value) { return static_cast<unsigned char>(value) > 48; });
  };
  // A run starts from a dark tunnel that the music lights up over the
  // first seconds, so those are left out.
  for (size_t i = 120; i < frames.size(); i += 20) {
    EXPECT_GT(lit(frames[i]), Width * Height / 100) << "frame " << i << " is black";
  }
  int changes = 0;
  for (size_t i = 121; i < frames.size(); ++i) changes += frames[i] != frames[i - 1];
  EXPECT_GT(changes, 110) << "the picture stands still";
}

// Inputs of any rate and channel count become 44.1 kHz stereo: mono is
// copied to both sides, more channels are mixed down.
TEST(RenderFile, AnyRateAndChannelCountBecomesStereoAt44100) {
  struct Input {
    int sampleRate;
    int channels;
  };
  for (const Input input : {Input{8000, 1}, Input{22050, 1}, Input{192000, 2}, Input{48000, 8}}) {
    SCOPED_TRACE(std::to_string(input.sampleRate) + " Hz, " + std::to_string(input.channels) +
                 " channels");
    ScratchFolder folder;
    // 1.5 s of a 440 Hz tone in every channel.
    const auto frames = static_cast<size_t>(input.sampleRate) * 3 / 2;
    std::vector<int16_t> samples(frames * static_cast<size_t>(input.channels));
    for (size_t i = 0; i < frames; ++i) {
      const auto v =
          static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / input.sampleRate));
      for (int ch = 0; ch < input.channels; ++ch) samples[i * input.channels + ch] = v;
    }
    WriteWav(folder / "tone.wav", input.sampleRate, input.channels, samples);
    const ProcessResult run = RunProgram({PlayerPath(), "render", folder / "tone.wav", "--size",
                                          "64x36", "--fps", "25", "-o", folder / "tone.mp4"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto streams =
        ProbeStreams(folder / "tone.mp4", "sample_rate,channels,nb_frames,duration");
    EXPECT_EQ(ProbeValue(streams, "sample_rate"), "44100");
    EXPECT_EQ(ProbeValue(streams, "channels"), "2");
    EXPECT_EQ(ProbeValue(streams, "nb_frames", 0), "38");  // 1.5 s at 25 fps, the last frame partly
    EXPECT_NEAR(std::stod(ProbeValue(streams, "duration", 1)), 1.5, 0.01);
    // Nothing but the video is left in the folder: no temporary files.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"tone.mp4", "tone.wav"}));
  }
}

TEST(RenderFile, OddSizeIsRoundedUpToEvenAndSaidSo) {
  ScratchFolder folder;
  WriteWav(folder / "blip.wav", 44100, 2, std::vector<int16_t>(8820, 1000));
  const ProcessResult run = RunProgram(
      {PlayerPath(), "render", folder / "blip.wav", "--size", "161x91", "-o", folder / "odd.mp4"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.err.find("162x92"), std::string::npos) << run.err;
  const auto streams = ProbeStreams(folder / "odd.mp4", "width,height");
  EXPECT_EQ(ProbeValue(streams, "width"), "162");
  EXPECT_EQ(ProbeValue(streams, "height"), "92");
}

TEST(RenderFile, ForceReplacesAnExistingOutput) {
  ScratchFolder folder;
  WriteWav(folder / "blip.wav", 44100, 2, std::vector<int16_t>(8820, 1000));
  std::ofstream(folder / "out.mp4") << "old";
  const ProcessResult run = RunProgram({PlayerPath(), "render", folder / "blip.wav", "--size",
                                        "32x32", "--force", "-o", folder / "out.mp4"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(ProbeValue(ProbeStreams(folder / "out.mp4", "codec_name"), "codec_name"), "h264");
}

TEST(RenderFile, NoEncodeRendersEveryFrameAndWritesNothing) {
  ScratchFolder folder;
  const ProcessResult run = RunProgram({PlayerPath(), "render", "--demo", "--duration", "1",
                                        "--size", "64x36", "--no-encode", "--timings"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.err.find("60 frames"), std::string::npos) << run.err;
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(Snapshot, WritesAPngOfTheRequestedSize) {
  ScratchFolder folder;
  const ProcessResult run = RunProgram({PlayerPath(), "snapshot", "--demo", "--at", "2.5", "--size",
                                        "120x80", "-o", folder / "frame.png"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::string png = ReadFile(folder / "frame.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  auto be32 = [&](size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) |
           (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 120u);  // IHDR width and height
  EXPECT_EQ(be32(20), 80u);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"frame.png"});
}

TEST(Snapshot, ShowsTheFrameThatTheVideoShowsAtThatTime) {
  ScratchFolder folder;
  const ProcessResult render = RunProgram({PlayerPath(), "render", "--demo", "--duration", "3",
                                           "--size", "160x90", "-o", folder / "clip.mp4"});
  ASSERT_EQ(render.exitStatus, 0) << render.err;
  const ProcessResult snapshot = RunProgram({PlayerPath(), "snapshot", "--demo", "--at", "2.5",
                                             "--size", "160x90", "-o", folder / "frame.png"});
  ASSERT_EQ(snapshot.exitStatus, 0) << snapshot.err;
  const auto frames = RgbFrames(folder / "clip.mp4");
  ASSERT_EQ(frames.size(), 180u);
  const std::string still = RunProgram({"ffmpeg", "-v", "error", "-i", folder / "frame.png", "-f",
                                        "rawvideo", "-pix_fmt", "rgb24", "-"})
                                .out;
  ASSERT_EQ(still.size(), frames[150].size());
  // Compression blurs the video's frames, but frame 150 (2.5 s at 60 fps)
  // must still be closer to the image than its neighbours are.
  auto distance = [&](const std::string& frame) {
    long sum = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
      sum += std::abs(static_cast<unsigned char>(frame[i]) - static_cast<unsigned char>(still[i]));
    }
    return sum;
  };
  EXPECT_LT(distance(frames[150]), distance(frames[149]));
  EXPECT_LT(distance(frames[150]), distance(frames[151]));
}

TEST(Interruption, CtrlCStopsCleanlyAndLeavesNoFile) {
  ScratchFolder folder;
  const std::string output = folder / "demo.mp4";
  RunningProgram player({PlayerPath(), "render", "--demo", "--size", "320x180", "-o", output});
  // Long enough to be well into the frames, far from the end of the demo.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  player.Signal(SIGINT);
  const ProcessResult run = player.Wait();
  EXPECT_EQ(run.exitStatus, 130) << run.err;
  EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
  EXPECT_TRUE(folder.Entries().empty()) << "left behind: " << folder.Entries().front();
}

}  // namespace
}  // namespace orvalune::player::testing
