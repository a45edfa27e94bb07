// The last spectrum window's worth of captured sound, for live input: the
// spectrum of each frame is that of the newest SpectrumWindowSize samples of
// each side.
#pragma once

#include <algorithm>
#include <array>
#include <span>

#include "media/spectrum/host_spectrum.h"

namespace orvalune::player {

class RecentSamples {
 public:
  // Adds interleaved left/right samples; the oldest fall out.
  void Append(std::span<const float> interleaved) {
    const size_t count = interleaved.size() / 2;
    if (count == 0) return;
    const size_t keep = count >= Size ? 0 : Size - count;
    std::copy(left_.end() - static_cast<std::ptrdiff_t>(keep), left_.end(), left_.begin());
    std::copy(right_.end() - static_cast<std::ptrdiff_t>(keep), right_.end(), right_.begin());
    const size_t first = count - (Size - keep);  // older samples that do not fit
    for (size_t i = first; i < count; ++i) {
      left_[keep + i - first] = interleaved[2 * i];
      right_[keep + i - first] = interleaved[2 * i + 1];
    }
  }

  // Oldest first.
  const std::array<float, SpectrumWindowSize>& left() const { return left_; }
  const std::array<float, SpectrumWindowSize>& right() const { return right_; }

 private:
  static constexpr size_t Size = SpectrumWindowSize;
  std::array<float, SpectrumWindowSize> left_{}, right_{};
};

}  // namespace orvalune::player
