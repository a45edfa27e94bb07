// The library opens no file, starts no thread or process and writes to no
// descriptor while it renders: a probe program loads the plug-in and renders
// a few hundred frames under strace -f, between two marker calls of its own,
// and every system call traced between the markers is checked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const BeginMarker = "orvalune-frames-begin";
const char* const EndMarker = "orvalune-frames-end";

// Calls that would open a file, start a thread or a process, or put bytes
// out through any descriptor.
const std::set<std::string> Forbidden = {
    "open",   "openat",  "openat2",  "creat",  "clone",    "clone3",  "fork",
    "vfork",  "execve",  "write",    "writev", "pwrite64", "pwritev", "pwritev2",
    "sendto", "sendmsg", "sendmmsg", "socket", "connect",  "mkdir",   "unlink",
};

std::string FindStrace() {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/strace";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

// The call's name in a trace line: "[pid 12] name(args..." or "name(args...".
std::string CallName(const std::string& line) {
  size_t start = 0;
  if (line.rfind("[pid", 0) == 0) {
    start = line.find(']');
    if (start == std::string::npos) return {};
    start = line.find_first_not_of(' ', start + 1);
  } else {
    // strace -f without the bracket form starts with the pid.
    const size_t digits = line.find_first_not_of("0123456789");
    if (digits != std::string::npos && digits > 0 && line[digits] == ' ') {
      start = line.find_first_not_of(' ', digits);
    }
  }
  const size_t paren = line.find('(', start);
  if (start == std::string::npos || paren == std::string::npos) return {};
  return line.substr(start, paren - start);
}

struct Trace {
  bool sawBegin = false;
  bool sawEnd = false;
  std::vector<std::string> between;  // every trace line between the markers
};

Trace ReadTrace(const std::string& text) {
  Trace trace;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(BeginMarker) != std::string::npos) {
      trace.sawBegin = true;
      continue;
    }
    if (line.find(EndMarker) != std::string::npos) {
      trace.sawEnd = true;
      break;
    }
    if (trace.sawBegin) trace.between.push_back(line);
  }
  return trace;
}

// Runs the probe under strace -f, the trace written to tracePath; returns
// the exit status.
int TraceProbe(const std::string& strace, const std::string& tracePath, const char* frames,
               const char* misdeed) {
  const pid_t child = fork();
  if (child == 0) {
    // The leak check at exit stops the world with ptrace, which a traced
    // process cannot do.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(strace.c_str(), "strace", "-f", "-qq", "-s", "40", "-o", tracePath.c_str(),
          ORVALUNE_RENDER_PROBE_PATH, ORVALUNE_PLUGIN_PATH, frames, misdeed,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class NoFileNoThread : public ::testing::Test {
 protected:
  void SetUp() override {
    strace_ = FindStrace();
    if (strace_.empty()) GTEST_SKIP() << "strace is not installed (apt-get install strace)";
  }

  // Every trace line between the markers while the probe renders and, unless
  // misdeed is "none", misbehaves on purpose in the middle of its frames.
  void TraceRendering(const char* misdeed, std::vector<std::string>& between) {
    const std::string tracePath =
        ::testing::TempDir() + "orvalune_render_trace_" + std::to_string(getpid()) + ".txt";
    // A few hundred frames of honest rendering; a few suffice around a misdeed.
    const char* frames = std::string(misdeed) == "none" ? "400" : "20";
    const int status = TraceProbe(strace_, tracePath, frames, misdeed);
    std::stringstream text;
    text << std::ifstream(tracePath).rdbuf();
    std::remove(tracePath.c_str());
    const Trace trace = ReadTrace(text.str());
    if (!trace.sawBegin && text.str().find("Operation not permitted") != std::string::npos) {
      GTEST_SKIP() << "strace may not trace here (ptrace not permitted)";
    }
    ASSERT_TRUE(trace.sawBegin) << "no begin marker; strace exited " << status << ":\n"
                                << text.str();
    ASSERT_EQ(status, 0) << "the probe failed under strace";
    ASSERT_TRUE(trace.sawEnd) << "the trace stops before the last frame";
    between = trace.between;
  }

  std::string strace_;
};

std::vector<std::string> ForbiddenIn(const std::vector<std::string>& lines) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    if (Forbidden.count(CallName(line)) != 0) found.push_back(line);
  }
  return found;
}

TEST_F(NoFileNoThread, RenderingMakesNoForbiddenCall) {
  std::vector<std::string> between;
  TraceRendering("none", between);
  if (IsSkipped() || HasFatalFailure()) return;
  for (const std::string& line : ForbiddenIn(between)) {
    ADD_FAILURE() << "between the first and the last frame: " << line;
  }
  std::set<std::string> seen;
  for (const std::string& line : between) seen.insert(CallName(line));
  std::string calls;
  for (const std::string& name : seen) calls += " " + name;
  RecordProperty("calls_between_markers", calls.empty() ? "(none)" : calls);
}

// The same trace catches each kind of call when the probe itself makes it
// between its markers, a thread's start included (strace -f).
TEST_F(NoFileNoThread, TheTraceCatchesEachKindOfCall) {
  const struct {
    const char* misdeed;
    std::set<std::string> calls;  // any one of these
  } cases[] = {
      {"open", {"open", "openat"}},
      {"thread", {"clone", "clone3"}},
      {"write", {"write"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> between;
    TraceRendering(c.misdeed, between);
    if (IsSkipped() || HasFatalFailure()) return;
    bool caught = false;
    for (const std::string& line : ForbiddenIn(between))
      caught |= c.calls.count(CallName(line)) > 0;
    EXPECT_TRUE(caught) << c.misdeed << " was not seen between the markers";
  }
}

TEST(TraceLines, NameTheirCall) {
  const struct {
    const char* line;
    const char* name;
  } cases[] = {
      {"write(-1, \"orvalune\", 8) = -1 EBADF (Bad file descriptor)", "write"},
      {"[pid  4242] openat(AT_FDCWD, \"/etc/x\", O_RDONLY) = 3", "openat"},
      {"4242  clone3({flags=CLONE_VM}, 88) = 4243", "clone3"},
      {"exit_group(0)                           = ?", "exit_group"},
  };
  for (const auto& c : cases) EXPECT_EQ(CallName(c.line), c.name) << c.line;
}

}  // namespace
