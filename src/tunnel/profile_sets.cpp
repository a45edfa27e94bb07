// The eighteen cross-section profiles of the tunnel wall, as drawn up by
// hand, and their normalisation to mean 1.
#include "tunnel/tunnel.h"

namespace orvalune {

namespace {

// clang-format off
constexpr ProfileSet RawProfileSetA = {{
    // A0: 24 x 1
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    // A1: 1, 1.054, 1.202, 1.414, 1.202, 1.054 four times
    {1, 1.054f, 1.202f, 1.414f, 1.202f, 1.054f,   1, 1.054f, 1.202f, 1.414f, 1.202f, 1.054f,
     1, 1.054f, 1.202f, 1.414f, 1.202f, 1.054f,   1, 1.054f, 1.202f, 1.414f, 1.202f, 1.054f},
    // A2
    {9, 8, 7, 6, 5, 4, 4, 4, 5, 6, 7, 8,
     9, 8, 7, 6, 5, 4, 4, 4, 5, 6, 7, 8},
    // A3: the A1 pattern twice, then 12 x 1
    {1, 1.054f, 1.202f, 1.414f, 1.202f, 1.054f,   1, 1.054f, 1.202f, 1.414f, 1.202f, 1.054f,
     1, 1, 1, 1, 1, 1,                            1, 1, 1, 1, 1, 1},
    // A4: 4.7, 5, 6, 7.3, 6, 5 four times
    {4.7f, 5, 6, 7.3f, 6, 5,   4.7f, 5, 6, 7.3f, 6, 5,
     4.7f, 5, 6, 7.3f, 6, 5,   4.7f, 5, 6, 7.3f, 6, 5},
    // A5: 24 x 1
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    // A6
    {4, 4, 5, 6, 7, 8, 9, 8, 7, 6, 5, 4,
     4, 4, 5, 6, 7, 8, 9, 8, 7, 6, 5, 4},
    // A7
    {6, 7, 7, 6, 5, 4, 4, 5, 6, 7, 7, 6,
     5, 4, 4, 5, 6, 7, 7, 6, 5, 4, 4, 5},
    // A8: sample 18 is 1.66, not 1.667
    {1.202f, 1.414f, 1.667f, 1.414f, 1.202f, 1.054f, 1, 1.054f,
     1.202f, 1.414f, 1.667f, 1.414f, 1.202f, 1.054f, 1, 1.054f,
     1.202f, 1.414f, 1.66f,  1.414f, 1.202f, 1.054f, 1, 1.054f},
}};

constexpr ProfileSet RawProfileSetB = {{
    // B0: the pair 5, 6 twelve times
    {5, 6, 5, 6, 5, 6, 5, 6, 5, 6, 5, 6,
     5, 6, 5, 6, 5, 6, 5, 6, 5, 6, 5, 6},
    // B1
    {12, 15, 7, 6, 5, 4, 4, 4, 5, 6, 7, 15,
     12, 15, 7, 6, 5, 4, 4, 4, 5, 6, 7, 15},
    // B2
    {2, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 2,
     2, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 2},
    // B3
    {1, 2, 2, 2, 2, 1, 1, 2, 2, 2, 2, 1,
     1, 2, 2, 2, 2, 1, 1, 2, 2, 2, 2, 1},
    // B4
    {2, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 2,
     2, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 2},
    // B5: the pair 5, 6 twelve times
    {5, 6, 5, 6, 5, 6, 5, 6, 5, 6, 5, 6,
     5, 6, 5, 6, 5, 6, 5, 6, 5, 6, 5, 6},
    // B6
    {1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2,
     1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2},
    // B7
    {4, 4, 2, 4, 4, 4, 3.5f, 4, 4, 4, 2, 4,
     4, 4, 3.5f, 4, 4, 4, 2, 4, 4, 4, 3.5f, 4},
    // B8
    {4, 3, 2, 2, 3, 4, 4, 4, 4, 3, 2, 2,
     3, 4, 4, 4, 4, 3, 2, 2, 3, 4, 4, 4},
}};
// clang-format on

// Each profile divided by its mean: the sum is taken wide, the factor
// 24 / sum applied to each sample and the result stored as a float.
constexpr ProfileSet NormaliseToMeanOne(const ProfileSet& raw) {
  ProfileSet normalised{};
  for (int p = 0; p < ProfilesPerSet; ++p) {
    double sum = 0.0;
    for (float sample : raw.profile[p]) sum += sample;
    const double factor = ProfileSamples / sum;
    for (int n = 0; n < ProfileSamples; ++n) {
      normalised.profile[p][n] = static_cast<float>(raw.profile[p][n] * factor);
    }
  }
  return normalised;
}

}  // namespace

// Normalised at compile time: the same floats a normalisation at load would
// give, without a constructor to order against the tunnel's.
constexpr ProfileSet ProfileSetA = NormaliseToMeanOne(RawProfileSetA);
constexpr ProfileSet ProfileSetB = NormaliseToMeanOne(RawProfileSetB);

}  // namespace orvalune
