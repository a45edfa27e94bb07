// The destination frame of the current Render call.
//
// The host owns the pixels: 32-bit words 0x00RRGGBB, row-major, rows pitch
// pixels apart.  The frame is valid only during one Render call.
#pragma once

#include <cstdint>

namespace orvalune {

struct FrameTarget {
  uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;

  // Derived once per frame for the rasterisers: pixel x = (x + 1) x halfWidth,
  // pixel y = (y + 1) x halfHeight for normalised screen coordinates.
  float halfWidth = 0.0f;
  float halfHeight = 0.0f;
  float maxX = 0.0f;
  float maxY = 0.0f;

  void Set(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);

  // Blackens the first width pixels of every row; whatever lies between
  // width and pitch is the host's and stays untouched.
  void Clear() const;

  // Whether the frame has any visible pixel to draw into.
  bool HasArea() const { return pixels != nullptr && width > 0 && height > 0; }
};

// The frame every drawing call writes into.
extern FrameTarget CurrentFrame;

}  // namespace orvalune
