// Damaged audio files, as downloads cut short and bad disks leave them: the
// player renders what can be decoded, says once what was skipped, and
// exits 0; a file that gives no audio at all and a file that cannot be read
// are still errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "test_process.h"

namespace orvalune::player::testing {
namespace {

constexpr double Frame = 1.0 / 60.0;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Bytes that are no part of any format.
std::string Garbage(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7919 % 251);
  return bytes;
}

// Two seconds of a stereo tone that changes as it goes, in a 44-byte-header
// WAV: sample n starts at byte 44 + 4n.
std::string MakeWav(const ScratchFolder& folder) {
  std::vector<int16_t> samples(2 * 88200);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>((i * (37 + i / 20000)) % 4000 - 2000);
  }
  WriteWav(folder / "tone.wav", 44100, 2, samples);
  return folder / "tone.wav";
}

// The tone in another format, or "" when this ffmpeg has no encoder for it.
std::string Encode(const ScratchFolder& folder, const std::string& name,
                   const std::vector<std::string>& options = {}) {
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-i", MakeWav(folder)};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(folder / name);
  return RunProgram(argv).exitStatus == 0 ? folder / name : "";
}

void Cut(const std::string& path, size_t size) { std::filesystem::resize_file(path, size); }

void Overwrite(const std::string& path, size_t at, const std::string& bytes) {
  std::string content = ReadFile(path);
  content.replace(at, bytes.size(), bytes);
  WriteFile(path, content);
}

// How much of the file ffmpeg itself decodes, at the player's rate.
double DecodableSeconds(const std::string& path) {
  const ProcessResult decoded = RunProgram(
      {"ffmpeg", "-v", "quiet", "-i", path, "-ac", "2", "-ar", "44100", "-f", "f32le", "-"});
  return static_cast<double>(decoded.out.size()) / (2 * sizeof(float) * 44100);
}

struct DamagedCase {
  std::string name;
  // Makes the damaged file in the folder and returns its path ("" when the
  // format cannot be made here).
  std::function<std::string(const ScratchFolder&)> make;
  bool warns;                     // false where nothing was lost
  std::string said;               // a part of the warning that this damage makes certain
  std::optional<double> seconds;  // the length that is left, where known exactly
};

std::vector<DamagedCase> DamagedCases() {
  return {
      {"WavWithoutItsLastByte",
       [](const ScratchFolder& f) {
         const std::string wav = MakeWav(f);
         Cut(wav, std::filesystem::file_size(wav) - 1);
         return wav;
       },
       true, "less than 0.01 s of audio at 2.00 s could not be decoded and was skipped",
       88199.0 / 44100},
      {"WavCutMidSample",
       [](const ScratchFolder& f) {
         const std::string wav = MakeWav(f);
         Cut(wav, 44 + 4 * 44100 + 3);
         return wav;
       },
       true, "less than 0.01 s of audio at 1.00 s could not be decoded and was skipped", 1.0},
      // Nothing of a sample is lost: the file is short, not damaged.
      {"WavCutBetweenSamples",
       [](const ScratchFolder& f) {
         const std::string wav = MakeWav(f);
         Cut(wav, 44 + 4 * 33075);
         return wav;
       },
       false, "", 0.75},
      {"FlacCutShort",
       [](const ScratchFolder& f) {
         const std::string flac = Encode(f, "tone.flac");
         Cut(flac, std::filesystem::file_size(flac) / 2);
         return flac;
       },
       true, "of its 2.00 s could be decoded", std::nullopt},
      // WavPack's reader fails on the block that is cut off.
      {"WavPackCutShort",
       [](const ScratchFolder& f) {
         const std::string wv = Encode(f, "tone.wv");
         Cut(wv, std::filesystem::file_size(wv) / 2 + 1);
         return wv;
       },
       true, "of its 2.00 s could be decoded", std::nullopt},
      {"FlacWithEightBytesOverwritten",
       [](const ScratchFolder& f) {
         const std::string flac = Encode(f, "tone.flac");
         Overwrite(flac, std::filesystem::file_size(flac) / 2, std::string(8, '\xff'));
         return flac;
       },
       true, "s could not be decoded and was skipped", std::nullopt},
      {"Mp3WithGarbageInTheMiddle",
       [](const ScratchFolder& f) {
         const std::string mp3 = Encode(f, "tone.mp3", {"-c:a", "libmp3lame"});
         if (!mp3.empty()) Overwrite(mp3, std::filesystem::file_size(mp3) / 2, Garbage(1500));
         return mp3;
       },
       true, "s could not be decoded and was skipped", std::nullopt},
      {"OggWithGarbageInTheMiddle",
       [](const ScratchFolder& f) {
         const std::string ogg = Encode(f, "tone.ogg", {"-c:a", "libvorbis"});
         if (!ogg.empty()) Overwrite(ogg, std::filesystem::file_size(ogg) / 2, Garbage(1500));
         return ogg;
       },
       true, "", std::nullopt},
      // Matroska's reader passes over a damaged stretch without a word; the
      // hole it leaves in the timestamps tells what was lost.
      {"MatroskaWithGarbageInTheMiddle",
       [](const ScratchFolder& f) {
         const std::string mka = Encode(
             f, "tone.mka",
             {"-c:a", "libopus", "-cluster_time_limit", "250", "-cluster_size_limit", "4000"});
         if (!mka.empty()) Overwrite(mka, std::filesystem::file_size(mka) / 2, Garbage(1500));
         return mka;
       },
       true, "s could not be decoded and was skipped", std::nullopt},
  };
}

void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

class DamagedInput : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedInput, RendersWhatCanBeDecodedWithOneWarning) {
  const DamagedCase& c = GetParam();
  ScratchFolder folder;
  const std::string input = c.make(folder);
  if (input.empty()) GTEST_SKIP() << "this ffmpeg cannot make the file";
  const double decodable = DecodableSeconds(input);
  if (c.seconds) {
    ASSERT_NEAR(decodable, *c.seconds, 1e-4) << "the fixture is not as meant";
  }

  const ProcessResult run = RunProgram(
      {PlayerPath(), "render", input, "--size", "32x32", "--quiet", "-o", folder / "out.mp4"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::string name = std::filesystem::path(input).filename().string();
  if (!c.warns) {
    EXPECT_EQ(run.err, "");
  } else {
    // One line, whatever the format's reader and decoder made of it.
    EXPECT_TRUE(run.err.starts_with("orvalune: warning: '" + input + "' is damaged: ")) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }

  const auto streams = ProbeStreams(folder / "out.mp4", "codec_type,duration");
  ASSERT_GE(streams.size(), 2u);
  ASSERT_EQ(streams[0], "codec_type=video");
  ASSERT_TRUE(streams[1].starts_with("duration=")) << streams[1];
  EXPECT_NEAR(std::stod(streams[1].substr(9)), decodable, 1.5 * Frame) << name;
}

INSTANTIATE_TEST_SUITE_P(Player, DamagedInput, ::testing::ValuesIn(DamagedCases()),
                         [](const auto& info) { return info.param.name; });

TEST(DamagedInput, SnapshotPastTheDamageIsTakenWithTheWarning) {
  ScratchFolder folder;
  const std::string flac = Encode(folder, "tone.flac");
  Overwrite(flac, std::filesystem::file_size(flac) / 2, std::string(8, '\xff'));
  const ProcessResult run = RunProgram({PlayerPath(), "snapshot", flac, "--at", "1.8", "--size",
                                        "32x32", "--quiet", "-o", folder / "at.png"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(run.err.starts_with("orvalune: warning: '" + flac + "' is damaged: ")) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_TRUE(ReadFile(folder / "at.png").starts_with("\x89PNG"));
}

// Damage that leaves nothing to decode, and noise with no format at all.
TEST(DamagedInput, NoDecodableAudioIsAnError) {
  ScratchFolder folder;
  const std::string flac = Encode(folder, "tone.flac");
  const std::string content = ReadFile(flac);
  WriteFile(flac, content.substr(0, 200) + Garbage(content.size() - 200));
  WriteFile(folder / "noise.flac", Garbage(20000));
  const struct {
    std::string input, said;
  } cases[] = {{flac, "' is damaged: none of its audio could be decoded"},
               {folder / "noise.flac", "noise.flac'"}};
  for (const auto& c : cases) {
    for (const std::string command : {"render", "snapshot"}) {
      const bool render = command == "render";
      const std::string output = folder / (render ? "out.mp4" : "out.png");
      std::vector<std::string> args = {PlayerPath(), command, c.input, "--quiet", "-o", output};
      if (!render) args.insert(args.end(), {"--at", "0"});
      const ProcessResult run = RunProgram(args);
      EXPECT_EQ(run.exitStatus, 1) << command << ": " << run.err;
      EXPECT_NE(run.err.find(c.said), std::string::npos) << command << ": " << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_FALSE(std::filesystem::exists(output)) << command;
    }
  }
}

// A read that fails part way through the file is the disk's or the file
// system's failure, not damage in the file: the render fails, rather than
// making a short video of what came before.  The failures are injected
// into the player's reads of the input with strace.
TEST(DamagedInput, AReadErrorIsAnError) {
  if (RunProgram({"strace", "-o", "/dev/null", "true"}).exitStatus != 0) {
    GTEST_SKIP() << "strace cannot trace here (not installed, or tracing is not allowed)";
  }
  ScratchFolder folder;
  const std::string wav = MakeWav(folder);
  for (const std::string error : {"EIO", "EACCES"}) {
    // The header and the first stretches read, then every read of the
    // input fails.  The leak checker of a sanitized build cannot run under
    // a tracer, so it is left out there.
    const ProcessResult run = RunProgram({"strace",
                                          "-f",
                                          "-qq",
                                          "-o",
                                          "/dev/null",
                                          "-E",
                                          "ASAN_OPTIONS=detect_leaks=0",
                                          "-P",
                                          wav,
                                          "-e",
                                          "trace=read",
                                          "-e",
                                          "inject=read:error=" + error + ":when=6+",
                                          PlayerPath(),
                                          "render",
                                          wav,
                                          "--size",
                                          "32x32",
                                          "--quiet",
                                          "-o",
                                          folder / "out.mp4"});
    EXPECT_EQ(run.exitStatus, 1) << error << ": " << run.err;
    const std::string said = error == "EIO" ? "Input/output error" : "Permission denied";
    EXPECT_EQ(run.err, "orvalune: cannot read '" + wav + "': " + said + "\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.mp4")) << error;
  }
}

}  // namespace
}  // namespace orvalune::player::testing
