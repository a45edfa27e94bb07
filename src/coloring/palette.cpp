#include "coloring/palette.h"

#include "raster/math_functions.h"
#include "raster/scalar_math.h"

namespace orvalune {

namespace {

// One step of a blend cycle: the palette colour it leaves and the one it
// reaches.
struct BlendStep {
  int from;
  int to;
};

constexpr BlendStep TwoStepCycle[] = {{0, 1}, {1, 0}};
constexpr BlendStep ThreeStepCycle[] = {{0, 1}, {1, 2}, {2, 0}};
constexpr BlendStep FourStepCycle[] = {{0, 2}, {2, 1}, {1, 2}, {2, 0}};
constexpr BlendStep SharpFourStepCycle[] = {{0, 2}, {2, 0}, {0, 1}, {1, 0}};

struct CyclePosition {
  int step;  // which step of the cycle
  double t;  // 0..1 within it
};

// s = (x + offset) x steps; the step is floor(s) mod steps and t what floor
// left over.  The remainder takes the sign of floor(s), and a negative one
// falls to the cycle's last step, as every "otherwise" case of the blends
// does.
CyclePosition Locate(float x, double offset, int steps) {
  const double s = (x + offset) * steps;
  const double k = MathFloor(s);
  int step = TruncToInt(k) % steps;
  if (step < 0) step = steps - 1;
  return {step, s - k};
}

ColorRGB MixStep(const Palette& palette, BlendStep step, double fromWeight, double toWeight) {
  const ColorRGB& a = palette.colors[step.from];
  const ColorRGB& b = palette.colors[step.to];
  ColorRGB mixed(static_cast<float>(fromWeight * a.r + toWeight * b.r),
                 static_cast<float>(fromWeight * a.g + toWeight * b.g),
                 static_cast<float>(fromWeight * a.b + toWeight * b.b));
  ClampColor(mixed);
  return mixed;
}

template <int Steps>
ColorRGB LinearBlend(const Palette& palette, const BlendStep (&cycle)[Steps], float x) {
  const CyclePosition at = Locate(x, 2.0, Steps);
  return MixStep(palette, cycle[at.step], 1.0 - at.t, at.t);
}

// Each weight is 1.5 x its linear share, limited to 1: the two colours of a
// step overlap rather than dip through a darker middle.
ColorRGB OverlappingBlend(const Palette& palette, const BlendStep (&cycle)[4], float x,
                          bool sharp) {
  const CyclePosition at = Locate(x, 3.0, 4);
  const double t = sharp ? Ramp2(static_cast<float>(at.t)) : at.t;
  const float reach = ClampFloat(static_cast<float>(1.5 * t), 0.0f, 1.0f);
  const float leave = ClampFloat(static_cast<float>(1.5 * (1.0 - t)), 0.0f, 1.0f);
  return MixStep(palette, cycle[at.step], leave, reach);
}

}  // namespace

ColorRGB BlendPalette2(const Palette& palette, float x) {
  return LinearBlend(palette, TwoStepCycle, x);
}

ColorRGB BlendPalette3(const Palette& palette, float x) {
  return LinearBlend(palette, ThreeStepCycle, x);
}

ColorRGB BlendPalette4(const Palette& palette, float x) {
  return OverlappingBlend(palette, FourStepCycle, x, false);
}

ColorRGB BlendPalette4Sharp(const Palette& palette, float x) {
  return OverlappingBlend(palette, SharpFourStepCycle, x, true);
}

ColorRGB PickPaletteColor(const Palette& palette, float x) {
  return palette.colors[Locate(x, 2.0, 3).step];
}

}  // namespace orvalune
