// The per-call set-up of DrawSprite: the pixel rectangle the sprite covers,
// clipped to the frame, and the 16.16 texture coordinates across it.
//
// The reference DrawSprite plans with PlanSpriteScalar, plain scalar code on
// every build; the fast one with PlanSprite, which sets up the sprites
// within the 32-bit bounds with SSE2 where the compiler targets it and takes
// the scalar set-up for the rest.  The two must give the same plan.
#pragma once

#include <cstdint>

namespace orvalune {

struct SpritePlan {
  int32_t x0 = 0;  // first column and row, inside the frame
  int32_t y0 = 0;
  int32_t columns = 0;  // at least 1 each, all inside the frame
  int32_t rows = 0;
  // 16.16 texture coordinates at the first column and row and their steps
  // per pixel.  They are kept modulo 2^32: the texel index is bits 16..22,
  // which wrap-around arithmetic leaves exactly as the true value has them.
  uint32_t uStart = 0;
  uint32_t vStart = 0;
  uint32_t uStep = 0;
  uint32_t vStep = 0;
};

// Fills plan for a sprite into CurrentFrame; false when nothing is drawn.
bool PlanSprite(float cx, float cy, float size, SpritePlan& plan);

// The same plan from plain scalar code, step after step.
bool PlanSpriteScalar(float cx, float cy, float size, SpritePlan& plan);

// The texel column or row of a 16.16 coordinate: its pixel modulo 128.
constexpr int32_t TexelIndex(uint32_t coordinate) {
  return static_cast<int32_t>((coordinate >> 16) & 127u);
}

}  // namespace orvalune
