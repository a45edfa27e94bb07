// The video file, in the container and codecs of a MediaFormat (by default
// H.264 in yuv420p with the audio as AAC in an MP4), written by FFmpeg's
// libraries.
//
// The work is split so that it can run on several threads: frames are
// converted into numbered pictures (any number of them at once, one thread
// per picture), the pictures go to the video encoder in order from one
// thread, and the sound goes to the audio encoder from another.  The two
// streams meet in the file in the order of their time stamps, whichever
// thread gets there first, so the same input always gives the same file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/result.h"
#include "media/encoding/audio_copy.h"
#include "media/encoding/encoding_choice.h"
#include "media/encoding/media_format.h"
#include "media/frame_timeline.h"

namespace orvalune::player {

struct VideoFormat {
  int width = 0;  // even
  int height = 0;
  FrameRate fps;
  int sampleRate = 44100;
  // Written in fragments as it goes, each with its own index, instead of
  // one index for the whole file at its front: the muxer's memory then stays
  // the same for any length (the whole-file index and its writing out took
  // 160 to 300 bytes a frame at the peak), while players read the fragments'
  // indexes as they go.  For long renders.
  bool fragmented = false;
};

class VideoEncoder {
 public:
  // path is written in media's container and codecs.  pictures is how many
  // converted frames can wait for the encoder at once.  notice receives a
  // remark for the user when no H.264 encoder is available and another
  // codec stands in.
  static Result<VideoEncoder> Open(const std::string& path, const VideoFormat& format,
                                   const EncodingChoice& choice, const MediaFormat& media,
                                   int pictures, std::string& notice,
                                   std::optional<AudioCopy> copy = std::nullopt);

  VideoEncoder(VideoEncoder&&) noexcept;
  VideoEncoder& operator=(VideoEncoder&&) noexcept;
  ~VideoEncoder();

  // Converts one frame of 0x00RRGGBB pixels, width x height, rows width
  // apart, into picture number picture.  Calls for different pictures may
  // run at the same time.
  Status ConvertFrame(int picture, std::span<const uint32_t> pixels);

  // Encodes a converted picture as the next frame of the video.  One thread
  // at a time, alongside WriteAudio.
  Status WriteVideo(int picture);

  // The next stretch of audio, both channels the same length (when the
  // input's sound is copied, only its length counts: the packets up to that
  // time go into the file).  One thread at a time, alongside WriteVideo.
  Status WriteAudio(std::span<const float> left, std::span<const float> right);

  // Drains the encoders and completes the file; nothing else may run.
  Status Finish();

  // Seconds spent converting (summed over the pictures), encoding video and
  // encoding audio, for the timing report; read them once the writers are
  // done.
  double conversion_seconds() const;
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
