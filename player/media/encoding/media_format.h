// Which container, codecs and picture format a render writes: the container
// follows the output's extension, the codecs the user's choice or the
// container's defaults, each checked against what the installed FFmpeg has
// before any work starts.  Snapshots likewise choose their image format.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "media/encoding/encoding_choice.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace orvalune::player {

struct MediaFormat {
  const char* muxer = "mp4";      // FFmpeg's name for the container
  const char* container = "MP4";  // its name for the user
  // The video encoder, or nullptr for the default H.264 when libx264 is
  // missing: any other H.264 encoder that opens, else MPEG-4 Part 2.
  const AVCodec* video = nullptr;
  const AVCodec* audio = nullptr;  // nullptr when the input's sound is copied
  bool copyAudio = false;
  AVPixelFormat pixels = AV_PIX_FMT_YUV420P;
};

// How an encoder is found by name: FFmpeg's own look-up, or a stand-in
// that lacks some, for the tests.
using EncoderLookup = const AVCodec* (*)(const char* name);

// Fails with one line naming what would work: the extensions that can be
// written, the encoders this FFmpeg has, or what the container takes.
Result<MediaFormat> ChooseMediaFormat(std::string_view output, const EncodingChoice& choice,
                                      EncoderLookup find = avcodec_find_encoder_by_name);

enum class ImageFormat { Png, Jpeg, WebP };

// From the snapshot's extension: .png, .jpg or .jpeg, .webp.
Result<ImageFormat> ChooseImageFormat(std::string_view output);

}  // namespace orvalune::player
