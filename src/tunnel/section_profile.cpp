// The cross-section of a newly grown ring: a blend of neighbouring profiles
// of both sets, turned around the ring.
#include "raster/scalar_math.h"
#include "tunnel/tunnel.h"

namespace orvalune {

namespace {

// Remainder that stays inside a table of the given size for any integer,
// negative ones included.
int32_t WrapIndex(int32_t i, int32_t size) { return ((i % size) + size) % size; }

}  // namespace

void BuildSectionProfile(TunnelSection& section, float radiusScale, float shapePhase,
                         float shapeMix, float profileTwist) {
  // The shape phase walks through the nine profiles; the blend towards the
  // next one moves in four steps (0, 1/3, 2/3, 1) so that the walls change
  // shape in visible notches rather than continuously.
  const double x = shapePhase * 9.0;
  const int32_t whole = TruncToInt(x);
  const double g = x - whole;
  const int32_t d = WrapIndex(whole, ProfilesPerSet);
  const int32_t e = WrapIndex(d + 1, ProfilesPerSet);
  const double l = TruncToInt(g * 3.99f) * (1.0 / 3.0);

  const float* a0 = ProfileSetA.profile[d];
  const float* a1 = ProfileSetA.profile[e];
  const float* b0 = ProfileSetB.profile[d];
  const float* b1 = ProfileSetB.profile[e];
  double mix[ProfileSamples];
  for (int k = 0; k < ProfileSamples; ++k) {
    mix[k] = shapeMix * (l * b1[k] + (1.0 - l) * b0[k]) +
             (1.0 - shapeMix) * (l * a1[k] + (1.0 - l) * a0[k]);
  }

  // The whole-sample part of the twist is taken from the twist rounded to a
  // float, the fraction between samples from the wide value.
  const float t = static_cast<float>(profileTwist * 24.0);
  const double h = Frac((profileTwist + 1.0) * 24.0);
  for (int n = 0; n < ProfileSamples; ++n) {
    const int32_t w = WrapIndex(TruncToInt(n + static_cast<double>(t) + 24.0), ProfileSamples);
    const int32_t next = (w + 1) % ProfileSamples;
    section.profile[n] = static_cast<float>((1.0 - h) * mix[w] + h * mix[next]);
  }
  section.radiusScale = radiusScale;
}

}  // namespace orvalune
