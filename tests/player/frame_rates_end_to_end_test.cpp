// Frame rates, clips and the times a user can ask for, through the built
// player: every rate it accepts gives a moving, lit picture, a clip is that
// stretch of the whole video frame for frame, and snapshot shows the frame
// the video shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_process.h"

namespace orvalune::player::testing {
namespace {

// Frames of width x height x 3 bytes each.
std::vector<std::string> SplitFrames(const std::string& bytes, int width, int height) {
  const size_t size = static_cast<size_t>(width) * height * 3;
  std::vector<std::string> frames;
  for (size_t at = 0; at + size <= bytes.size(); at += size)
    frames.push_back(bytes.substr(at, size));
  return frames;
}

std::string DecodeRgb(const std::string& path) {
  return RunProgram(
             {"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"})
      .out;
}

double MeanLevel(const std::string& frame) {
  double sum = 0.0;
  for (const char c : frame) sum += static_cast<unsigned char>(c);
  return sum / static_cast<double>(frame.size());
}

double MeanDifference(const std::string& a, const std::string& b) {
  double sum = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    sum += std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
  }
  return sum / static_cast<double>(a.size());
}

// The player run with its frame dump (raw RGB of every video frame) on.
ProcessResult RunDumping(std::vector<std::string> args, const std::string& dump) {
  setenv("ORVALUNE_FRAME_DUMP", dump.c_str(), 1);
  args.insert(args.begin(), PlayerPath());
  ProcessResult run = RunProgram(args);
  unsetenv("ORVALUNE_FRAME_DUMP");
  return run;
}

// Rates the library's clock cannot animate when fed one frame at a time:
// frames 7 ms or less apart never get a step of the animation, a whole
// second apart reads as no time at all; and the NTSC rates.
TEST(FrameRates, EveryRateGivesAMovingLitPictureWithAnExactTimeBase) {
  struct Case {
    std::string fps;
    double seconds;
    int frames;
    std::string timeBase;  // ffprobe's r_frame_rate
  };
  const std::vector<Case> cases = {
      {"144", 2, 288, "144/1"},
      {"240", 1, 240, "240/1"},
      {"1", 8, 8, "1/1"},
      {"30000/1001", 3, 90, "30000/1001"},
      {"60000/1001", 2, 120, "60000/1001"},
      {"29.97", 2, 60, "2997/100"},
  };
  constexpr int Width = 64, Height = 36;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps + " fps");
    ScratchFolder folder;
    // The demo's steady beat, past its dark opening.
    const ProcessResult run = RunProgram({PlayerPath(), "render", "--demo", "--start", "12",
                                          "--duration", std::to_string(c.seconds), "--fps", c.fps,
                                          "--size", "64x36", "--quiet", "-o", folder / "clip.mp4"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto streams = ProbeStreams(folder / "clip.mp4", "r_frame_rate,nb_frames,duration");
    EXPECT_EQ(ProbeValue(streams, "r_frame_rate"), c.timeBase);
    EXPECT_EQ(ProbeValue(streams, "nb_frames"), std::to_string(c.frames));
    const double fps = std::stod(c.timeBase.substr(0, c.timeBase.find('/'))) /
                       std::stod(c.timeBase.substr(c.timeBase.find('/') + 1));
    EXPECT_NEAR(std::stod(ProbeValue(streams, "duration")), c.frames / fps, 1e-3);

    const auto frames = SplitFrames(DecodeRgb(folder / "clip.mp4"), Width, Height);
    ASSERT_EQ(frames.size(), static_cast<size_t>(c.frames));
    // Lit: well above the black of an unmoved tunnel (about 1 of 255).
    // Moving: the picture changes from frame to frame, or from one drawn
    // frame to the next where a drawn frame is shown several times.
    int changes = 0, dark = 0;
    const size_t gap = c.frames >= 200 ? 4 : 1;
    for (size_t i = 0; i < frames.size(); ++i) {
      dark += MeanLevel(frames[i]) < 8.0;
      if (i >= gap) changes += MeanDifference(frames[i], frames[i - gap]) > 1.0;
    }
    EXPECT_EQ(dark, 0);
    EXPECT_GE(changes, static_cast<int>(frames.size() - gap) * 9 / 10);
  }
}

// The frames before the wanted one run at 1x1 in every command; at high
// rates a frame is shorter than the spectrum's window, which once sent the
// audio window to a position before the track.
TEST(FrameRates, SnapshotAtEveryRateItAccepts) {
  ScratchFolder folder;
  std::vector<int16_t> tone(2 * 22050);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>((i * 61) % 4000 - 2000);
  WriteWav(folder / "tone.wav", 44100, 2, tone);
  std::vector<std::string> rates = {"30000/1001", "60000/1001", "240000/1001", "29.97", "3/2"};
  for (int fps = 1; fps <= 240; ++fps) rates.push_back(std::to_string(fps));
  for (const std::string& fps : rates) {
    const ProcessResult run =
        RunProgram({PlayerPath(), "snapshot", folder / "tone.wav", "--at", "0.45", "--fps", fps,
                    "--size", "16x16", "--quiet", "--force", "-o", folder / "frame.png"});
    ASSERT_EQ(run.exitStatus, 0) << fps << " fps: " << run.err;
    ASSERT_EQ(ReadFile(folder / "frame.png").substr(1, 3), "PNG") << fps << " fps";
  }
}

// A clip is that stretch of the whole video, and snapshot shows the
// video's frame, exactly: the frames are compared as drawn, before the
// video's compression (whose key frames fall elsewhere in a clip).
TEST(FrameRates, ClipsAndSnapshotsAreTheWholeVideosFrames) {
  struct Case {
    std::string fps;
    double rate;
  };
  constexpr int Width = 32, Height = 18;
  for (const Case& c :
       {Case{"60", 60.0}, Case{"144", 144.0}, Case{"1", 1.0}, Case{"30000/1001", 30000.0 / 1001}}) {
    SCOPED_TRACE(c.fps + " fps");
    ScratchFolder folder;
    const std::vector<std::string> common = {"--demo", "--fps", c.fps,
                                             "--size", "32x18", "--quiet"};
    auto render = [&](std::vector<std::string> extra, const std::string& dump) {
      std::vector<std::string> args = {"render"};
      args.insert(args.end(), common.begin(), common.end());
      args.insert(args.end(), extra.begin(), extra.end());
      const ProcessResult run = RunDumping(args, folder / dump);
      EXPECT_EQ(run.exitStatus, 0) << run.err;
      return SplitFrames(ReadFile(folder / dump), Width, Height);
    };
    const auto whole = render({"--duration", "20", "--no-encode"}, "whole.rgb");
    ASSERT_EQ(whole.size(), static_cast<size_t>(std::ceil(20 * c.rate)));

    // The clip starts with the frame on screen at 14.5 s and lasts 3 s.
    const auto first = static_cast<size_t>(std::floor(14.5 * c.rate));
    const auto clip =
        render({"--start", "14.5", "--duration", "3", "-o", folder / "clip.mp4"}, "clip.rgb");
    ASSERT_EQ(clip.size(), static_cast<size_t>(std::ceil(3 * c.rate)));
    for (size_t i = 0; i < clip.size(); ++i) {
      ASSERT_TRUE(clip[i] == whole[first + i]) << "clip frame " << i;
    }
    EXPECT_EQ(ProbeValue(ProbeStreams(folder / "clip.mp4", "nb_frames"), "nb_frames"),
              std::to_string(clip.size()));

    for (const double at : {0.0, 9.25, 19.99}) {
      const ProcessResult snapshot = RunProgram({PlayerPath(), "snapshot", "--demo", "--fps", c.fps,
                                                 "--at", std::to_string(at), "--size", "32x18",
                                                 "--quiet", "--force", "-o", folder / "frame.png"});
      ASSERT_EQ(snapshot.exitStatus, 0) << snapshot.err;
      const auto frame = static_cast<size_t>(std::floor(at * c.rate + 1e-6));
      EXPECT_TRUE(DecodeRgb(folder / "frame.png") == whole[frame]) << "at " << at << " s";
    }
  }
}

// A clip's sound starts at its first frame's time, the frame on screen at
// --start, so that picture and sound keep the whole video's timing.
TEST(FrameRates, ClipSoundStartsAtItsFirstFramesTime) {
  ScratchFolder folder;
  // Silence with a loud tone from 2.5 s on.
  std::vector<int16_t> samples(2 * 44100 * 3);
  for (size_t i = 2 * 110250; i < samples.size(); i += 2) {
    samples[i] = samples[i + 1] = static_cast<int16_t>(20000 * std::sin(i * M_PI * 1000 / 44100));
  }
  WriteWav(folder / "onset.wav", 44100, 2, samples);
  struct Case {
    std::string fps;
    double onset;  // where the tone begins in the clip
  };
  // The frame on screen at 2.5 s is at 2.5 s at 60 fps, at 17/7 s at 7 fps
  // and at 2 s at 1 fps.
  for (const Case& c : {Case{"60", 0.0}, Case{"7", 2.5 - 17.0 / 7}, Case{"1", 0.5}}) {
    SCOPED_TRACE(c.fps + " fps");
    const ProcessResult run = RunProgram(
        {PlayerPath(), "render", folder / "onset.wav", "--start", "2.5", "--duration", "1", "--fps",
         c.fps, "--size", "16x16", "--quiet", "--force", "-o", folder / "clip.mp4"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string sound = RunProgram({"ffmpeg", "-v", "error", "-i", folder / "clip.mp4", "-f",
                                          "s16le", "-ac", "1", "-ar", "44100", "-"})
                                  .out;
    size_t first = 0;
    while (2 * first + 1 < sound.size()) {
      const auto value =
          static_cast<int16_t>(static_cast<unsigned char>(sound[2 * first]) |
                               static_cast<unsigned char>(sound[2 * first + 1]) << 8);
      if (std::abs(value) > 5000) break;
      ++first;
    }
    ASSERT_LT(2 * first + 1, sound.size()) << "no tone in the clip";
    // The audio codec smears an onset by a few milliseconds.
    EXPECT_NEAR(first / 44100.0, c.onset, 0.01);
  }
}

// What the user is told, in one line, for times and option values that
// make no sense, and that -- ends the options.
TEST(FrameRates, MessagesForTimesAndOptionValues) {
  ScratchFolder folder;
  WriteWav(folder / "tone.wav", 44100, 2, std::vector<int16_t>(2 * 22050, 900));
  std::filesystem::copy_file(folder / "tone.wav", folder / "-dash.wav");
  struct Case {
    std::vector<std::string> args;
    int exitStatus;
    std::string says;  // the one line on stderr; empty: nothing at all
  };
  const std::string tone = folder / "tone.wav", out = folder / "out.mp4";
  const std::vector<Case> cases = {
      {{"render", tone, "--start", "1e308", "-o", out},
       1,
       "orvalune: --start 1e+308 s is past the end of the audio (0.50 s)\n"},
      // At 1 fps the frame on screen at 0.75 s is the one at 0 s, which
      // the audio reaches; the one at 1 s lies past its end.
      {{"render", tone, "--start", "1", "--fps", "1", "-o", out},
       1,
       "orvalune: --start 1 s is past the end of the audio (0.50 s)\n"},
      {{"render", tone, "--duration", "1e-9", "-o", out},
       2,
       "orvalune: --duration must be at least one sample of audio (1/44100 s), not 1e-09 (see "
       "'orvalune render --help')\n"},
      {{"render", tone, "--size", "-o", out},
       2,
       "orvalune: --size needs a value; '-o' looks like an option (see 'orvalune render "
       "--help')\n"},
      {{"snapshot", tone, "--at", "1e20", "-o", folder / "f.png"},
       1,
       "orvalune: --at 1e+20 s is past the end of the audio (0.50 s)\n"},
      {{"snapshot", tone, "--at", "1e308", "--fps", "240", "-o", folder / "f.png"},
       1,
       "orvalune: --at 1e+308 s is past the end of the audio (0.50 s)\n"},
      {{"snapshot", tone, "--at", "9223372036854775808", "-o", folder / "f.png"},
       1,
       "orvalune: --at 9223372036854775808 s is past the end of the audio (0.50 s)\n"},
      {{"render", "--size", "33x19", "--quiet", "-o", out, "--", folder / "-dash.wav"}, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {PlayerPath()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult run = RunProgram(args);
    SCOPED_TRACE(c.args[1] + " " + c.args[2] + " " + c.args[3]);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_EQ(run.err, c.says);
    EXPECT_EQ(std::filesystem::exists(out), c.exitStatus == 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "f.png"));
    std::filesystem::remove(out);
  }
}

}  // namespace
}  // namespace orvalune::player::testing
