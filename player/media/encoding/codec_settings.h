// Each video encoder's settings for the quality levels, a chosen CRF or a
// bit rate.
#pragma once

#include "common/result.h"
#include "media/encoding/encoding_choice.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace orvalune::player {

// Fails when the choice's CRF lies outside the encoder's range.
Status CheckQualityFor(const AVCodec* codec, const EncodingChoice& choice);

// Sets codec's options on context (already sized and timed) for choice.
void TuneVideoEncoder(AVCodecContext* context, const AVCodec* codec, const EncodingChoice& choice);

}  // namespace orvalune::player
