#include "render/render_child.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <utility>

#include "common/progress.h"

extern char** environ;

namespace orvalune::player {

namespace {

// Where the child finds its progress pipe.
constexpr int ChildProgressDescriptor = 3;

// Pipes above the standard descriptors and the child's progress one, so
// that placing them there never meets a descriptor already in its place.
bool PipeAbove(int ends[2]) {
  int made[2];
  if (pipe2(made, O_CLOEXEC) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    ends[i] = fcntl(made[i], F_DUPFD_CLOEXEC, 10);
    close(made[i]);
  }
  if (ends[0] >= 0 && ends[1] >= 0) return true;
  if (ends[0] >= 0) close(ends[0]);
  if (ends[1] >= 0) close(ends[1]);
  return false;
}

// The environment less what only this process may use, plus the child's
// progress pipe.
std::vector<std::string> ChildEnvironment() {
  const std::string channel = std::string(ProgressChannelVariable) + "=";
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable = *entry;
    if (variable.starts_with(channel) || variable.starts_with("ORVALUNE_FRAME_DUMP=")) continue;
    variables.emplace_back(variable);
  }
  variables.push_back(channel + std::to_string(ChildProgressDescriptor));
  return variables;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

void CloseIfOpen(int& descriptor) {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
}

// Appends what descriptor holds now; closes it at its end.
void ReadInto(int& descriptor, std::string& text) {
  char buffer[4096];
  while (descriptor >= 0) {
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      if (got == 0 || errno != EAGAIN) CloseIfOpen(descriptor);
      return;
    }
  }
}

}  // namespace

Result<RenderChild> RenderChild::Start(const std::vector<std::string>& args) {
  int errors[2], progress[2];
  if (!PipeAbove(errors)) return Error{std::string("cannot make a pipe: ") + std::strerror(errno)};
  if (!PipeAbove(progress)) {
    const int failure = errno;
    close(errors[0]);
    close(errors[1]);
    return Error{std::string("cannot make a pipe: ") + std::strerror(failure)};
  }
  // The parent reads without waiting; the child drops a report that the
  // pipe cannot take rather than wait for a parent that is busy.
  fcntl(errors[0], F_SETFL, O_NONBLOCK);
  fcntl(progress[0], F_SETFL, O_NONBLOCK);
  fcntl(progress[1], F_SETFL, O_NONBLOCK);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  posix_spawn_file_actions_adddup2(&actions, progress[1], ChildProgressDescriptor);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv{"orvalune"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> environment = ChildEnvironment();
  auto argvPointers = Pointers(argv), environmentPointers = Pointers(environment);
  pid_t pid = -1;
  // The running program itself, even if its file has been replaced since.
  const int failure = posix_spawn(&pid, "/proc/self/exe", &actions, &attributes,
                                  argvPointers.data(), environmentPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(errors[1]);
  close(progress[1]);
  if (failure != 0) {
    close(errors[0]);
    close(progress[0]);
    return Error{std::string("cannot start a render: ") + std::strerror(failure)};
  }
  return RenderChild(pid, errors[0], progress[0]);
}

RenderChild::RenderChild(RenderChild&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      errors_(std::exchange(other.errors_, -1)),
      progress_(std::exchange(other.progress_, -1)),
      errorText_(std::move(other.errorText_)),
      progressText_(std::move(other.progressText_)),
      done_(other.done_),
      total_(other.total_),
      waitStatus_(other.waitStatus_) {}

RenderChild::~RenderChild() {
  if (pid_ > 0) {
    Stop();
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  CloseIfOpen(errors_);
  CloseIfOpen(progress_);
}

void RenderChild::Read() {
  ReadInto(errors_, errorText_);
  std::string lines;
  ReadInto(progress_, lines);
  TakeProgress(lines);
}

void RenderChild::TakeProgress(std::string_view lines) {
  progressText_ += lines;
  size_t start = 0;
  for (size_t end; (end = progressText_.find('\n', start)) != std::string::npos; start = end + 1) {
    // "DONE TOTAL WHAT": only the frames of the video itself count.
    const std::string_view line = std::string_view(progressText_).substr(start, end - start);
    uint64_t done = 0, total = 0;
    const char* cursor = line.data();
    const char* last = line.data() + line.size();
    auto first = std::from_chars(cursor, last, done);
    if (first.ec != std::errc{} || first.ptr == last || *first.ptr != ' ') continue;
    auto second = std::from_chars(first.ptr + 1, last, total);
    if (second.ec != std::errc{} || std::string_view(second.ptr, last) != " rendering") continue;
    done_ = done;
    total_ = total;
  }
  progressText_.erase(0, start);
}

void RenderChild::CloseProgress() { CloseIfOpen(progress_); }

void RenderChild::Stop() {
  if (pid_ <= 0) return;
  CloseProgress();
  kill(pid_, SIGPIPE);
}

bool RenderChild::Ended() {
  if (pid_ <= 0) return true;
  int status = 0;
  const pid_t reaped = waitpid(pid_, &status, WNOHANG);
  if (reaped == 0 || (reaped < 0 && errno == EINTR)) return false;
  pid_ = -1;
  // A child that cannot be waited for is not known to have succeeded.
  waitStatus_ = reaped > 0 ? status : 1 << 8;
  // Its ends of the pipes are closed: what is left is read to the end.
  if (errors_ >= 0) fcntl(errors_, F_SETFL, 0);
  if (progress_ >= 0) fcntl(progress_, F_SETFL, 0);
  Read();
  CloseIfOpen(errors_);
  CloseIfOpen(progress_);
  return true;
}

}  // namespace orvalune::player
