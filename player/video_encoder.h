// The video file: H.264 (yuv420p) with the audio as AAC in an MP4, written by
// FFmpeg's libraries so that it plays in any player.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "result.h"

namespace orvalune::player {

struct VideoFormat {
  int width = 0;  // even
  int height = 0;
  int fps = 60;
  int sampleRate = 44100;
};

class VideoEncoder {
 public:
  // path is written as MP4 whatever its name ends in.  notice receives a
  // remark for the user when no H.264 encoder is available and another
  // codec stands in.
  static Result<VideoEncoder> Open(const std::string& path, const VideoFormat& format,
                                   std::string& notice);

  VideoEncoder(VideoEncoder&&) noexcept;
  VideoEncoder& operator=(VideoEncoder&&) noexcept;
  ~VideoEncoder();

  // One frame of 0x00RRGGBB pixels, width x height, rows width apart.
  Status WriteFrame(std::span<const uint32_t> pixels);

  // The next stretch of audio, both channels the same length.
  Status WriteAudio(std::span<const float> left, std::span<const float> right);

  // Drains the encoders and completes the file.
  Status Finish();

  // Seconds spent converting and encoding, for the timing report.
  double video_seconds() const;
  double audio_seconds() const;

  // The video codec's name, e.g. "libx264".
  std::string video_codec() const;

 private:
  struct State;
  explicit VideoEncoder(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace orvalune::player
