// The per-call set-up of DrawLine: pixel-space endpoints, clipping, the major
// axis and the fixed-point start values and steps.
//
// Both implementations of DrawLine start from the same plan, so they differ
// only in how they run the samples.
#pragma once

#include <cstdint>

namespace orvalune {

// Lanes of a packed 8.7 colour, in the byte order of a pixel.
inline constexpr int ColourLanes = 4;  // blue, green, red, top (always 0)

struct LinePlan {
  bool steep = false;                // steps along y; otherwise along x
  int32_t first = 0;                 // major pixel of the first sample, inside the frame
  int32_t count = 0;                 // samples from first on, all inside the frame's major range
  int64_t pos = 0;                   // 17.15 minor position at the first sample
  int32_t step = 0;                  // minor advance per sample, 17.15
  int16_t colour[ColourLanes] = {};  // 8.7 accumulators at the first sample
  int16_t colourStep[ColourLanes] = {};  // 8.7 advance per sample
};

// Fills plan for a line into CurrentFrame; false when nothing can be drawn,
// and then the plan holds nothing of use.  Samples whose major pixel lies
// outside the frame are dropped here, with the accumulators advanced past
// them, so plan.count never exceeds the frame.
bool PlanLine(float x0, float y0, float x1, float y1, uint32_t colour0, uint32_t colour1,
              LinePlan& plan);

// A 17.15 position's pixel (rounded down) and the top 8 bits of its fraction.
constexpr int64_t MinorPixel(int64_t pos) { return pos >> 15; }
constexpr int32_t CoverageIndex(int64_t pos) { return static_cast<int32_t>((pos & 0x7FFF) >> 7); }

}  // namespace orvalune
