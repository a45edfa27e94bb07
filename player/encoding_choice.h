// What the user chose for a video's encoding.  Unset fields take the
// defaults of the chosen quality level.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvalune::player {

// Named levels of picture quality against file size and encoding speed.
enum class Quality { Draft, Good, Best };

struct EncodingChoice {
  Quality quality = Quality::Good;
  std::optional<int> crf;          // constant quality, lower is better; replaces the level's
  std::optional<int64_t> bitrate;  // bits per second on average, in place of a constant quality
};

inline constexpr int MaxCrf = 51;
inline constexpr int64_t MinBitrate = 10'000, MaxBitrate = 1'000'000'000;

}  // namespace orvalune::player
