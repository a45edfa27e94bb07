// Running programs from the tests: the built player and ffprobe/ffmpeg, each
// with its arguments passed directly (no shell) and its output captured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvalune::player::testing {

struct ProcessResult {
  int exitStatus = -1;  // 128 + signal number when killed by a signal
  std::string out, err;
};

// A program started in the background, its output going to scratch files.
class RunningProgram {
 public:
  // program is a path, or a name looked up in PATH.
  explicit RunningProgram(const std::vector<std::string>& argv);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  void Signal(int signal);
  // What the program has written to its standard output so far.
  std::string OutputSoFar() const;
  ProcessResult Wait();

 private:
  std::filesystem::path capture_;
  int pid_ = -1;
  std::string startError_;
};

// Runs a program to completion.
ProcessResult RunProgram(const std::vector<std::string>& argv);

// The built player.
std::string PlayerPath();

// A fresh folder that is removed, with everything in it, at destruction.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }
  // Names of everything in the folder, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path path_;
};

// A 16-bit PCM WAV file of interleaved samples.
void WriteWav(const std::string& path, int sampleRate, int channels,
              const std::vector<int16_t>& samples);

// The key=value lines that ffprobe prints for -show_entries with the
// default writer, e.g. {"codec_name=h264", ...}, for one stream selector.
std::vector<std::string> ProbeStreams(const std::string& path, const std::string& entries);

// The value of key in such lines (the nth of them that has it), or "" if
// absent.
std::string ProbeValue(const std::vector<std::string>& lines, const std::string& key, int nth = 0);

// A whole file's bytes; empty if it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace orvalune::player::testing
