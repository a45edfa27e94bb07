// The reference sprite: plain scalar code from the centre and size to the
// pixels, one texel lookup and one tinted add per pixel, channel by channel.
#include <cstddef>

#include "raster/draw_implementations.h"
#include "raster/draw_sprite_plan.h"
#include "raster/frame_target.h"

namespace orvalune {

void ReferenceDrawSprite(float cx, float cy, float size, uint32_t color, SpriteHandle sprite) {
  SpritePlan plan;
  if (!PlanSpriteScalar(cx, cy, size, plan)) return;

  const FrameTarget& frame = CurrentFrame;
  for (int32_t j = 0; j < plan.rows; ++j) {
    const int32_t y = plan.y0 + j;
    const uint32_t v = plan.vStart + static_cast<uint32_t>(j) * plan.vStep;
    const uint32_t* texelRow = sprite + TexelIndex(v) * SpriteSize;
    for (int32_t i = 0; i < plan.columns; ++i) {
      const int32_t x = plan.x0 + i;
      if (x < 0 || x >= frame.width || y < 0 || y >= frame.height) continue;
      const uint32_t u = plan.uStart + static_cast<uint32_t>(i) * plan.uStep;
      const uint32_t texel = texelRow[TexelIndex(u)];
      uint32_t& pixel = frame.pixels[static_cast<ptrdiff_t>(y) * frame.pitch + x];
      // A grey texel holds its value in every byte; each channel is scaled
      // by the byte in its own lane.
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t t = (texel >> shift) & 0xFFu;
        const uint32_t k = (color >> shift) & 0xFFu;
        uint32_t sum = ((pixel >> shift) & 0xFFu) + ((t * k) >> 8);
        if (sum > 255u) sum = 255u;
        pixel = (pixel & ~(0xFFu << shift)) | (sum << shift);
      }
    }
  }
}

}  // namespace orvalune
