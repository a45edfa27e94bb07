#include <gtest/gtest.h>

#include <cmath>

#include "tunnel/tunnel.h"

namespace orvalune {
namespace {

TEST(ProfileSets, EveryProfileAveragesOneWithNoEmptySample) {
  // A sample missing from a raw row would read as 0 and still normalise.
  for (const ProfileSet* set : {&ProfileSetA, &ProfileSetB}) {
    for (int p = 0; p < ProfilesPerSet; ++p) {
      double sum = 0.0;
      for (float sample : set->profile[p]) {
        EXPECT_GT(sample, 0.1f) << "profile " << p;
        sum += sample;
      }
      EXPECT_NEAR(sum / ProfileSamples, 1.0, 1e-6) << "profile " << p;
    }
  }
}

TEST(ProfileSets, SamplesAreTheRawValuesOverTheirMean) {
  struct Case {
    const ProfileSet* set;
    int profile;
    int sample;
    double raw;
    double rawSum;
  };
  const Case cases[] = {
      {&ProfileSetA, 0, 5, 1.0, 24.0},
      {&ProfileSetA, 2, 0, 9.0, 146.0},
      {&ProfileSetA, 4, 3, 7.3f, 4 * (4.7f + 5 + 6 + 7.3f + 6 + 5.0)},
      {&ProfileSetA, 8, 18, 1.66f,
       3 * (1.202f + 1.414f + 1.667f + 1.414f + 1.202f + 1.054f + 1 + 1.054f) - 0.007},
      {&ProfileSetB, 1, 1, 15.0, 180.0},
      {&ProfileSetB, 7, 6, 3.5, 88.5},
      {&ProfileSetB, 8, 2, 2.0, 78.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.set->profile[c.profile][c.sample], c.raw * 24.0 / c.rawSum, 2e-6)
        << (c.set == &ProfileSetA ? "A" : "B") << c.profile << "[" << c.sample << "]";
  }
}

// The blend BuildSectionProfile should produce for profiles d -> e at
// notch l, before the twist.
double ExpectedMix(int d, int e, double l, double shapeMix, int k) {
  const double a = l * ProfileSetA.profile[e][k] + (1 - l) * ProfileSetA.profile[d][k];
  const double b = l * ProfileSetB.profile[e][k] + (1 - l) * ProfileSetB.profile[d][k];
  return shapeMix * b + (1 - shapeMix) * a;
}

TEST(BuildSectionProfile, ShapePhasePicksTwoNeighbouringProfilesAndANotch) {
  struct Case {
    float shapePhase;
    int d, e;
    double l;
  };
  const Case cases[] = {
      {0.0f, 0, 1, 0.0},      {0.5f, 4, 5, 1.0 / 3},  // x = 4.5, g = 0.5: trunc(1.995) = 1
      {0.95f, 8, 0, 2.0 / 3},                         // wraps from the last profile to the first
      {0.11f, 0, 1, 3.0 / 3},                         // g = 0.99: trunc(3.95) = 3, the full step
      {1.0f, 0, 1, 0.0},                              // d = 9 wraps to 0
  };
  for (const Case& c : cases) {
    for (float shapeMix : {0.0f, 0.3f, 1.0f}) {
      TunnelSection section;
      BuildSectionProfile(section, 7.5f, c.shapePhase, shapeMix, 0.0f);
      EXPECT_EQ(section.radiusScale, 7.5f);
      for (int k = 0; k < ProfileSamples; ++k) {
        ASSERT_NEAR(section.profile[k], ExpectedMix(c.d, c.e, c.l, shapeMix, k), 1e-5)
            << "shapePhase " << c.shapePhase << " shapeMix " << shapeMix << " sample " << k;
      }
    }
  }
}

TEST(BuildSectionProfile, TwistTurnsTheProfileAroundTheRing) {
  // A mix of A6 and B1 at notch 0 (shapePhase 6/9 lands exactly on d = 6).
  const float shapePhase = 0.6666667f;
  TunnelSection plain;
  BuildSectionProfile(plain, 1.0f, shapePhase, 0.4f, 0.0f);

  TunnelSection half;
  BuildSectionProfile(half, 1.0f, shapePhase, 0.4f, 0.5f);
  // Between samples: 1/48 of a turn is half a sample.
  TunnelSection halfSample;
  BuildSectionProfile(halfSample, 1.0f, shapePhase, 0.4f, 1.0f / 48);
  for (int n = 0; n < ProfileSamples; ++n) {
    EXPECT_FLOAT_EQ(half.profile[n], plain.profile[(n + 12) % 24]) << n;
    EXPECT_NEAR(halfSample.profile[n], 0.5 * (plain.profile[n] + plain.profile[(n + 1) % 24]), 1e-5)
        << n;
  }
}

TEST(BuildSectionProfile, StrayValuesStayInsideTheTables) {
  // Outside 0..1 the indices wrap instead of leaving the tables; finite
  // values give a finite profile.
  for (float value : {-0.3f, -7.25f, 1.75f, 12.5f, 3e9f, -3e9f, 1e30f}) {
    TunnelSection section;
    BuildSectionProfile(section, 3.0f, value, 0.5f, value);
    for (float sample : section.profile) EXPECT_TRUE(std::isfinite(sample)) << value;
  }
  TunnelSection section;
  BuildSectionProfile(section, 3.0f, std::nanf(""), std::nanf(""), std::nanf(""));
}

}  // namespace
}  // namespace orvalune
