// Progress on stderr: a bar redrawn in place on a terminal, a plain line
// every few seconds otherwise (logs, CI), nothing with --quiet.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace orvalune::player {

enum class ProgressStyle { Bar, Lines, Quiet };

// Bar when stderr is a terminal, else Lines; Quiet when quiet.
ProgressStyle ChooseProgressStyle(bool quiet);

// "m:ss", or "h:mm:ss" from an hour.
std::string FormatDuration(double seconds);

// Names the descriptor on which a render run by a batch reports its
// progress to the batch, whatever the style: lines of "DONE TOTAL WHAT",
// a few a second and one at the end.  The variable is taken out of the
// environment as the program starts.
inline constexpr const char* ProgressChannelVariable = "ORVALUNE_PROGRESS_FD";

class Progress {
 public:
  // total may be 0 when the length is not known in advance.
  Progress(ProgressStyle style, std::string what, uint64_t total, std::FILE* out = stderr);

  void Update(uint64_t done);
  // A new total, e.g. 0 once the length it came from proved false.
  void SetTotal(uint64_t total) { total_ = total; }
  // The closing line (the bar's last state, or a summary line).
  void Finish(uint64_t done);
  // Clears an unfinished bar so an error line starts on a clean line.
  void Abandon();

 private:
  using Clock = std::chrono::steady_clock;
  std::string Describe(uint64_t done) const;

  ProgressStyle style_;
  std::string what_;
  uint64_t total_;
  std::FILE* out_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastShown_{};
  Clock::time_point lastReported_{};
  bool barShown_ = false;
};

}  // namespace orvalune::player
