// Vector operations that round each result to 32 bits before the next one
// reads it.
#include "raster/vector_math.h"

#include <gtest/gtest.h>

namespace orvalune {
namespace {

// The second cross product must read the side as stored, rounded to floats.
// GCC 12's basic-block vectoriser on x86-64 fed it the unrounded doubles and
// moved up.y by one unit in the last place, so the Linux library and the
// 32-bit plug-in grew different tunnels from the same input.
TEST(VectorMath, OrthogonalizeCrossesTheRoundedSide) {
  const Vec3 forward(0.1f, 0.7f, 0.3f);
  Vec3 up(0.9f, -0.2f, 0.4f);
  Vec3 side;
  Orthogonalize(forward, up, side);

  const Vec3 expectedSide = Cross(forward, Vec3(0.9f, -0.2f, 0.4f));
  EXPECT_EQ(side, expectedSide);
  EXPECT_EQ(up, Cross(expectedSide, forward));
  EXPECT_EQ(up.y, -0x1.56041ap-3f);
}

}  // namespace
}  // namespace orvalune
