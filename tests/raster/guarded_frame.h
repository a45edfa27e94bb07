// A test frame inside a canary-filled buffer: padding between width and
// pitch and guard rows above and below, all of which must survive drawing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/draw_primitives.h"
#include "raster/frame_target.h"
#include "raster/raster_tables.h"

namespace orvalune::rastertest {

inline constexpr uint32_t Canary = 0xA5C3E187u;
inline constexpr int GuardRows = 2;

// The tables and sprites, built once per test binary.
inline void EnsureRasterTables() {
  static const bool built = (BuildRasterTables(), true);
  (void)built;
}

class GuardedFrame {
 public:
  // Installs itself as CurrentFrame; pitch 0 means pitch = width.
  GuardedFrame(int32_t width, int32_t height, int32_t pitch = 0, uint32_t fill = 0)
      : width_(width), height_(height), pitch_(pitch > 0 ? pitch : (width > 0 ? width : 1)) {
    const int32_t rows = (height > 0 ? height : 0) + 2 * GuardRows;
    buffer_.assign(static_cast<size_t>(rows) * static_cast<size_t>(pitch_), Canary);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) At(x, y) = fill;
    }
    CurrentFrame.Set(Pixels(), width, height, pitch_);
  }

  uint32_t* Pixels() { return buffer_.data() + static_cast<size_t>(GuardRows) * pitch_; }
  uint32_t& At(int32_t x, int32_t y) { return Pixels()[static_cast<ptrdiff_t>(y) * pitch_ + x]; }
  uint32_t At(int32_t x, int32_t y) const {
    return buffer_[static_cast<size_t>(y + GuardRows) * pitch_ + x];
  }

  // Every word outside the visible width x height still holds the canary.
  bool GuardsIntact() const {
    const int32_t visibleRows = height_ > 0 ? height_ : 0;
    const int32_t visibleColumns = width_ > 0 ? width_ : 0;
    const int32_t rows = visibleRows + 2 * GuardRows;
    for (int32_t row = 0; row < rows; ++row) {
      const bool guardRow = row < GuardRows || row >= GuardRows + visibleRows;
      const uint32_t* words = buffer_.data() + static_cast<size_t>(row) * pitch_;
      for (int32_t column = guardRow ? 0 : visibleColumns; column < pitch_; ++column) {
        if (words[column] != Canary) return false;
      }
    }
    return true;
  }

  // Number of visible pixels that differ from value.
  int CountNot(uint32_t value) const {
    int n = 0;
    for (int32_t y = 0; y < height_; ++y) {
      for (int32_t x = 0; x < width_; ++x) n += At(x, y) != value;
    }
    return n;
  }

  // Normalised screen coordinates of a pixel-space position.
  float NormX(double px) const { return static_cast<float>(px / (width_ * 0.5) - 1.0); }
  float NormY(double py) const { return static_cast<float>(py / (height_ * 0.5) - 1.0); }

  const std::vector<uint32_t>& Buffer() const { return buffer_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 private:
  int32_t width_;
  int32_t height_;
  int32_t pitch_;
  std::vector<uint32_t> buffer_;
};

// Both implementations, for parameterised fixtures.
struct NamedPrimitives {
  const char* name;
  const DrawPrimitives* primitives;
};

inline const NamedPrimitives BothImplementations[] = {{"Reference", &ReferencePrimitives},
                                                      {"Fast", &FastPrimitives}};

inline std::string PrimitivesName(const ::testing::TestParamInfo<NamedPrimitives>& info) {
  return info.param.name;
}

}  // namespace orvalune::rastertest
