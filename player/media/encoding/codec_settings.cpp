#include "media/encoding/codec_settings.h"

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
  const char* params = nullptr;  // x264's own options on top of the preset
};
struct CodecLevels {
  const char* encoder;
  const char* speedOption;
  Level levels[3];  // draft, good, best
};

// x264 at the ultrafast preset's cheapest search with the tools that pay
// off on thin lines on black put back: CABAC, the 8x8 transform, the loop
// filter and two B-frames in a fixed pattern.
constexpr const char* UltrafastPlus = "cabac=1:8x8dct=1:deblock=1:bframes=2";
// x264's levels are chosen from the measurements in docs/encoding.md: its
// slower presets save bits on short stretches but not over the whole demo,
// and cost two to four times the processor time, so every level keeps the
// ultrafast search with those tools.  The other encoders run at their fast
// settings, at CRFs measured there too.
constexpr CodecLevels Levels[] = {
    {"libx264",
     "preset",
     {{"ultrafast", 24, UltrafastPlus},
      {"ultrafast", 21, UltrafastPlus},
      {"ultrafast", 18, UltrafastPlus}}},
    {"libx265", "preset", {{"ultrafast", 24}, {"superfast", 18}, {"veryfast", 16}}},
    {"libvpx-vp9", "cpu-used", {{"8", 36}, {"8", 28}, {"6", 24}}},
    {"libsvtav1", "preset", {{"12", 36}, {"11", 30}, {"9", 24}}},
    {"libaom-av1", "cpu-used", {{"8", 36}, {"8", 30}, {"7", 24}}},
};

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
    if (level.params) av_opt_set(options, "x264-params", level.params, 0);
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
