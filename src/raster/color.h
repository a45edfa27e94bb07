// Floating-point colours, packing to 0x00RRGGBB and the hue wheel.
#pragma once

#include <cstdint>

#include "raster/scalar_math.h"

namespace orvalune {

// Three channels on the 0..255 scale.
struct ColorRGB {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;

  constexpr ColorRGB() = default;
  constexpr ColorRGB(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
};

constexpr bool operator==(ColorRGB a, ColorRGB b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// 0x00RRGGBB; each channel above 255 gives 255, otherwise its integer part.
// Channels below 0 (and NaN) give 0.
uint32_t PackColor(ColorRGB color);

// Channels above 255 become 255, then channels below 0 become 0 (NaN too).
void ClampColor(ColorRGB& color);

// Per channel: integer part of a plus integer part of b, with no limit.
ColorRGB AddColors(ColorRGB a, ColorRGB b);

// Per channel: the channel's integer part times s.
ColorRGB ScaleColor(float s, ColorRGB color);

// The hue wheel: 0 red, 1/3 green, 2/3 blue, wrapping every whole turn.
ColorRGB HueToColor(float hue);

// As HueToColor, but each segment holds its leading primary for its first
// quarter and the next primary from its last quarter on.
ColorRGB HueToColorSharp(float hue);

// A packed colour with every channel scaled by k/256 and rounded down, as
// ScaleTable entry k scales it (k outside 0..256 is limited to it); the top
// byte is dropped.  Red and blue share one multiply (up to 256, red's
// product stays in bits 16..31 and blue's in 0..15), green takes the other.
// Inline: the patterns and the per-cell colour schemes fade thousands of
// colours a frame with it.
inline uint32_t ScalePackedColor(uint32_t color, int32_t k) {
  const auto factor = static_cast<uint32_t>(ClampInt(k, 0, 256));
  const uint32_t redBlue = (((color & 0x00FF00FFu) * factor) >> 8) & 0x00FF00FFu;
  const uint32_t green = (((color & 0x0000FF00u) * factor) >> 8) & 0x0000FF00u;
  return redBlue | green;
}

// The brightest channel of p repeated in all three: 0x00mmmmmm.
uint32_t BrightestGrey(uint32_t packed);

constexpr uint32_t RedOf(uint32_t packed) { return (packed >> 16) & 0xFFu; }
constexpr uint32_t GreenOf(uint32_t packed) { return (packed >> 8) & 0xFFu; }
constexpr uint32_t BlueOf(uint32_t packed) { return packed & 0xFFu; }

}  // namespace orvalune
