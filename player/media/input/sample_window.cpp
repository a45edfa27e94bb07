#include <algorithm>
#include <cassert>

#include "media/input/sample_source.h"

namespace orvalune::player {

Result<uint64_t> SampleSource::Skip(uint64_t count) {
  std::vector<float> left, right;
  uint64_t skipped = 0;
  while (skipped < count) {
    left.clear();
    right.clear();
    auto read =
        Read(static_cast<size_t>(std::min<uint64_t>(count - skipped, SampleRate)), left, right);
    if (!read) return read.error();
    if (*read == 0) break;
    skipped += *read;
  }
  return skipped;
}

Status SampleWindow::SkipTo(uint64_t position) {
  if (position <= held_end()) {
    DropBefore(position);
    return Ok();
  }
  auto skipped = source_.Skip(position - held_end());
  if (!skipped) return skipped.error();
  base_ = held_end() + *skipped;
  left_.clear();
  right_.clear();
  if (base_ < position) ended_ = true;
  return Ok();
}

Result<bool> SampleWindow::FillTo(uint64_t end) {
  while (!ended_ && held_end() < end) {
    // Reading in blocks of a second keeps the number of calls small while
    // holding little more than the frame loop needs.
    const size_t want = std::max<uint64_t>(end - held_end(), SampleRate);
    auto read = source_.Read(want, left_, right_);
    if (!read) return read.error();
    if (*read == 0) ended_ = true;
  }
  return held_end() >= end;
}

void SampleWindow::Copy(int channel, int64_t from, float* out, size_t count) const {
  const std::vector<float>& samples = channel == 0 ? left_ : right_;
  for (size_t i = 0; i < count; ++i) {
    const int64_t position = from + static_cast<int64_t>(i);
    if (position < 0 || static_cast<uint64_t>(position) >= held_end()) {
      out[i] = 0.0f;
      continue;
    }
    assert(static_cast<uint64_t>(position) >= base_);
    out[i] = samples[static_cast<size_t>(static_cast<uint64_t>(position) - base_)];
  }
}

void SampleWindow::DropBefore(uint64_t position) {
  if (position <= base_) return;
  const auto drop = static_cast<size_t>(std::min<uint64_t>(position - base_, left_.size()));
  // Erasing from the front moves what is left; doing it only once a good
  // stretch has piled up keeps that cost negligible.
  if (drop < static_cast<size_t>(SampleRate) && drop < left_.size()) return;
  left_.erase(left_.begin(), left_.begin() + static_cast<std::ptrdiff_t>(drop));
  right_.erase(right_.begin(), right_.begin() + static_cast<std::ptrdiff_t>(drop));
  base_ += drop;
}

}  // namespace orvalune::player
