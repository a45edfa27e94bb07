// The frames' 0x00RRGGBB pixels turned into the video's YUV pictures:
// full-range RGB to limited-range BT.709, as the streams are tagged, by
// swscale.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "media/ffmpeg_handles.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace orvalune::player {

// How a frame reaches yuv420p.  swscale's general path (any filter) costs
// about 6 ms a 1080p frame here; its packed 24-bit path to yuv420p, after a
// repacking of the 32-bit words to 24 bits, costs under half of that for
// the same picture to within a level (bench_conversion measures them all).
enum class ConversionPath {
  Packed24,      // repack to BGR24, then swscale's own BGR24 to yuv420p
  General,       // swscale's general path with the bilinear filter
  CarefulBefore  // the general path with the bicubic filter and exact rounding
};

class FrameConverter {
 public:
  // A conversion of width x height frames into pictures of format (yuv420p
  // or yuv444p; the packed path serves yuv420p only and the others take the
  // general one).  One per thread: it converts one frame at a time.
  static Result<FrameConverter> Open(int width, int height, AVPixelFormat format,
                                     ConversionPath path = ConversionPath::Packed24);

  // Converts pixels (width x height, rows width apart) into picture, which
  // has the converter's size and format.
  Status Convert(std::span<const uint32_t> pixels, AVFrame* picture);

 private:
  FrameConverter() = default;
  int width_ = 0, height_ = 0;
  Scaler repack_;  // BGR0 to BGR24, on the packed path
  Scaler convert_;
  std::vector<uint8_t> packed_;
};

}  // namespace orvalune::player
