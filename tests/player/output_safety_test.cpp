// The player never destroys a file, whatever it is told to write: it
// replaces only a regular file (following symlinks to it), never its own
// input, and leaves nothing behind when it stops early, however it is
// stopped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <thread>

#include "test_process.h"

namespace orvalune::player::testing {
namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Half a second of a stereo tone.
void WriteTone(const fs::path& path) {
  std::vector<int16_t> samples(44100);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>((i * 37) % 2000);
  }
  WriteWav(path.string(), 44100, 2, samples);
}

// What an entry is: a symlink's target, a regular file's content (or
// "video"/"png" for what the player writes), the kind of anything else.
std::string Describe(const fs::path& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return "missing";
  if (S_ISLNK(info.st_mode)) return "-> " + fs::read_symlink(path).string();
  if (S_ISDIR(info.st_mode)) return "folder";
  if (S_ISFIFO(info.st_mode)) return "fifo";
  if (S_ISSOCK(info.st_mode)) return "socket";
  if (S_ISCHR(info.st_mode)) {
    return "device " + std::to_string(major(info.st_rdev)) + "," +
           std::to_string(minor(info.st_rdev));
  }
  const std::string content = ReadFile(path);
  if (content.size() > 8 && content.substr(4, 4) == "ftyp") return "video";
  if (content.starts_with("\x89PNG")) return "png";
  if (content.size() <= 16) return "file: " + content;
  return "file of " + std::to_string(content.size()) + " bytes, hash " +
         std::to_string(std::hash<std::string>{}(content));
}

// Everything under folder, by relative name, as Describe tells it.
std::map<std::string, std::string> StateOf(const fs::path& folder) {
  std::map<std::string, std::string> state;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    state[entry.path().lexically_relative(folder).string()] = Describe(entry.path());
  }
  return state;
}

// Runs the rest of a scope in another current folder, so that relative
// names (and "-", should it be taken for a file) stay in the scratch folder.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~InFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

struct OutputCase {
  std::string name;
  // Prepares the scratch folder (the current folder, which holds in.wav)
  // and returns the player's arguments; an empty list skips the case.
  std::function<std::vector<std::string>()> arguments;
  int exitStatus;
  std::string message;  // a part of the one line on stderr; none on success
  std::string written;  // the entry that holds the result on success
};

std::vector<std::string> Render(const std::string& output, bool force = true) {
  std::vector<std::string> args{"render", "in.wav", "--size", "32x32", "--quiet", "-o", output};
  if (force) args.push_back("--force");
  return args;
}

std::vector<std::string> Snapshot(const std::string& output) {
  return {"snapshot", "in.wav",  "--at", "0.2",  "--size",
          "32x32",    "--quiet", "-o",   output, "--force"};
}

std::vector<OutputCase> OutputCases() {
  const std::string long250 = std::string(246, 'a') + ".mp4";
  const std::string long255 = std::string(251, 'b') + ".png";
  return {
      {"RegularFileWithForce",
       [] {
         WriteText("old.mp4", "old");
         return Render("old.mp4");
       },
       0, "", "old.mp4"},
      {"SymlinkToAFile",
       [] {
         WriteText("real.mp4", "old");
         fs::create_symlink("real.mp4", "link.mp4");
         return Render("link.mp4");
       },
       0, "", "real.mp4"},
      {"SymlinkToAFileWithoutForce",
       [] {
         WriteText("real.mp4", "old");
         fs::create_symlink("real.mp4", "link.mp4");
         return Render("link.mp4", false);
       },
       1, "leads to the existing file", ""},
      {"SymlinkChainAcrossFolders",
       [] {
         fs::create_directories("sub");
         fs::create_directories("videos");
         WriteText("videos/real.mp4", "old");
         fs::create_symlink("../videos/real.mp4", "sub/hop.mp4");
         fs::create_symlink("sub/hop.mp4", "out.mp4");
         return Render("out.mp4");
       },
       0, "", "videos/real.mp4"},
      {"DanglingSymlink",
       [] {
         fs::create_symlink("missing.mp4", "out.mp4");
         return Render("out.mp4");
       },
       1, "the output 'out.mp4' is a dangling symlink", ""},
      {"Fifo",
       [] {
         mkfifo("out.mp4", 0644);
         return Render("out.mp4");
       },
       1, "the output 'out.mp4' is a FIFO, not a regular file", ""},
      {"Socket",
       [] {
         const int server = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strcpy(address.sun_path, "out.mp4");
         bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
         close(server);
         return Render("out.mp4");
       },
       1, "is a socket, not a regular file", ""},
      // A node of the null device of our own, so that the machine's is
      // never at stake.
      {"DeviceNode",
       []() -> std::vector<std::string> {
         if (mknod("out.mp4", S_IFCHR | 0666, makedev(1, 3)) != 0) return {};
         return Render("out.mp4");
       },
       1, "the output 'out.mp4' is a device, not a regular file", ""},
      {"SymlinkToTheNullDevice",
       [] {
         fs::create_symlink("/dev/null", "out.mp4");
         return Render("out.mp4");
       },
       1, "leads to '/dev/null', a device", ""},
      {"SymlinkToStandardOutput",
       [] {
         fs::create_symlink("/proc/self/fd/1", "out.mp4");
         return Render("out.mp4");
       },
       1, "leads to '/proc/self/fd/1', an open file of a process", ""},
      {"Dash", [] { return Render("-"); }, 1, "'-' is standard output, not a regular file", ""},
      {"Folder",
       [] {
         fs::create_directories("out.mp4");
         return Render("out.mp4");
       },
       1, "the output 'out.mp4' is a folder", ""},
      {"InputAsOutput", [] { return Render("in.wav"); }, 1,
       "the output 'in.wav' is the input 'in.wav'", ""},
      {"InputAsOutputSpelledOtherwise",
       [] {
         fs::create_directories("sub");
         return Render("sub/../in.wav");
       },
       1, "is the input", ""},
      {"InputAsOutputThroughASymlink",
       [] {
         fs::create_symlink("in.wav", "song.wav");
         return Render("song.wav");
       },
       1, "is the input", ""},
      {"InputAsOutputThroughAHardLink",
       [] {
         fs::create_hard_link("in.wav", "song.wav");
         return Render("song.wav");
       },
       1, "is the input", ""},
      {"SnapshotInputAsOutput", [] { return Snapshot("./in.wav"); }, 1, "is the input", ""},
      {"SnapshotToAFifo",
       [] {
         mkfifo("frame.png", 0644);
         return Snapshot("frame.png");
       },
       1, "the image is written only to a regular file", ""},
      {"NameOf250Bytes", [long250] { return Render(long250); }, 0, "", long250},
      {"SnapshotNameOf255Bytes", [long255] { return Snapshot(long255); }, 0, "", long255},
  };
}

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

class HostileOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(HostileOutput, ReplacesOnlyARegularFileAndLeavesNothingElse) {
  const OutputCase& c = GetParam();
  struct stat null {};
  ASSERT_EQ(stat("/dev/null", &null), 0);
  ASSERT_TRUE(S_ISCHR(null.st_mode));

  ScratchFolder folder;
  WriteTone(folder / "in.wav");
  ProcessResult run;
  std::map<std::string, std::string> before;
  {
    const InFolder inside(folder.path());
    auto args = c.arguments();
    if (args.empty()) GTEST_SKIP() << "cannot set up this case here";
    before = StateOf(".");
    args.insert(args.begin(), PlayerPath());
    run = RunProgram(args);
  }

  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
  if (c.message.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_TRUE(run.err.starts_with("orvalune: ")) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  // Only the written file changed, into what the player writes; symlinks,
  // devices, FIFOs and the input are as they were, and nothing was left.
  auto expected = before;
  if (!c.written.empty()) expected[c.written] = c.written.ends_with(".png") ? "png" : "video";
  EXPECT_EQ(StateOf(folder.path()), expected);

  struct stat after {};
  ASSERT_EQ(stat("/dev/null", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_ino, null.st_ino);
}

INSTANTIATE_TEST_SUITE_P(Player, HostileOutput, ::testing::ValuesIn(OutputCases()),
                         [](const auto& info) { return info.param.name; });

// Waits until the player has written part of its video to the hidden file.
bool WaitForPartialFile(const ScratchFolder& folder, uintmax_t bytes) {
  for (int i = 0; i < 400; ++i) {
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      std::error_code error;
      if (entry.path().filename().string().starts_with(".") &&
          fs::file_size(entry.path(), error) >= bytes && !error) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, ExitsWithItsStatusAndLeavesNothing) {
  const int signal = GetParam();
  ScratchFolder folder;
  RunningProgram player({PlayerPath(), "render", "--demo", "--size", "320x180", "--quiet", "-o",
                         folder / "demo.mp4"});
  ASSERT_TRUE(WaitForPartialFile(folder, 1));
  player.Signal(signal);
  const ProcessResult run = player.Wait();
  EXPECT_EQ(run.exitStatus, 128 + signal) << run.err;
  EXPECT_EQ(run.err, "orvalune: interrupted; no video was written\n");
  EXPECT_TRUE(folder.Entries().empty()) << "left behind: " << folder.Entries().front();
}

INSTANTIATE_TEST_SUITE_P(Player, StopSignal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Two signals that reach the player together (held while it is stopped):
// the second ends it at once, without waiting for the frame loop, and
// still nothing is left.
TEST(StopSignal, ASecondSignalEndsAtOnceAndLeavesNothing) {
  ScratchFolder folder;
  RunningProgram player({PlayerPath(), "render", "--demo", "--size", "320x180", "--quiet", "-o",
                         folder / "demo.mp4"});
  ASSERT_TRUE(WaitForPartialFile(folder, 1));
  player.Signal(SIGSTOP);
  player.Signal(SIGHUP);
  player.Signal(SIGINT);
  player.Signal(SIGCONT);
  const ProcessResult run = player.Wait();
  EXPECT_TRUE(run.exitStatus == 128 + SIGHUP || run.exitStatus == 128 + SIGINT) << run.exitStatus;
  EXPECT_TRUE(folder.Entries().empty()) << "left behind: " << folder.Entries().front();
}

// Whatever takes the output's name while the video is written is left
// alone, and the finished video is not thrown away: it is kept beside it
// under a name of its own.
TEST(OutputTaken, WhileWritingTheFinishedFileIsKeptUnderAFreeName) {
  const struct {
    std::string name;
    std::function<void(const fs::path&)> take;
    std::string left;
  } cases[] = {
      {"a file", [](const fs::path& out) { WriteText(out, "mine"); }, "file: mine"},
      {"a FIFO", [](const fs::path& out) { ASSERT_EQ(mkfifo(out.c_str(), 0644), 0); }, "fifo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    WriteText(folder / "out (1).mp4", "an earlier copy");
    RunningProgram player({PlayerPath(), "render", "--demo", "--size", "320x180", "--quiet", "-o",
                           folder / "out.mp4"});
    ASSERT_TRUE(WaitForPartialFile(folder, 1));
    player.Signal(SIGSTOP);
    c.take(folder / "out.mp4");
    player.Signal(SIGCONT);
    const ProcessResult run = player.Wait();
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("; the finished file is kept as '" + folder / "out (2).mp4" + "'\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    const std::map<std::string, std::string> expected{
        {"out.mp4", c.left}, {"out (1).mp4", "file: an earlier copy"}, {"out (2).mp4", "video"}};
    EXPECT_EQ(StateOf(folder.path()), expected);
  }
}

// Opening a FIFO that nobody writes waits; Ctrl-C must end the wait as it
// ends the rendering.
TEST(StopSignal, CtrlCWhileTheInputFifoWaitsForAWriter) {
  for (const std::string command : {"render", "snapshot"}) {
    SCOPED_TRACE(command);
    ScratchFolder folder;
    ASSERT_EQ(mkfifo((folder / "in.wav").c_str(), 0644), 0);
    const std::string output = folder / (command == "render" ? "out.mp4" : "out.png");
    std::vector<std::string> args{PlayerPath(), command, folder / "in.wav",
                                  "--quiet",    "-o",    output};
    if (command == "snapshot") args.insert(args.end(), {"--at", "1"});
    RunningProgram player(args);
    // The output's hidden file is made before the input is opened.
    ASSERT_TRUE(WaitForPartialFile(folder, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    player.Signal(SIGINT);
    const ProcessResult run = player.Wait();
    EXPECT_EQ(run.exitStatus, 130) << run.err;
    EXPECT_TRUE(run.err.starts_with("orvalune: interrupted")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"in.wav"});
  }
}

// A run killed outright cannot clean up; its hidden file says whose it is,
// and the next run to the same output removes it once no one holds it.
TEST(Leftovers, AKilledRunsFileIsRecognisedAndRemovedByTheNextRun) {
  ScratchFolder folder;
  {
    RunningProgram player({PlayerPath(), "render", "--demo", "--size", "320x180", "--quiet", "-o",
                           folder / "out.mp4"});
    ASSERT_TRUE(WaitForPartialFile(folder, 1));
    player.Signal(SIGKILL);
    EXPECT_EQ(player.Wait().exitStatus, 128 + SIGKILL);
  }
  const auto left = folder.Entries();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(std::regex_match(left[0], std::regex(R"(\.out\.mp4\.orvalune-partial-\w{6})")))
      << left[0];

  // Files that are not that leftover: a run at work on the same output
  // (it holds its file locked), another output's leftover, look-alikes
  // that are not regular files, names that only resemble ours, and a
  // user's own file.
  const std::string live = ".out.mp4.orvalune-partial-Live00";
  WriteText(folder / live, "at work");
  const int held = open((folder / live).c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  WriteText(folder / ".other.mp4.orvalune-partial-Other0", "another output's");
  ASSERT_EQ(mkfifo((folder / ".out.mp4.orvalune-partial-Fifo00").c_str(), 0644), 0);
  fs::create_symlink("out.mp4", folder / ".out.mp4.orvalune-partial-Link00");
  WriteText(folder / ".out.mp4.orvalune-partial-Short", "too short a name");
  WriteText(folder / ".out.mp4.partial-Abc123", "not ours");
  WriteText(folder / "out.mp4.orvalune-partial-Abc123", "not hidden");
  auto expected = folder.Entries();
  expected.erase(std::find(expected.begin(), expected.end(), left[0]));
  expected.push_back("out.mp4");
  std::sort(expected.begin(), expected.end());

  const ProcessResult run = RunProgram({PlayerPath(), "render", "--demo", "--duration", "1",
                                        "--size", "32x32", "--quiet", "-o", folder / "out.mp4"});
  close(held);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(folder.Entries(), expected);
  EXPECT_EQ(ReadFile(folder / live), "at work");
}

// A signal that arrives while the finished file is made durable stops the
// run with nothing written; one that arrives as the file is moved into
// place lets the move finish, so the output is whole.  strace delivers
// the signal at exactly that system call.
struct CommitCase {
  std::string name;
  std::string call;  // the system call at which the signal arrives
  bool force;
  int exitStatus;
  std::string result;  // what the output is afterwards
};

class SignalAtTheEnd : public ::testing::TestWithParam<CommitCase> {};

TEST_P(SignalAtTheEnd, LeavesTheWholeFileOrNothing) {
  const CommitCase& c = GetParam();
  if (RunProgram({"strace", "-o", "/dev/null", "true"}).exitStatus != 0) {
    GTEST_SKIP() << "strace cannot trace here (Debian's strace)";
  }
  ScratchFolder folder;
  const std::string output = folder / "out.mp4";
  if (c.force) WriteText(output, "old");
  // The leak checker of a sanitized build cannot work under a tracer.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string options =
      std::string(sanitizer ? sanitizer : "") + (sanitizer ? ":" : "") + "detect_leaks=0";
  std::vector<std::string> args{
      "strace", "-f", "-qq", "-o", "/dev/null", "-E", "ASAN_OPTIONS=" + options};
  args.insert(args.end(),
              {"-e", "trace=" + c.call, "-e", "inject=" + c.call + ":signal=SIGINT:when=1"});
  args.insert(args.end(), {PlayerPath(), "render", "--demo", "--duration", "1", "--size", "32x32",
                           "--quiet", "-o", output});
  if (c.force) args.push_back("--force");
  const ProcessResult run = RunProgram(args);
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
  EXPECT_EQ(Describe(output), c.result);
  if (c.result == "video") {
    EXPECT_FALSE(ProbeStreams(output, "codec_type").empty());
  }
  EXPECT_EQ(folder.Entries(), c.result == "missing" ? std::vector<std::string>{}
                                                    : std::vector<std::string>{"out.mp4"});
}

INSTANTIATE_TEST_SUITE_P(
    Player, SignalAtTheEnd,
    ::testing::Values(CommitCase{"WhileTheFileIsFlushed", "fsync", false, 130, "missing"},
                      CommitCase{"WhileTheFileIsFlushedWithForce", "fsync", true, 130, "file: old"},
                      CommitCase{"AsTheFileIsMovedIntoPlace", "renameat2", false, 0, "video"},
                      CommitCase{"AsTheFileReplacesTheOldOne", "rename", true, 0, "video"}),
    [](const auto& info) { return info.param.name; });

// A small file system of its own, mounted for the test (root only).
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& path) : path_(path) {
    fs::create_directories(path);
    mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, "size=8k") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST(FullDisk, TheFailureNamesTheOutputAndNothingIsLeft) {
  ScratchFolder folder;
  const SmallFileSystem small(folder / "small");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  const std::string frame = folder / "small/frame.png", video = folder / "small/video.mp4";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"snapshot", "--demo", "--at", "1", "--size", "640x360", "--quiet", "-o", frame},
       "orvalune: cannot write '" + frame + "': No space left on device\n"},
      // Six seconds: a shorter render of the quiet intro can fit in the
      // muxer's buffer until the end, and then fails as it is completed.
      {{"render", "--demo", "--duration", "6", "--size", "320x180", "--quiet", "-o", video},
       "orvalune: cannot write the video: No space left on device\n"},
  };
  for (auto [args, line] : cases) {
    args.insert(args.begin(), PlayerPath());
    const ProcessResult run = RunProgram(args);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    // The failure is the last line (a render may have warned of the disk
    // before it started); neither libpng's words nor the hidden name show.
    EXPECT_TRUE(run.err.ends_with(line)) << run.err;
    EXPECT_EQ(run.err.find("libpng"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("partial"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(folder / "small")) << "left behind on the full disk";
  }
}

}  // namespace
}  // namespace orvalune::player::testing
