// Rendering several inputs into a folder: each input its own video, the
// others rendered when one fails, every problem that can be seen refused
// before any work, and a stop that keeps what was finished and nothing else.
#include <dirent.h>
#include <gtest/gtest.h>

#include "command_options.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "command_line/command_line.h"
#include "render/render_arguments.h"
#include "test_process.h"

namespace orvalune::player::testing {
namespace {

namespace fs = std::filesystem;

// Tone of the given length, mono at 8 kHz to keep long files small.
void WriteTone(const std::string& path, double seconds) {
  // Eight thousand samples a second: 0.3 seconds is 2400 samples, 600 seconds is 4.8 million, or
  // 9.6 MB of 16-bit data.
  std::vector<int16_t> samples(static_cast<size_t>(seconds * 8000));
  for (size_t i = 0; i < samples.size(); ++i) {
    // A sawtooth in steps of 37 below 2000, eight times louder in every other half second (4000
    // samples). The peak is at most 1999 * 8 = 15992, which fits an int16_t.
    samples[i] = static_cast<int16_t>((i * 37) % 2000 * ((i / 4000) % 2 ? 8 : 1));
  }
  WriteWav(path, 8000, 1, samples);
}

// Puts the program, the command and a tiny frame size in front of the test's own arguments. It
// works on a copy, so the case tables stay as they are.
std::vector<std::string> Render(std::vector<std::string> args) {
  args.insert(args.begin(), {PlayerPath(), "render", "--size", "32x32"});
  return args;
}

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const fs::path& folder) {
  // Hidden files are listed too, so comparing with the exact names also shows that no partial
  // file, whose name starts with a dot, was left behind. Sorting is needed because a directory is
  // read in no particular order.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Everything under folder with each regular file's bytes, to show that a
// refused batch changed nothing.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    // A symlink to a file counts as a regular file here and is recorded with its target's bytes.
    // Folders are entries as well, so an output folder created by a refused batch would show up.
    contents[name] = entry.is_regular_file() ? ReadFile(entry.path().string()) : "folder";
  }
  return contents;
}

// A round trip: the batch's options are turned into the arguments for one input, parsed again and
// compared as a whole. An option that RenderArguments left out or rounded would make the two
// differ.
TEST(BatchRender, EachOptionReachesTheRenderOfEachInput) {
  // Many of the values are easy to damage on the way through text: a fraction for the frame rate,
  // 0.30000000000000004, which needs 17 digits, 1e-3, and inputs after "--" that look like
  // options.
  const std::vector<std::vector<std::string_view>> cases = {
      {"render", "a.wav", "b.wav", "-o", "out/"},
      {"render",
       "a.wav",
       "b.wav",
       "-o",
       "out/",
       "--size",
       "641x361",
       "--fps",
       "30000/1001",
       "--start",
       "0.1",
       "--duration",
       "2.5",
       "--force",
       "--quality",
       "best",
       "--crf",
       "30",
       "--codec",
       "vp9",
       "--audio-codec",
       "opus",
       "--pixel-format",
       "yuv444p",
       "--timings"},
      {"render", "a.wav", "b.wav", "-o", "out/", "--fps", "59.940060", "--bitrate", "2500k",
       "--quality", "draft", "--start", "0.30000000000000004"},
      {"render", "--demo", "-o", "out/", "--fps", "29.97", "--duration", "1e-3"},
      {"render", "-o", "out/", "--", "-a.wav", "--b.wav", "--output=c.wav"},
  };
  for (const auto& args : cases) {
    auto batch = ParseCommandLine(args);
    ASSERT_TRUE(batch) << batch.error().message;
    const RenderOptions& options = As<RenderOptions>(batch);
    // A demo has no input file; one empty name makes the loop below run once for it.
    const std::vector<std::string> inputs =
        options.demo ? std::vector<std::string>{""} : options.inputs;
    for (const std::string& input : inputs) {
      // Starts from all the batch's options and changes only what has to differ for a single
      // render: its own input and output, quiet on, and no job count or format.
      RenderOptions expected = options;
      expected.input = input;
      expected.inputs = input.empty() ? std::vector<std::string>{} : std::vector{input};
      // The leading dash checks that the output path is not taken for an option when parsed again.
      expected.output = "-out/x.mp4";
      expected.quiet = true;
      expected.jobs = 0;
      expected.format.clear();

      const std::vector<std::string> child = RenderArguments(options, input, expected.output);
      // The views point into child, which has to outlive the parse.
      const std::vector<std::string_view> views(child.begin(), child.end());
      auto again = ParseCommandLine(views);
      ASSERT_TRUE(again) << again.error().message;
      EXPECT_TRUE(again->notice.empty()) << again->notice;
      EXPECT_TRUE(As<RenderOptions>(again) == expected) << args[5] << " " << input;
    }
  }
}

// A bad input fails alone; the names come from the inputs; the other
// options apply to every video.
TEST(BatchRender, RendersTheOthersWhenOneFailsAndNamesEachFromItsInput) {
  ScratchFolder folder;
  fs::create_directory(folder / "in");
  WriteTone(folder / "in/first.wav", 0.5);
  // Only the last extension is replaced, so this becomes take.2.mp4. The input named plain has
  // none and simply gains .mp4.
  WriteTone(folder / "in/take.2.wav", 0.5);
  WriteTone(folder / "in/plain", 0.5);
  std::ofstream(folder / "in/bad.mp3") << "not audio at all";

  // The bad input comes second, so the two after it show that the batch went on. The exit status
  // is still 1, although three videos were written.
  const ProcessResult run =
      RunProgram(Render({folder / "in/first.wav", folder / "in/bad.mp3", folder / "in/take.2.wav",
                         folder / "in/plain", "--fps", "25", "-o", folder / "out"}));
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_TRUE(Has(run.err, "orvalune: failed '" + folder / "in/bad.mp3" + "': ")) << run.err;
  EXPECT_TRUE(Has(run.err, "orvalune: wrote '" + folder / "out/take.2.mp4" + "'\n")) << run.err;
  EXPECT_TRUE(run.err.ends_with("orvalune: 3 of 4 videos written; 1 failed\n")) << run.err;
  const std::vector<std::string> written{"first.mp4", "plain.mp4", "take.2.mp4"};
  EXPECT_EQ(NamesIn(folder.path() / "out"), written);
  for (const std::string& name : written) {
    const auto video = ProbeStreams(folder / ("out/" + name), "width,height,r_frame_rate");
    // 32 comes from the size Render adds and 25/1 from --fps, so both reached every render.
    EXPECT_EQ(ProbeValue(video, "width"), "32") << name;
    EXPECT_EQ(ProbeValue(video, "r_frame_rate"), "25/1") << name;
  }
}

TEST(BatchRender, FormatChoosesTheContainerAndOneInputGoesIntoAFolderToo) {
  ScratchFolder folder;
  WriteTone(folder / "a.wav", 0.3);
  WriteTone(folder / "b.wav", 0.3);
  fs::create_directory(folder / "many");
  fs::create_directory(folder / "one");
  // Both folders exist already and are named without a trailing slash. In the second case that
  // alone must make a single input go into the folder as a.mp4.
  const struct {
    std::vector<std::string> args;
    fs::path into;
    std::vector<std::string> written;
    std::string container;
  } cases[] = {
      {{folder / "a.wav", folder / "b.wav", "-o", folder / "many", "--format", "mkv", "--quiet"},
       folder / "many",
       {"a.mkv", "b.mkv"},
       "matroska,webm"},
      {{folder / "a.wav", "-o", folder / "one"},
       folder / "one",
       {"a.mp4"},
       "mov,mp4,m4a,3gp,3g2,mj2"},
  };
  for (const auto& c : cases) {
    const ProcessResult run = RunProgram(Render(c.args));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // Quiet, a batch that wrote everything says nothing.
    if (c.args.back() == "--quiet") {
      EXPECT_EQ(run.err, "");
    }
    const fs::path& into = c.into;
    EXPECT_EQ(NamesIn(into), c.written);
    // Asks for the bare value without section or key, so the output is the container name and a
    // newline. The file's contents are checked this way, not just its extension.
    const ProcessResult probe =
        RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of",
                    "default=nw=1:nk=1", (into / c.written.front()).string()});
    EXPECT_EQ(probe.out, c.container + "\n");
  }
}

// Whatever would lose a file, or cannot work, is refused before any render
// starts, every problem on a line of its own, and nothing is changed.
TEST(BatchRender, RefusesBeforeAnyWorkAndChangesNothing) {
  // The paths are relative so that the messages can be matched word for word; each text in says
  // has to appear somewhere in the error output. Neither --force nor a difference in case alone
  // lets two inputs share an output name. The EveryProblemTold case has exactly three: an existing
  // output, a missing input and a name clash.
  const struct {
    std::string name;
    std::vector<std::string> args;  // relative to the scratch folder
    std::vector<std::string> says;
  } cases[] = {
      {"SameNameFromTwoFolders",
       {"a/song.wav", "b/song.wav", "x.wav", "-o", "new/"},
       {"'a/song.wav' and 'b/song.wav' would both be written to 'new/song.mp4'"}},
      {"SameNameButCase",
       {"a/song.wav", "b/Song.wav", "-o", "new/", "--force"},
       {"'a/song.wav' and 'b/Song.wav' would both be written to 'new/song.mp4' and "
        "'new/Song.mp4'"}},
      {"InputGivenTwice", {"x.wav", "./x.wav", "-o", "new/"}, {"'./x.wav' is given twice"}},
      {"OutputExists",
       {"x.wav", "a/song.wav", "-o", "old"},
       {"the output 'old/x.mp4' exists; use --force"}},
      {"OutputIsAnotherInput",
       {"x.wav", "link.mp4", "-o", "old", "--force", "--format", ".mp4"},
       {"the output 'old/x.mp4' is the input 'link.mp4'"}},
      {"EveryProblemTold",
       {"x.wav", "missing.wav", "a/song.wav", "b/song.wav", "-o", "old"},
       {"the output 'old/x.mp4' exists", "input 'missing.wav' does not exist",
        "'a/song.wav' and 'b/song.wav' would both", "nothing was rendered: 3 problems"}},
      {"FolderIsAFile", {"x.wav", "a/song.wav", "-o", "x.wav/"}, {"'x.wav/'"}},
      {"FolderTwoDeep", {"x.wav", "a/song.wav", "-o", "new/deeper/"}, {"'new' is not a folder"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so nothing from one can affect the next.
    ScratchFolder folder;
    fs::create_directories(folder / "a");
    fs::create_directories(folder / "b");
    fs::create_directories(folder / "old");
    WriteTone(folder / "x.wav", 0.2);
    WriteTone(folder / "a/song.wav", 0.2);
    WriteTone(folder / "b/song.wav", 0.2);
    // Differs from the file above only by case, which needs a file system that tells the two
    // apart.
    WriteTone(folder / "b/Song.wav", 0.2);
    std::ofstream(folder / "old/x.mp4") << "an older video";
    // The target is relative to the link's own folder, so link.mp4 is old/x.mp4 under another
    // name. That is how an output can be one of the inputs although the paths differ.
    fs::create_symlink("old/x.mp4", folder / "link.mp4");
    // Taken after the setup and before the run, so any difference later is the batch's doing.
    const auto before = Contents(folder.path());

    // The working directory belongs to the whole process: the player inherits it, and it must be
    // put back before the scratch folder goes away and other tests run.
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path());
    const ProcessResult run = RunProgram(Render(c.args));
    fs::current_path(previous);

    EXPECT_EQ(run.exitStatus, 1) << run.err;
    for (const std::string& line : c.says) EXPECT_TRUE(Has(run.err, line)) << run.err;
    EXPECT_EQ(Contents(folder.path()), before);
  }
}

// The pid of the running render that writes output, found by its command
// line (the batch passes it as --output=...).
int RenderWriting(const std::string& output) {
  // 400 tries 25 ms apart, so it gives up after about ten seconds.
  for (int i = 0; i < 400; ++i) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string pid = entry.path().filename().string();
      // Only the all-digit names in /proc are processes.
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string command = ReadFile("/proc/" + pid + "/cmdline");
      // Arguments in cmdline each end with a zero byte. Including it matches the whole argument,
      // so a longer path that merely starts with output is not taken.
      if (Has(command, std::string("--output=") + output + '\0')) return std::stoi(pid);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // Callers must check for this before using the result: kill with a pid of -1 signals every
  // process it is allowed to.
  return -1;
}

// Waits until the hidden partial file of name in folder holds data.
bool WaitForPartialFile(const fs::path& folder, const std::string& name) {
  for (int i = 0; i < 400; ++i) {
    std::error_code error;
    // With an error code a folder that cannot be opened yields no entries instead of an exception,
    // and the next round tries again.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      // The file can be gone between listing it and asking its size. file_size then returns the
      // largest possible value, which is above 0, so the error has to be checked after it.
      if (entry.path().filename().string().starts_with("." + name + ".orvalune-partial-") &&
          fs::file_size(entry.path(), error) > 0 && !error) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// One at a time: the short input is finished by the time the long one is
// under way; the third is never started.
struct StoppedBatch {
  // Declared before player and so destroyed after it.
  ScratchFolder folder;
  std::unique_ptr<RunningProgram> player;

  StoppedBatch() {
    WriteTone(folder / "short.wav", 0.3);
    // Ten minutes of audio, so that this render is still running when the tests interrupt it.
    WriteTone(folder / "long.wav", 600);
    WriteTone(folder / "later.wav", 0.3);
    fs::create_directory(folder / "out");
    // With one job the order is fixed. With more, later.wav could be rendered alongside long.wav
    // and the results expected below would no longer hold.
    player = std::make_unique<RunningProgram>(
        Render({folder / "short.wav", folder / "long.wav", folder / "later.wav", "--size",
                "320x180", "--jobs", "1", "-o", folder / "out"}));
  }
};

class BatchStop : public ::testing::TestWithParam<int> {};

TEST_P(BatchStop, KeepsTheFinishedVideosAndLeavesNoPartialFile) {
  StoppedBatch batch;
  // Once the partial file holds data, short.wav is done and long.wav is truly being written, so
  // the signal lands in the middle of a render.
  ASSERT_TRUE(WaitForPartialFile(batch.folder.path() / "out", "long.mp4"));
  batch.player->Signal(GetParam());
  const ProcessResult run = batch.player->Wait();
  // The shell's convention for an end by signal: 130 for SIGINT (2), 143 for SIGTERM (15).
  EXPECT_EQ(run.exitStatus, 128 + GetParam()) << run.err;
  EXPECT_EQ(NamesIn(batch.folder.path() / "out"), std::vector<std::string>{"short.mp4"});
  EXPECT_TRUE(Has(run.err, "orvalune: wrote '" + batch.folder / "out/short.mp4" + "'\n"));
  EXPECT_TRUE(Has(run.err, "orvalune: stopped '" + batch.folder / "long.wav" + "'; nothing"));
  EXPECT_TRUE(Has(run.err, "orvalune: not started '" + batch.folder / "later.wav" + "'"));
  EXPECT_TRUE(run.err.ends_with("orvalune: interrupted; 1 of 3 videos written\n")) << run.err;
}

// Names the two runs INT and TERM.
INSTANTIATE_TEST_SUITE_P(Player, BatchStop, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Killed outright, the batch cannot stop its renders; they stop by
// themselves, as their reports find no reader, and remove their partial
// files.
TEST(BatchRender, RendersOfABatchKilledOutrightStopAndLeaveNoPartialFile) {
  StoppedBatch batch;
  // Looked up while the batch is alive, so that this one render can be followed after its parent
  // is gone.
  const int render = RenderWriting(batch.folder / "out/long.mp4");
  ASSERT_GT(render, 0);
  ASSERT_TRUE(WaitForPartialFile(batch.folder.path() / "out", "long.mp4"));
  batch.player->Signal(SIGKILL);
  // This waits for the batch alone. The render is not a child of the test, so its end has to be
  // watched through /proc below.
  EXPECT_EQ(batch.player->Wait().exitStatus, 128 + SIGKILL);
  bool ended = false;
  for (int i = 0; i < 400 && !ended; ++i) {
    // Gone, or a zombie that the orphans' reaper has not taken yet.
    const std::string stat = ReadFile("/proc/" + std::to_string(render) + "/stat");
    // The state letter in stat follows the process name, which is in parentheses.
    ended = stat.empty() || stat.find(") Z ") != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_TRUE(ended);
  // Checked only after the render has ended, as until then it may still be removing its file.
  EXPECT_EQ(NamesIn(batch.folder.path() / "out"), std::vector<std::string>{"short.mp4"});
}

// A render that dies (a crash, or killed outright) is that file's failure; its partial file
// does not stay.
TEST(BatchRender, ARenderThatCrashesFailsAloneAndLeavesNoPartialFile) {
  StoppedBatch batch;
  const int render = RenderWriting(batch.folder / "out/long.mp4");
  ASSERT_GT(render, 0);
  ASSERT_TRUE(WaitForPartialFile(batch.folder.path() / "out", "long.mp4"));
  // Only the render is killed, not the batch. SIGKILL leaves it no chance to clean up, so its
  // partial file has to be removed by someone else.
  kill(render, SIGKILL);
  const ProcessResult run = batch.player->Wait();
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  // later.mp4 shows that the batch went on to the next input after the crash.
  EXPECT_EQ(NamesIn(batch.folder.path() / "out"),
            (std::vector<std::string>{"later.mp4", "short.mp4"}));
  EXPECT_TRUE(Has(run.err, "orvalune: failed '" + batch.folder / "long.wav" +
                               "': the render was ended by a signal (Killed)\n"))
      << run.err;
}

}  // namespace
}  // namespace orvalune::player::testing
