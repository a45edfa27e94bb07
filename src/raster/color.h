// Floating-point colours, packing to 0x00RRGGBB and the hue wheel.
#pragma once

#include <cstdint>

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
uint32_t PackColor(ColorRGB colour);

// Channels above 255 become 255, then channels below 0 become 0 (NaN too).
void ClampColor(ColorRGB& colour);

// Per channel: integer part of a plus integer part of b, with no limit.
ColorRGB AddColors(ColorRGB a, ColorRGB b);

// Per channel: the channel's integer part times s.
ColorRGB ScaleColor(float s, ColorRGB colour);

// The hue wheel: 0 red, 1/3 green, 2/3 blue, wrapping every whole turn.
ColorRGB HueToColor(float hue);

// As HueToColor, but each segment holds its leading primary for its first
// quarter and the next primary from its last quarter on.
ColorRGB HueToColorSharp(float hue);

// The brightest channel of p repeated in all three: 0x00mmmmmm.
uint32_t BrightestGrey(uint32_t packed);

constexpr uint32_t RedOf(uint32_t packed) { return (packed >> 16) & 0xFFu; }
constexpr uint32_t GreenOf(uint32_t packed) { return (packed >> 8) & 0xFFu; }
constexpr uint32_t BlueOf(uint32_t packed) { return packed & 0xFFu; }

}  // namespace orvalune
