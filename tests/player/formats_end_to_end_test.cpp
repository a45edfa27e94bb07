// Each container and codec this machine's FFmpeg has, rendered by the player
// and read back by ffprobe; refusals leave nothing behind; snapshots in each
// image format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "test_process.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace orvalune::player::testing {
namespace {

// Returns at most the given number of bytes. A shorter file gives just what it has, and one that
// cannot be opened gives an empty string, so the comparisons fail instead of reading stray data.
std::string Head(const std::string& path, size_t bytes) {
  std::ifstream in(path, std::ios::binary);
  std::string text(bytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(bytes));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

// The end of the last audio packet, in seconds (Matroska gives streams no
// duration of their own).
double AudioSeconds(const std::string& path) {
  // Prints one "pts,duration" line for each audio packet. A line of 0.975,0.023 ends at 0.998 s.
  const ProcessResult probe =
      RunProgram({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                  "packet=pts_time,duration_time", "-of", "csv=p=0", path});
  double end = 0.0;
  std::istringstream lines(probe.out);
  for (std::string line; std::getline(lines, line);) {
    // "N/A" where a container stores no duration for a packet reads as 0.
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    const double pts = std::strtod(line.c_str(), nullptr);
    const double duration = std::strtod(line.c_str() + comma + 1, nullptr);
    // Keeping the maximum makes the result independent of packet order. With no packets it stays
    // 0.0, which fails the callers' length checks.
    end = std::max(end, pts + duration);
  }
  return end;
}

// The player renders a second of the demo.  x265 leaks a few of its own
// allocations at every run, which the sanitized builds' leak checker would
// take for the player's: that library alone is left out of its report.
ProcessResult Render(const std::string& output, std::vector<std::string> extra) {
  // The file sits beside the output, so it shows up in the folder's listing. The refusal test has
  // to expect it there.
  const std::string suppressions =
      std::filesystem::path(output).parent_path() / "third_party_leaks.supp";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // player starts. Later renders into the same folder reuse it.
  if (!std::filesystem::exists(suppressions)) std::ofstream(suppressions) << "leak:libx265.so\n";
  // Going through env sets the variable for the player alone and leaves the test's own environment
  // untouched. print_suppressions=0 keeps the leak checker from listing its matches, which matters
  // because a successful render must print nothing on stderr.
  std::vector<std::string> argv = {
      "env",        "LSAN_OPTIONS=print_suppressions=0:suppressions=" + suppressions,
      PlayerPath(), "render",
      "--demo",     "--start",
      "12",         "--duration",
      "1",          "--size",
      "160x90",     "--quiet",
      "-o",         output};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return RunProgram(argv);
}

TEST(Formats, EachContainerAndCodecAsProbed) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* encoder;  // skipped when this FFmpeg lacks it
    const char* brand;    // bytes near the start: the MP4 brand or the EBML doc type
    const char* video;
    const char* pixels;
    const char* profile;  // "" for any
    const char* audio;
    const char* rate;
  };
  // The .mp4, .mov, .mkv and .webm rows without options pin the defaults of each container. Opus
  // does not run at 44100 Hz, so its rows expect the sound resampled to 48000. Full chroma
  // (yuv444p) changes the expected profile too. Names must differ between rows, because all of
  // them write into one folder and the player is not given --force.
  const std::vector<Case> cases = {
      {"a.mp4", {}, "libx264", "isom", "h264", "yuv420p", "High", "aac", "44100"},
      {"a.mov", {}, "libx264", "qt  ", "h264", "yuv420p", "High", "aac", "44100"},
      {"a.mkv", {}, "libx264", "matroska", "h264", "yuv420p", "High", "aac", "44100"},
      {"a.webm", {}, "libvpx-vp9", "webm", "vp9", "yuv420p", "Profile 0", "opus", "48000"},
      {"h265.mp4",
       {"--codec", "h265"},
       "libx265",
       "isom",
       "hevc",
       "yuv420p",
       "Main",
       "aac",
       "44100"},
      {"h265.mov",
       {"--codec", "hevc"},
       "libx265",
       "qt  ",
       "hevc",
       "yuv420p",
       "Main",
       "aac",
       "44100"},
      {"vp9.mp4", {"--codec", "vp9"}, "libvpx-vp9", "isom", "vp9", "yuv420p", "", "aac", "44100"},
      {"svt.mkv",
       {"--codec", "libsvtav1"},
       "libsvtav1",
       "matroska",
       "av1",
       "yuv420p",
       "Main",
       "aac",
       "44100"},
      {"aom.webm",
       {"--codec", "libaom-av1"},
       "libaom-av1",
       "webm",
       "av1",
       "yuv420p",
       "Main",
       "opus",
       "48000"},
      {"opus.mp4",
       {"--audio-codec", "opus"},
       "libopus",
       "isom",
       "h264",
       "yuv420p",
       "High",
       "opus",
       "48000"},
      {"full.mp4",
       {"--pixel-format", "yuv444p"},
       "libx264",
       "isom",
       "h264",
       "yuv444p",
       "High 4:4:4 Predictive",
       "aac",
       "44100"},
      {"full.webm",
       {"--pixel-format", "yuv444p"},
       "libvpx-vp9",
       "webm",
       "vp9",
       "yuv444p",
       "Profile 1",
       "opus",
       "48000"},
      {"full.mkv",
       {"--codec", "h265", "--pixel-format", "yuv444p"},
       "libx265",
       "matroska",
       "hevc",
       "yuv444p",
       "Rext",
       "aac",
       "44100"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Asks the libavcodec this test is linked with, so a row whose encoder is absent is passed
    // over without a failure or a message.
    if (!avcodec_find_encoder_by_name(c.encoder)) continue;
    const ProcessResult result = Render(folder / c.name, c.options);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(Head(folder / c.name, 64).find(c.brand), std::string::npos);
    // Values are picked by key and position: codec_name 0 is the video's and codec_name 1 the
    // sound's. Pixel format and color space need no position, as they belong to video streams.
    const auto streams = ProbeStreams(
        folder / c.name, "codec_type,codec_name,profile,pix_fmt,color_space,sample_rate");
    EXPECT_EQ(ProbeValue(streams, "codec_type", 0), "video");
    EXPECT_EQ(ProbeValue(streams, "codec_name", 0), c.video);
    EXPECT_EQ(ProbeValue(streams, "pix_fmt"), c.pixels);
    if (*c.profile) {
      EXPECT_EQ(ProbeValue(streams, "profile", 0), c.profile);
    }
    EXPECT_EQ(ProbeValue(streams, "color_space"), "bt709");
    EXPECT_EQ(ProbeValue(streams, "codec_name", 1), c.audio);
    EXPECT_EQ(ProbeValue(streams, "sample_rate"), c.rate);
    // One second of sound, resampled or not, beside one second of frames;
    // Matroska keeps AAC's priming and last block's padding (44 ms).
    EXPECT_NEAR(AudioSeconds(folder / c.name), 1.0, 0.05);
  }
}

TEST(Formats, RefusedBeforeAnyWorkAndNothingLeft) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* says;
  };
  // A CRF of 60 lies within the 0..63 that the command line accepts in general, yet above the 51
  // that libx264 allows. This row therefore tests the limit of the chosen encoder, not the general
  // one.
  const std::vector<Case> cases = {
      {"a.avi",
       {},
       "cannot write .avi files; the output's name must end in .mp4, .mov, .mkv or .webm"},
      {"a.webm", {"--codec", "h264"}, "WebM files hold VP9 or AV1 video, not H.264"},
      {"a.mov", {"--audio-codec", "opus"}, "QuickTime files hold aac sound, not opus"},
      {"a.mkv", {"--codec", "theora"}, "unknown video codec 'theora'"},
      {"a.mp4", {"--crf", "60"}, "--crf for libx264 must be 0..51, not 60"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult result = Render(folder / c.name, c.options);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(result.err.starts_with("orvalune: ")) << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    // Exactly one newline means a single line of message, with no usage text or encoder log after
    // it.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
  // Render writes the suppressions file itself, so a listing with nothing else shows that no
  // output, partial or temporary file was left by the player.
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"third_party_leaks.supp"}));
}

TEST(Formats, SnapshotsInEachImageFormat) {
  ScratchFolder folder;
  auto snapshot = [&](const std::string& name) {
    return RunProgram({PlayerPath(), "snapshot", "--demo", "--at", "18", "--size", "96x54",
                       "--quiet", "-o", folder / name});
  };
  for (const char* name : {"f.png", "f.jpg", "f.webp"}) {
    const ProcessResult result = snapshot(name);
    ASSERT_EQ(result.exitStatus, 0) << name << ": " << result.err;
  }
  EXPECT_EQ(Head(folder / "f.png", 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(Head(folder / "f.jpg", 3), "\xff\xd8\xff");
  // A WebP file starts with RIFF, four bytes of size, then WEBP and the first chunk's name. The
  // size varies and is skipped. Comparing just VP8 accepts the plain, lossless and extended chunk
  // names alike.
  const std::string webp = Head(folder / "f.webp", 16);
  EXPECT_EQ(webp.substr(0, 4), "RIFF");
  EXPECT_EQ(webp.substr(8, 7), "WEBPVP8");

  // The WebP is lossless: its pixels are the PNG's.  The JPEG is close.
  auto pixels = [](const std::string& path) {
    return RunProgram(
               {"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"})
        .out;
  };
  const std::string png = pixels(folder / "f.png");
  // 96 * 54 * 3 is 15552 bytes. Without this check, two failed decodes would both be empty and
  // compare as equal.
  ASSERT_EQ(png.size(), 96u * 54u * 3u);
  EXPECT_EQ(pixels(folder / "f.webp"), png);
  const std::string jpeg = pixels(folder / "f.jpg");
  ASSERT_EQ(jpeg.size(), png.size());
  double error = 0.0;
  for (size_t i = 0; i < png.size(); ++i) {
    // The casts matter where char is signed: a byte of 255 would otherwise count as -1 and look
    // far from 254.
    const double d = static_cast<unsigned char>(png[i]) - static_cast<unsigned char>(jpeg[i]);
    error += d * d;
  }
  // The quotient is the mean squared error per color byte. A value of 40 corresponds to 10 *
  // log10(255 * 255 / 40), or 32.1 dB.
  EXPECT_LT(error / png.size(), 40.0);  // about 32 dB or better

  // The refusal comes after the three good images, so the listing below shows both that no f.gif
  // appeared and that the earlier files are still there.
  const ProcessResult gif = snapshot("f.gif");
  EXPECT_EQ(gif.exitStatus, 2);
  EXPECT_NE(gif.err.find("cannot write .gif images"), std::string::npos) << gif.err;
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"f.jpg", "f.png", "f.webp"}));
}

}  // namespace
}  // namespace orvalune::player::testing

namespace orvalune::player::testing {
namespace {

// The input's own sound, packet for packet: a WAV's PCM into Matroska, and
// refused where the container cannot hold it.
TEST(Formats, AudioCopiedFromTheInput) {
  ScratchFolder folder;
  // Three seconds of interleaved stereo. The integer division i / 2 gives both channels of a frame
  // the same value, and the peak of 8000 stays well inside 16 bits.
  std::vector<int16_t> samples(44100 * 2 * 3);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(8000.0 * std::sin(0.05 * static_cast<double>(i / 2)));
  }
  WriteWav(folder / "in.wav", 44100, 2, samples);
  const ProcessResult copied =
      RunProgram({PlayerPath(), "render", folder / "in.wav", "--start", "1", "--duration", "1.5",
                  "--size", "64x36", "--quiet", "--audio-codec", "copy", "-o", folder / "c.mkv"});
  ASSERT_EQ(copied.exitStatus, 0) << copied.err;
  const auto streams = ProbeStreams(folder / "c.mkv", "codec_name,sample_rate,channels");
  EXPECT_EQ(ProbeValue(streams, "codec_name", 1), "pcm_s16le");
  EXPECT_EQ(ProbeValue(streams, "sample_rate"), "44100");
  EXPECT_NEAR(AudioSeconds(folder / "c.mkv"), 1.5, 0.05);
  // The copy is the input's samples from 1 s on.
  const std::string pcm = RunProgram({"ffmpeg", "-v", "error", "-i", folder / "c.mkv", "-map",
                                      "0:a", "-f", "s16le", "-"})
                              .out;
  // Guards the loop below: 4000 bytes are 1000 stereo frames of two 16-bit samples, the 2000
  // values it reads.
  ASSERT_GE(pcm.size(), 4u * 1000);
  const auto* got = reinterpret_cast<const int16_t*>(pcm.data());
  // The clip starts at 1 s, which is index 44100 * 2 = 88200 in the interleaved input. Exact
  // equality works because copied PCM is not encoded again, and a start that was off by a few
  // frames would show up here.
  for (size_t i = 0; i < 2000; ++i) EXPECT_EQ(got[i], samples[44100 * 2 + i]) << i;

  // The same input and copy option, with just the container changed in kind, so the refusal must
  // come from what MP4 can hold.
  const ProcessResult refused =
      RunProgram({PlayerPath(), "render", folder / "in.wav", "--size", "64x36", "--quiet",
                  "--audio-codec", "copy", "-o", folder / "c.mp4"});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_NE(refused.err.find("MP4 files cannot hold the input's pcm_s16le sound"),
            std::string::npos)
      << refused.err;
  // The missing c.mp4 shows that the refused copy left no file, while the input and the first copy
  // remain.
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"c.mkv", "in.wav"}));
}

}  // namespace
}  // namespace orvalune::player::testing
