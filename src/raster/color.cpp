#include "raster/color.h"

#include "raster/math_functions.h"
#include "raster/scalar_math.h"

namespace orvalune {

namespace {

uint32_t PackChannel(float v) {
  if (v > 255.0f) return 255u;
  // Callers pass channels of at least 0; anything else packs as 0 rather
  // than bleeding into the neighbouring channel.
  if (!(v > 0.0f)) return 0u;
  return static_cast<uint32_t>(v);
}

// Truncation toward zero, kept as a float.
float IntegerPart(float v) { return static_cast<float>(v - Frac(v)); }

ColorRGB HueWheel(float hue, bool sharp) {
  double h = static_cast<double>(hue) + 1.0;
  if (h < 0.0) h = -h;
  const double u = 3.0 * (h - MathFloor(h));
  int segment = TruncToInt(MathFloor(u));
  double t = u - segment;
  if (segment > 2) segment = 2;  // u is below 3 for every finite hue
  if (sharp) t = Ramp2(static_cast<float>(t));
  const float a = ClampFloat(static_cast<float>(1.5 * (1.0 - t)), 0.0f, 1.0f);
  const float b = ClampFloat(static_cast<float>(1.5 * t), 0.0f, 1.0f);
  // Each lit channel is the integer part of 255 x its factor, kept as a byte.
  const float lead = static_cast<float>(TruncToInt(255.0 * a));
  const float next = static_cast<float>(TruncToInt(255.0 * b));
  switch (segment) {
    case 0:
      return {lead, next, 0.0f};
    case 1:
      return {0.0f, lead, next};
    default:
      return {next, 0.0f, lead};
  }
}

}  // namespace

uint32_t PackColor(ColorRGB c) {
  return (PackChannel(c.r) << 16) | (PackChannel(c.g) << 8) | PackChannel(c.b);
}

void ClampColor(ColorRGB& c) {
  float* channels[] = {&c.r, &c.g, &c.b};
  for (float* v : channels) {
    if (*v > 255.0f) *v = 255.0f;
    if (!(*v >= 0.0f)) *v = 0.0f;
  }
}

ColorRGB AddColors(ColorRGB a, ColorRGB b) {
  return {IntegerPart(a.r) + IntegerPart(b.r), IntegerPart(a.g) + IntegerPart(b.g),
          IntegerPart(a.b) + IntegerPart(b.b)};
}

ColorRGB ScaleColor(float s, ColorRGB c) {
  const double k = s;
  return {static_cast<float>(IntegerPart(c.r) * k), static_cast<float>(IntegerPart(c.g) * k),
          static_cast<float>(IntegerPart(c.b) * k)};
}

ColorRGB HueToColor(float hue) { return HueWheel(hue, false); }

ColorRGB HueToColorSharp(float hue) { return HueWheel(hue, true); }

uint32_t BrightestGrey(uint32_t p) {
  uint32_t m = RedOf(p);
  if (GreenOf(p) > m) m = GreenOf(p);
  if (BlueOf(p) > m) m = BlueOf(p);
  return m * 0x010101u;
}

}  // namespace orvalune
