#include "raster/draw_sprite_plan.h"

#include <cmath>

#include "raster/draw_fixed_point.h"
#include "raster/frame_target.h"

namespace orvalune {

namespace {

constexpr double Fixed16 = 65536.0;

// One axis of the sprite: its first pixel, the number of further pixels,
// and the texture coordinate at the first pixel with its step.
struct SpriteAxis {
  int64_t first;
  int64_t further;
  int64_t start;
  int64_t step;
};

// left is the sprite's leading edge and extent its size in pixels; texels
// is the texel count per pixel.  The first pixel is the one after the edge's
// (truncated toward zero), sampled at its own leading edge.
SpriteAxis PlaceAxis(float left, float extent, float texels) {
  const int64_t edgePixel = TruncToInt64(left);
  SpriteAxis axis;
  axis.start = TruncToInt64((1.0 - (static_cast<double>(left) - edgePixel)) * texels * Fixed16);
  axis.step = TruncToInt64(texels * Fixed16);
  axis.first = edgePixel + 1;
  axis.further = TruncToInt64(static_cast<double>(left) + extent) - axis.first;
  return axis;
}

}  // namespace

bool PlanSprite(float cx, float cy, float size, SpritePlan& plan) {
  const FrameTarget& frame = CurrentFrame;
  if (!frame.HasArea()) return false;
  // 1. (NaN fails the test too)
  if (!(size > 0.0001)) return false;

  // 2.-4. extent in pixels, texels per pixel, top left corner
  const float w = static_cast<float>(frame.width * static_cast<double>(size) * 0.5);
  const float h = static_cast<float>(frame.height * static_cast<double>(size) * 0.5);
  const float du = static_cast<float>(128.0 / w);
  const float dv = static_cast<float>(128.0 / h);
  const float left = static_cast<float>((cx + 1.0) * frame.width * 0.5 - w * 0.5);
  const float top = static_cast<float>((cy + 1.0) * frame.height * 0.5 - h * 0.5);
  // A sprite too large for a float, or placed at an infinite or NaN centre,
  // covers no pixel that could be told.
  if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(left) || !std::isfinite(top)) {
    return false;
  }

  // 5.-8.
  SpriteAxis across = PlaceAxis(left, w, du);
  SpriteAxis down = PlaceAxis(top, h, dv);

  // 9. clip, in order
  if (across.first < 0) {
    across.further += across.first;
    if (across.further < 0) return false;
    across.start -= across.first * across.step;
    across.first = 0;
  }
  if (down.first < 0) {
    down.further += down.first;
    if (down.further < 0) return false;
    down.start -= down.first * down.step;
    down.first = 0;
  }
  if (across.first + across.further >= frame.width) {
    if (across.first >= frame.width) return false;
    across.further = frame.width - across.first - 1;
  }
  if (down.first + down.further >= frame.height - 1) {
    if (down.first >= frame.height) return false;
    down.further = frame.height - down.first - 1;
  }
  // A sprite that holds no pixel edge (narrower than a pixel and between
  // two edges) has -1 further pixels: no column or no row at all.
  if (across.further < 0 || down.further < 0) return false;

  plan.x0 = static_cast<int32_t>(across.first);
  plan.y0 = static_cast<int32_t>(down.first);
  plan.columns = static_cast<int32_t>(across.further + 1);
  plan.rows = static_cast<int32_t>(down.further + 1);
  plan.uStart = static_cast<uint32_t>(across.start);
  plan.vStart = static_cast<uint32_t>(down.start);
  plan.uStep = static_cast<uint32_t>(across.step);
  plan.vStep = static_cast<uint32_t>(down.step);
  return true;
}

}  // namespace orvalune
