#include "codec_settings.h"

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

extern "C" {
#include <libavutil/opt.h>
}

namespace orvalune::player {

namespace {

bool Is(const AVCodec* codec, const char* name) { return std::strcmp(codec->name, name) == 0; }

int MaxCrfOf(const AVCodec* codec) {
  return Is(codec, "libx264") || Is(codec, "libx265") ? 51 : MaxCrf;
}

// One level's settings: the encoder's speed option and its CRF.
struct Level {
  const char* speed;
  int crf;
};
struct CodecLevels {
  const char* encoder;
  const char* speedOption;
  Level levels[3];  // draft, good, best
};

// x264's levels are measured in docs/encoding.md.  The others are each
// encoder's fast real-time settings at CRFs that give pictures of about the
// same closeness to the frames, not tuned by that study.
constexpr CodecLevels Levels[] = {
    {"libx264", "preset", {{"ultrafast", 24}, {"ultrafast", 21}, {"ultrafast", 18}}},
    {"libx265", "preset", {{"ultrafast", 30}, {"superfast", 26}, {"veryfast", 22}}},
    {"libvpx-vp9", "cpu-used", {{"8", 40}, {"8", 34}, {"6", 28}}},
    {"libsvtav1", "preset", {{"12", 42}, {"11", 36}, {"9", 30}}},
    {"libaom-av1", "cpu-used", {{"8", 42}, {"8", 36}, {"7", 30}}},
};

// x264 at the preset's cheapest search with the tools that pay off on thin
// lines on black put back: CABAC, the 8x8 transform, the loop filter and
// two B-frames in a fixed pattern.
constexpr const char* X264Params = "cabac=1:8x8dct=1:deblock=1:bframes=2";

void SetBitrate(AVCodecContext* context, int64_t bitrate) {
  // The average over the video, with peaks of at most half as much again
  // over any second, so that a stream of it plays at that rate.
  context->bit_rate = bitrate;
  context->rc_max_rate = bitrate * 3 / 2;
  context->rc_buffer_size = static_cast<int>(std::min<int64_t>(INT32_MAX, bitrate));
}

}  // namespace

Status CheckQualityFor(const AVCodec* codec, const EncodingChoice& choice) {
  if (choice.crf && *choice.crf > MaxCrfOf(codec)) {
    return Error{std::string("--crf for ") + codec->name + " must be 0.." +
                     std::to_string(MaxCrfOf(codec)) + ", not " + std::to_string(*choice.crf),
                 2};
  }
  return Ok();
}

void TuneVideoEncoder(AVCodecContext* context, const AVCodec* codec, const EncodingChoice& choice) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const CodecLevels* levels = nullptr;
  for (const CodecLevels& candidate : Levels) {
    if (Is(codec, candidate.encoder)) levels = &candidate;
  }
  if (!levels) {
    // Another H.264 encoder, or the last resort.
    if (choice.bitrate) {
      SetBitrate(context, *choice.bitrate);
    } else if (codec->id == AV_CODEC_ID_MPEG4) {
      context->flags |= AV_CODEC_FLAG_QSCALE;
      context->global_quality = FF_QP2LAMBDA * 3;
    } else {
      context->bit_rate = static_cast<int64_t>(context->width) * context->height * 8;
    }
    return;
  }
  const Level& level = levels->levels[static_cast<int>(choice.quality)];
  void* options = context->priv_data;
  av_opt_set(options, levels->speedOption, level.speed, 0);
  if (choice.bitrate) {
    SetBitrate(context, *choice.bitrate);
  } else {
    av_opt_set_int(options, "crf", choice.crf.value_or(level.crf), 0);
    context->bit_rate = 0;  // constant quality alone, for the libvpx and libaom encoders
  }

  if (Is(codec, "libx264")) {
    av_opt_set(options, "x264-params", X264Params, 0);
    // x264 would run one and a half frame threads per core.  A frame costs
    // it little at these settings, so beyond a dozen the extra frames in
    // flight (each holding several pictures) add memory and no speed.
    context->thread_count = static_cast<int>(std::min(12u, cores * 3 / 2));
  } else if (Is(codec, "libx265")) {
    av_opt_set(options, "x265-params", "log-level=error", 0);
  } else if (Is(codec, "libvpx-vp9")) {
    av_opt_set(options, "deadline", "realtime", 0);
    av_opt_set_int(options, "row-mt", 1, 0);
    av_opt_set_int(options, "tile-columns", 2, 0);
    context->thread_count = static_cast<int>(std::min(16u, cores));
  } else if (Is(codec, "libsvtav1")) {
    // SVT-AV1 prints its configuration unless told to keep to errors, and
    // reads that only from its environment.
    setenv("SVT_LOG", "1", 0);
  } else if (Is(codec, "libaom-av1")) {
    av_opt_set(options, "usage", "realtime", 0);
    av_opt_set_int(options, "row-mt", 1, 0);
    // Tiles of at least 256 columns, up to four (libaom refuses more tiles
    // than the width holds).
    int tiles = 0;
    while (tiles < 2 && (context->width >> (tiles + 1)) >= 256) ++tiles;
    av_opt_set_int(options, "tile-columns", tiles, 0);
    context->thread_count = static_cast<int>(std::min(16u, cores));
  }
}

}  // namespace orvalune::player
