// The reference line: plain scalar code from the ends to the pixels, one
// sample per major-axis pixel, two pixels per sample, channel by channel.
#include <cstddef>

#include "raster/draw_implementations.h"
#include "raster/draw_line_plan.h"
#include "raster/frame_target.h"

namespace orvalune {

namespace {

// Adds intensity x weight / 256 (rounded down) to each colour byte of the
// pixel at (x, y), saturating at 255; pixels outside the frame are left
// alone.
void AddWeighted(int64_t x, int64_t y, const int32_t intensity[3], int32_t weight) {
  const FrameTarget& frame = CurrentFrame;
  if (x < 0 || x >= frame.width || y < 0 || y >= frame.height) return;
  uint32_t& pixel =
      frame.pixels[static_cast<ptrdiff_t>(y) * frame.pitch + static_cast<ptrdiff_t>(x)];
  for (int lane = 0; lane < 3; ++lane) {
    const int shift = 8 * lane;
    uint32_t sum =
        ((pixel >> shift) & 0xFFu) + static_cast<uint32_t>((intensity[lane] * weight) >> 8);
    if (sum > 255u) sum = 255u;
    pixel = (pixel & ~(0xFFu << shift)) | (sum << shift);
  }
}

int16_t AddSaturated(int16_t a, int16_t b) {
  const int32_t sum = a + b;
  return static_cast<int16_t>(sum > INT16_MAX ? INT16_MAX : sum < INT16_MIN ? INT16_MIN : sum);
}

}  // namespace

void ReferenceDrawLine(float x0, float y0, float x1, float y1, uint32_t color0, uint32_t color1) {
  LinePlan plan;
  if (!PlanLineScalar(x0, y0, x1, y1, color0, color1, plan)) return;

  int64_t pos = plan.pos;
  int16_t acc[3] = {plan.color[0], plan.color[1], plan.color[2]};
  for (int32_t k = 0; k < plan.count; ++k) {
    const int64_t a = plan.first + k;
    int32_t intensity[3];
    for (int lane = 0; lane < 3; ++lane) {
      const int32_t v = acc[lane] >> 7;  // rounds down: 8.7 to whole channel values
      intensity[lane] = v > 255 ? 255 : v < 0 ? 0 : v;
    }
    const int32_t f = CoverageIndex(pos);
    const int32_t nearWeight = CoverageTable[256 - f].lane[0];
    const int32_t farWeight = CoverageTable[f].lane[0];
    const int64_t b = MinorPixel(pos);
    if (plan.steep) {
      AddWeighted(b, a, intensity, nearWeight);
      AddWeighted(b + 1, a, intensity, farWeight);
    } else {
      AddWeighted(a, b, intensity, nearWeight);
      AddWeighted(a, b + 1, intensity, farWeight);
    }
    for (int lane = 0; lane < 3; ++lane) acc[lane] = AddSaturated(acc[lane], plan.colorStep[lane]);
    pos += plan.step;
  }
}

}  // namespace orvalune
