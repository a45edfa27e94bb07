// The input's own audio stream, copied packet for packet into the video (no
// second lossy generation): from the render's start, up to its end.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"
#include "media/ffmpeg_handles.h"

namespace orvalune::player {

class AudioCopy {
 public:
  // Opens path's audio stream at startSeconds, to end durationSeconds
  // later or at the stream's end.
  static Result<AudioCopy> Open(const std::string& path, double startSeconds,
                                std::optional<double> durationSeconds);

  const AVCodecParameters* parameters() const;
  AVRational time_base() const;

  // Passes every packet that starts before untilSeconds after the start to
  // sink, its time stamps counted from the start (in time_base()).
  Status CopyUntil(double untilSeconds, const std::function<Status(AVPacket*)>& sink);

 private:
  AudioCopy() = default;
  InputFormat input_;
  Packet packet_;
  int stream_ = -1;
  int64_t start_ = 0, end_ = INT64_MAX;  // in the stream's time base
  bool held_ = false;                    // packet_ was read and not yet passed on
  bool ended_ = false;
};

}  // namespace orvalune::player
