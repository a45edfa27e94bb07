// The overlays with random contents are the first of the library's
// components to come to life: their layouts are the first numbers the shared
// generator gives, comets first, then orbs, then sparks, item by item.
#include <gtest/gtest.h>

#include "host/components.h"
#include "raster/random_unit.h"

namespace orvalune {
namespace {

float Spread(float unit, float scale, float offset) {
  return static_cast<float>(static_cast<double>(unit) * scale + offset);
}

TEST(DirectorLoadOrderTest, RandomOverlaysDrawTheFirstNumbersInTheirOrder) {
  const uint32_t saved = RandomState();
  SetRandomState(1);  // the generator's state when the library loads

  for (int k = 0; k < CometCount; ++k) {
    ASSERT_EQ(TheOverlayObjects.cometStreaks.angle[k], RandomUnit()) << "comet " << k;
    ASSERT_EQ(TheOverlayObjects.cometStreaks.radius[k], Spread(RandomUnit(), 0.75f, 0.25f))
        << "comet " << k;
  }
  for (int i = 0; i < OrbCount; ++i) {
    ASSERT_EQ(TheOverlayObjects.paletteOrbs.angleBase[i], RandomUnit()) << "orb " << i;
    ASSERT_EQ(TheOverlayObjects.paletteOrbs.radiusBase[i], Spread(RandomUnit(), 0.3f, 0.6f))
        << "orb " << i;
    ASSERT_EQ(TheOverlayObjects.paletteOrbs.alongOffset[i], RandomUnit()) << "orb " << i;
  }
  for (int i = 0; i < SparkCount; ++i) {
    ASSERT_EQ(TheOverlayObjects.sparkField.angle[i], RandomUnit()) << "spark " << i;
    ASSERT_EQ(TheOverlayObjects.sparkField.along[i], RandomUnit()) << "spark " << i;
  }
  // The very first draw of a run is 0.0031.
  EXPECT_FLOAT_EQ(TheOverlayObjects.cometStreaks.angle[0], 0.0031f);

  SetRandomState(saved);
}

}  // namespace
}  // namespace orvalune
