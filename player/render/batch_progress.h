// One progress display for a batch of renders on stderr: a line redrawn in
// place on a terminal, a plain line every few seconds otherwise, nothing
// with --quiet.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "common/progress.h"

namespace orvalune::player {

struct BatchState {
  size_t files = 0;
  size_t written = 0, failed = 0, running = 0;
  // How much of the whole batch is done, 0..1: each file counts alike, a
  // running one by its share of frames.
  double share = 0.0;
  uint64_t frames = 0;  // rendered so far, all files together
};

class BatchProgress {
 public:
  explicit BatchProgress(ProgressStyle style, std::FILE* out = stderr);

  void Update(const BatchState& state);
  // Wipes the line in place, so that other lines start on a clean line; the
  // next Update draws it again.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;

  ProgressStyle style_;
  std::FILE* out_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastShown_ = Clock::now();
  bool shown_ = false;
};

}  // namespace orvalune::player
