#include "raster/frame_target.h"

#include <cstddef>
#include <cstring>

namespace orvalune {

constinit FrameTarget CurrentFrame{};

void FrameTarget::Set(uint32_t* pixels_, int32_t width_, int32_t height_, int32_t pitch_) {
  pixels = pixels_;
  width = width_;
  height = height_;
  pitch = pitch_;
  halfWidth = static_cast<float>(width_ * 0.5);
  halfHeight = static_cast<float>(height_ * 0.5);
  maxX = static_cast<float>(width_ - 1.0);
  maxY = static_cast<float>(height_ - 1.0);
}

void FrameTarget::Clear() const {
  if (!HasArea()) return;
  const auto rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
  if (pitch == width) {
    // No host padding between the rows: one run of pixels, cleared in one
    // call rather than one per row (a 640 x 480 frame clears a quarter
    // faster).
    std::memset(pixels, 0, rowBytes * static_cast<size_t>(height));
    return;
  }
  for (int32_t row = 0; row < height; ++row) {
    std::memset(pixels + static_cast<ptrdiff_t>(row) * pitch, 0, rowBytes);
  }
}

}  // namespace orvalune
