/*
 * Converts frames with one or two swscale contexts set up once by Open. Open's choice of path is
 * remembered only by whether repack_ is set, and Convert goes by that: with it, pixels pass
 * through packed_ on their way to the picture. Width and height stay the same throughout, so only
 * the pixel layout and the colours change.
 */
#include "media/encoding/frame_converter.h"

#include "media/ffmpeg_error.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace orvalune::player {

namespace {

// The options must be in place before sws_init_context, which builds the conversion from them.
// Threading is left to the callers, who can run several converters side by side.
Result<Scaler> OpenScaler(int width, int height, AVPixelFormat from, AVPixelFormat to, int flags) {
  Scaler scaler(sws_alloc_context());
  if (!scaler) return Error{"out of memory"};
  av_opt_set_int(scaler.get(), "srcw", width, 0);
  av_opt_set_int(scaler.get(), "srch", height, 0);
  av_opt_set_int(scaler.get(), "src_format", from, 0);
  av_opt_set_int(scaler.get(), "dstw", width, 0);
  av_opt_set_int(scaler.get(), "dsth", height, 0);
  av_opt_set_int(scaler.get(), "dst_format", to, 0);
  av_opt_set_int(scaler.get(), "sws_flags", flags, 0);
  av_opt_set_int(scaler.get(), "threads", 1, 0);
  const int result = sws_init_context(scaler.get(), nullptr, nullptr);
  if (result < 0) {
    return Error{"cannot set up the pixel conversion: " + FfmpegErrorText(result)};
  }
  return scaler;
}

}  // namespace

Result<FrameConverter> FrameConverter::Open(int width, int height, AVPixelFormat format,
                                            ConversionPath path) {
  FrameConverter converter;
  converter.width_ = width;
  converter.height_ = height;
  if (format != AV_PIX_FMT_YUV420P) path = ConversionPath::General;
  // The frames arrive as 0x00RRGGBB words: bytes B, G, R, unused in memory.
  AVPixelFormat source = AV_PIX_FMT_BGR0;
  int flags = path == ConversionPath::CarefulBefore ? SWS_BICUBIC | SWS_ACCURATE_RND : SWS_BILINEAR;
  if (path == ConversionPath::Packed24) {
    // Source and target have the same size and both are RGB, so the point filter is enough to drop
    // the unused fourth byte.
    auto repack = OpenScaler(width, height, AV_PIX_FMT_BGR0, AV_PIX_FMT_BGR24, SWS_POINT);
    if (!repack) return repack.error();
    converter.repack_ = std::move(repack).value();
    converter.packed_.resize(static_cast<size_t>(width) * height * 3);
    source = AV_PIX_FMT_BGR24;
  }
  auto convert = OpenScaler(width, height, source, format, flags);
  if (!convert) return convert.error();
  converter.convert_ = std::move(convert).value();
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  // The 1 marks the source as full range and the 0 the target as limited range. Brightness stays
  // at 0; contrast and saturation are 16.16 fixed point, so 1 << 16 is a factor of 1.
  sws_setColorspaceDetails(converter.convert_.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  return converter;
}

Status FrameConverter::Convert(std::span<const uint32_t> pixels, AVFrame* picture) {
  const uint8_t* source[] = {reinterpret_cast<const uint8_t*>(pixels.data())};
  // Strides are in bytes: for a width of 1920, 7680 for the frame and 5760 once it is packed.
  int sourceStride[] = {width_ * 4};
  int result = 0;
  if (repack_) {
    uint8_t* packed[] = {packed_.data()};
    const int packedStride[] = {width_ * 3};
    result = sws_scale(repack_.get(), source, sourceStride, 0, height_, packed, packedStride);
    if (result < 0) return Error{"cannot convert the frame: " + FfmpegErrorText(result)};
    source[0] = packed_.data();
    sourceStride[0] = width_ * 3;
  }
  result =
      sws_scale(convert_.get(), source, sourceStride, 0, height_, picture->data, picture->linesize);
  if (result < 0) return Error{"cannot convert the frame: " + FfmpegErrorText(result)};
  return Ok();
}

}  // namespace orvalune::player
