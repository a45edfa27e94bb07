// The mesh cell of an overlay's angle, coordinate or radius, at the edges of
// the grid: a value stored as 1 (60 x value = 60) wraps to 0 where the value
// is a fraction of a turn and stays in the last row where it is a radius.
#include <gtest/gtest.h>

#include "overlays/overlay_context.h"

namespace orvalune {
namespace {

TEST(MeshCellTest, WrappedAndClampedCellsPartOnlyAtAWholeTurn) {
  struct Case {
    double value;
    int32_t wrapped;
    int32_t clamped;
  };
  for (const Case c : {
           Case{0.0, 0, 0}, Case{0.016666668f, 1, 1},     // 60 x 1/60 as a float is just above 1
           Case{0.5, 30, 30}, Case{0.99999994f, 59, 59},  // the float below 1: 59.9999964
           Case{1.0, 0, 59},                              // 60 x value = 60
           Case{1.0 + 0.016666668f, 1, 59},               // past a whole turn
           Case{-0.001, 0, 0},                            // trunc(-0.06) = 0
           Case{-0.02, 59, 0},                            // trunc(-1.2) = -1
       }) {
    EXPECT_EQ(WrappedMeshCell(c.value), c.wrapped) << c.value;
    EXPECT_EQ(ClampedMeshCell(c.value), c.clamped) << c.value;
  }
}

}  // namespace
}  // namespace orvalune
