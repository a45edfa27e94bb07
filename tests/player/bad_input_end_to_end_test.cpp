// Every way a command can go wrong ends with one clear line on stderr, a
// non-zero exit status and no output file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "test_process.h"

namespace orvalune::player::testing {
namespace {

// Runs the real player as a child process on commands that must fail and checks its exit status,
// its stderr and what is left on disk. Each entry of the case table prepares a fresh scratch
// folder and returns the arguments; one parameterised test runs them all and applies the same
// checks. Failures that need special surroundings, such as a locked folder, a file-size limit or
// an unreadable file, have tests of their own. Status 2 stands for a command line that is wrong in
// itself, status 1 for trouble met with files or audio.
struct BadCase {
  // Also becomes the test's name, so it must be unique and hold only letters, digits and
  // underscores, as GoogleTest demands.
  std::string name;
  // Prepares the scratch folder and returns the player's arguments.
  std::function<std::vector<std::string>(const ScratchFolder&)> arguments;
  int exitStatus;
  std::string message;  // a part of the line on stderr
};

// A sawtooth in steps of 37 that stays within 0..1999: sample 54 is 1998 and sample 55 wraps to
// 35. It is the same on every run.
std::vector<int16_t> Tone(size_t samples) {
  std::vector<int16_t> tone(samples);
  for (size_t i = 0; i < samples; ++i) tone[i] = static_cast<int16_t>((i * 37) % 2000);
  return tone;
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the player is started.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::vector<BadCase> BadCases() {
  auto render = [](const ScratchFolder& f, const std::string& input) {
    // The output is named out.mp4 because the test looks for that name when it checks that an
    // existing file was kept.
    return std::vector<std::string>{"render", input, "--size", "32x32", "-o", f / "out.mp4"};
  };
  // A valid input well under a second long, so that a case using it fails for its own reason and
  // not for the audio.
  auto withTone = [](const ScratchFolder& f) { WriteWav(f / "tone.wav", 44100, 2, Tone(8820)); };
  return {
      {"MissingInput", [&](const ScratchFolder& f) { return render(f, f / "missing.wav"); }, 1,
       "does not exist"},
      {"FolderAsInput", [&](const ScratchFolder& f) { return render(f, f.path().string()); }, 1,
       "is a folder"},
      {"TextFile",
       [&](const ScratchFolder& f) {
         WriteText(f / "notes.txt", "these are not the droids\n");
         return render(f, f / "notes.txt");
       },
       1, "notes.txt"},
      {"WavTruncatedInItsHeader",
       [&](const ScratchFolder& f) {
         WriteWav(f / "whole.wav", 44100, 2, Tone(4410));
         std::filesystem::copy_file(f / "whole.wav", f / "cut.wav");
         // The header of a plain PCM WAV takes 44 bytes, so at 30 the file ends inside it and
         // holds no samples.
         std::filesystem::resize_file(f / "cut.wav", 30);
         return render(f, f / "cut.wav");
       },
       1, "is not an audio file that FFmpeg can read"},
      {"RandomBytesNamedMp3",
       [&](const ScratchFolder& f) {
         std::string noise(20000, '\0');
         // Repeatable bytes in the range 0..250, for example 0, 138, 25 for the first three. The
         // file name alone claims that this is MP3.
         for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 7919 % 251);
         WriteText(f / "noise.mp3", noise);
         return render(f, f / "noise.mp3");
       },
       1, "noise.mp3"},
      {"EmptyFile",
       [&](const ScratchFolder& f) {
         WriteText(f / "empty.flac", "");
         return render(f, f / "empty.flac");
       },
       1, "is empty"},
      {"WavWithNoSamples",
       [&](const ScratchFolder& f) {
         // Unlike the empty file above, this one has a header and can be opened; the lack of audio
         // shows only once its samples are looked for.
         WriteWav(f / "empty.wav", 44100, 2, {});
         return render(f, f / "empty.wav");
       },
       1, "contains no audio"},
      {"VideoWithoutAudio",
       [&](const ScratchFolder& f) {
         // Half a second of test picture at 10 frames a second, 5 frames in all, with no sound.
         // This case needs the ffmpeg program on the machine that runs the tests.
         RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                     "testsrc=duration=0.5:size=32x32:rate=10", "-c:v", "mpeg4", f / "silent.mp4"});
         return render(f, f / "silent.mp4");
       },
       1, "has no audio stream"},
      {"OutputFolderMissing",
       [&](const ScratchFolder& f) {
         withTone(f);
         return std::vector<std::string>{"render", f / "tone.wav", "-o", f / "nowhere/out.mp4"};
       },
       1, "does not exist"},
      {"OutputFolderIsAFile",
       [&](const ScratchFolder& f) {
         withTone(f);
         // Uses the input file itself as a folder in the output path, so the parent exists but is
         // of the wrong kind.
         return std::vector<std::string>{"render", f / "tone.wav", "-o", f / "tone.wav/out.mp4"};
       },
       1, "is not a folder"},
      {"OutputExists",
       [&](const ScratchFolder& f) {
         withTone(f);
         // The test compares the file with this text afterwards, so the two strings must stay the
         // same.
         WriteText(f / "out.mp4", "keep me");
         return render(f, f / "tone.wav");
       },
       1, "use --force"},
      {"StartPastTheEnd",
       [&](const ScratchFolder& f) {
         withTone(f);
         auto args = render(f, f / "tone.wav");
         // The tone lasts a fraction of a second, so a start at 5 seconds is far beyond it.
         args.insert(args.end(), {"--start", "5"});
         return args;
       },
       1, "past the end of the audio"},
      {"SnapshotPastTheEnd",
       [&](const ScratchFolder& f) {
         withTone(f);
         // The output here is frame.png, so a stray picture is caught by the comparison of folder
         // entries, not by the check on out.mp4.
         return std::vector<std::string>{"snapshot", f / "tone.wav", "--at",
                                         "3",        "-o",           f / "frame.png"};
       },
       1, "past the end of the audio"},
      {"SizeTooSmall",
       [&](const ScratchFolder& f) {
         // One below the smallest width, with a height that is allowed, so the width alone breaks
         // the range.
         return std::vector<std::string>{"render", "--demo", "--size",
                                         "15x100", "-o",     f / "out.mp4"};
       },
       2, "16..7680 x 16..4320"},
      {"SizeTooLarge",
       [&](const ScratchFolder& f) {
         return std::vector<std::string>{"render",   "--demo", "--size",
                                         "7682x100", "-o",     f / "out.mp4"};
       },
       2, "16..7680 x 16..4320"},
      {"SizeNotWxH",
       [&](const ScratchFolder& f) {
         return std::vector<std::string>{"render", "--demo", "--size", "720p", "-o", f / "out.mp4"};
       },
       2, "WIDTHxHEIGHT"},
      {"FpsZero",
       [&](const ScratchFolder& f) {
         // Zero here and 241 in the next case lie just outside the two ends of the allowed range.
         return std::vector<std::string>{"render", "--demo", "--fps", "0", "-o", f / "out.mp4"};
       },
       2, "--fps must be 1..240"},
      {"FpsTooHigh",
       [&](const ScratchFolder& f) {
         return std::vector<std::string>{"render", "--demo", "--fps", "241", "-o", f / "out.mp4"};
       },
       2, "--fps must be 1..240"},
      {"InputAndDemo",
       [&](const ScratchFolder& f) {
         // a.wav is not created: the conflict has to be reported before the input is looked up, or
         // the status would be 1 instead of 2.
         return std::vector<std::string>{"render", "a.wav", "--demo", "-o", f / "out.mp4"};
       },
       2, "not both"},
      {"NoOutput",
       [&](const ScratchFolder&) {
         return std::vector<std::string>{"render", "--demo"};
       },
       2, "no output"},
      {"UnknownOption",
       [&](const ScratchFolder& f) {
         return std::vector<std::string>{"render", "--demo", "--colour", "-o", f / "out.mp4"};
       },
       2, "unknown option '--colour'"},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

class BadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInput, OneClearLineAndNoOutput) {
  const BadCase& c = GetParam();
  ScratchFolder folder;
  auto args = c.arguments(folder);
  args.insert(args.begin(), PlayerPath());
  // Listed after the case has prepared its files and before the player runs, so any difference
  // later is the player's doing.
  const auto before = folder.Entries();
  const ProcessResult run = RunProgram(args);
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  EXPECT_TRUE(run.err.starts_with("orvalune: ")) << run.err;
  // Exactly one newline: the message must end its line, and nothing else, such as log output of a
  // library, may follow or precede it.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(folder.Entries(), before) << "the folder changed";
  // Other cases should have no out.mp4 at this point. Where one was prepared, its content is
  // compared too, since a list of entries need not show that a file was overwritten.
  if (std::filesystem::exists(folder / "out.mp4")) {
    std::ifstream kept(folder / "out.mp4");
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_EQ(text.str(), "keep me") << "an existing output was touched";
  }
}

// The table is built when the tests are registered, but its files are created only when a test
// calls the arguments function with its own folder.
INSTANTIATE_TEST_SUITE_P(Player, BadInput, ::testing::ValuesIn(BadCases()),
                         [](const auto& info) { return info.param.name; });

TEST(BadOutput, FolderThatCannotBeWritten) {
  ScratchFolder folder;
  WriteWav(folder / "tone.wav", 44100, 2, Tone(4410));
  // Permissions do not stop root; a folder of the process file system does.
  std::string target = "/proc/orvalune-out.mp4";
  if (geteuid() != 0) {
    std::filesystem::create_directory(folder / "locked");
    // Read and execute without write: the folder can be listed and entered, but no file can be
    // created in it.
    std::filesystem::permissions(
        folder / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    target = folder / "locked/out.mp4";
  }
  const ProcessResult run = RunProgram({PlayerPath(), "render", folder / "tone.wav", "-o", target});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_NE(run.err.find("cannot write in the folder"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(target));
}

// The disk filling up while the encoders are busy on their threads: a
// file-size limit, which the player inherits, makes a write part way into
// the video fail as a full disk would.
TEST(BadOutput, WriteFailingPartWayThroughTheVideo) {
  // Nothing is prepared in this folder, so the check at the end can demand that it is completely
  // empty.
  ScratchFolder folder;
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  // Only the soft limit is lowered. The hard limit keeps its value, because an ordinary process
  // could not raise it again afterwards.
  const rlimit small{200000, previous.rlim_max};
  // Exceeding the limit raises SIGXFSZ, which by default kills the process. An ignored signal
  // stays ignored across exec, so in the player the write fails with an error that it can report.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The video must come out larger than 200000 bytes for the limit to be hit, so shortening the
  // duration or shrinking the size could let the run succeed.
  const ProcessResult run = RunProgram({PlayerPath(), "render", "--demo", "--duration", "20",
                                        "--size", "320x180", "-o", folder / "out.mp4"});
  // Restored before the checks, because the limit also binds this test process and whatever it
  // writes or starts later.
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_TRUE(run.err.starts_with("orvalune: cannot write the video")) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_TRUE(folder.Entries().empty()) << "a partial video was left";
}

TEST(BadInputFile, Unreadable) {
  // Root is not held back by permission bits, so the player would open the file and the expected
  // error would not appear.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ScratchFolder folder;
  WriteWav(folder / "tone.wav", 44100, 2, Tone(4410));
  std::filesystem::permissions(folder / "tone.wav", std::filesystem::perms::none);
  const ProcessResult run =
      RunProgram({PlayerPath(), "render", folder / "tone.wav", "-o", folder / "out.mp4"});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  // This is the system's own text for the error, so the player has to pass on the reason and not
  // just say that reading failed.
  EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace orvalune::player::testing
