// What the user chose for a video's encoding.  Unset fields take the
// defaults of the chosen quality level.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvalune::player {

// Named levels of picture quality against file size and encoding speed.
enum class Quality { Draft, Good, Best };

struct EncodingChoice {
  Quality quality = Quality::Good;
  std::optional<int> crf;          // constant quality, lower is better; replaces the level's
  std::optional<int64_t> bitrate;  // bits per second on average, in place of a constant quality
  std::string videoCodec;          // a codec or encoder name; empty for the container's default
  std::string audioCodec;          // "aac" or "opus"; empty for the container's default
  bool fullChroma = false;         // yuv444p pictures in place of yuv420p
  bool operator==(const EncodingChoice&) const = default;
};

// The widest range of --crf among the encoders (VP9 and AV1 go to 63; H.264
// and H.265 stop at 51, which their settings check).
inline constexpr int MaxCrf = 63;
inline constexpr int64_t MinBitrate = 10'000, MaxBitrate = 1'000'000'000;

}  // namespace orvalune::player
