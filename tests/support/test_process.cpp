/*
 * Starts child programs with their output sent to files in a temporary folder, and gives tests
 * scratch folders, WAV input and ffprobe results to check. The constructor spawns the child, Wait
 * reaps it and reads both files back, and the destructor kills a child not yet waited for and
 * deletes the folder. A positive pid_ means a child still to be reaped, and Signal, Wait and the
 * destructor all test it first. ProbeStreams goes through RunProgram, and ProbeValue picks values
 * out of its lines.
 */
#include "test_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace orvalune::player::testing {

namespace {

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

RunningProgram::RunningProgram(const std::vector<std::string>& argv) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "orvalune-capture-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer, and
  // pattern then holds the real path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a capture folder");
  capture_ = pattern;
  const std::string outPath = (capture_ / "out").string(), errPath = (capture_ / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Files rather than pipes let the child write any amount without a reader, and let OutputSoFar
  // look while it runs.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  // The pointers borrow the strings in argv, which outlive the spawn call; the list must end in a
  // null.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    pid_ = pid;
  } else {
    startError_ = "cannot start " + argv[0];
  }
  posix_spawn_file_actions_destroy(&actions);
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // Reaping leaves no zombie and ensures the child has stopped writing before its folder goes.
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(capture_, ignored);
}

void RunningProgram::Signal(int signal) {
  // The guard matters because kill with -1 would signal every process the user may signal.
  if (pid_ > 0) kill(pid_, signal);
}

std::string RunningProgram::OutputSoFar() const { return ReadWhole(capture_ / "out"); }

ProcessResult RunningProgram::Wait() {
  ProcessResult result;
  // A failed start, or a second Wait, returns here with exitStatus still -1.
  if (pid_ <= 0) {
    result.err = startError_;
    return result;
  }
  int status = 0;
  waitpid(pid_, &status, 0);
  // Once reaped, the pid may be reused, so the destructor must not kill it.
  pid_ = -1;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadWhole(capture_ / "out");
  result.err = ReadWhole(capture_ / "err");
  return result;
}

ProcessResult RunProgram(const std::vector<std::string>& argv) {
  return RunningProgram(argv).Wait();
}

std::string PlayerPath() { return ORVALUNE_PLAYER_PATH; }

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvalune-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // A test may have removed the folder's own permissions, which would block deleting its entries.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

void WriteWav(const std::string& path, int sampleRate, int channels,
              const std::vector<int16_t>& samples) {
  std::ofstream out(path, std::ios::binary);
  auto word = [&](uint32_t value, int bytes) {
    // Low byte first, as RIFF requires: 0x1234 in two bytes is written as 34 12.
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  // The 36 is 4 for WAVE, 24 for the fmt chunk and 8 for the data header; 200 samples give 436.
  word(36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  word(16, 4);
  word(1, 2);  // PCM
  word(static_cast<uint32_t>(channels), 2);
  word(static_cast<uint32_t>(sampleRate), 4);
  word(static_cast<uint32_t>(sampleRate * channels * 2), 4);
  word(static_cast<uint32_t>(channels * 2), 2);
  word(16, 2);
  out.write("data", 4);
  word(dataBytes, 4);
  for (int16_t sample : samples) word(static_cast<uint16_t>(sample), 2);
}

std::vector<std::string> ProbeStreams(const std::string& path, const std::string& entries) {
  const ProcessResult probe =
      RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=" + entries, "-of",
                  "default=noprint_wrappers=1", path});
  std::vector<std::string> lines;
  std::istringstream text(probe.out);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

std::string ProbeValue(const std::vector<std::string>& lines, const std::string& key, int nth) {
  for (const std::string& line : lines) {
    // nth drops only on lines that match the key, so nth = 1 returns the second match.
    if (line.starts_with(key + "=") && nth-- == 0) return line.substr(key.size() + 1);
  }
  return "";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace orvalune::player::testing
