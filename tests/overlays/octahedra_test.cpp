// The tumbling octahedra: nothing in the frame a flight starts, three
// octahedra of three closed squares while they hover, and squares that go
// black where they leave the mesh at the end of a flight out.
#include <gtest/gtest.h>

#include "director_scene.h"
#include "overlays/tumbling_octahedra.h"

namespace orvalune {
namespace {

using testing::CellColor;
using testing::OverlayScene;
using testing::recordedLines;

using OctahedraTest = OverlayScene;

constexpr size_t kLinesPerSquare = 12;
constexpr size_t kLinesPerFrame = 3 * 3 * kLinesPerSquare;

TEST_F(OctahedraTest, NothingShowsUntilTheFlightInHasBegun) {
  TumblingOctahedra octahedra;
  octahedra.Draw(0.0f, Context(0.1f));
  octahedra.Draw(1.0f, Context(0.1f));
  EXPECT_EQ(octahedra.machine.state, Rising);
  EXPECT_TRUE(recordedLines.empty());
  octahedra.machine.Tick();
  octahedra.Draw(1.0f, Context(0.1f));
  EXPECT_EQ(recordedLines.size(), kLinesPerFrame);
  // Deep in the tunnel at the start of the flight in.
  EXPECT_NEAR(octahedra.Depth(), 0.9, 1e-3);
}

TEST_F(OctahedraTest, HoveringSquaresAreClosedAndCentredOnTheirPath) {
  TumblingOctahedra octahedra;
  octahedra.machine.state = On;
  octahedra.Draw(1.0f, Context(0.1f));
  ASSERT_EQ(recordedLines.size(), kLinesPerFrame);
  EXPECT_FLOAT_EQ(octahedra.Depth(), 0.4f);

  for (size_t square = 0; square < 9; ++square) {
    const testing::RecordedLine* edges = &recordedLines[square * kLinesPerSquare];
    for (size_t n = 0; n < kLinesPerSquare; ++n) {
      const testing::RecordedLine& next = edges[(n + 1) % kLinesPerSquare];
      EXPECT_EQ(edges[n].x1, next.x0) << "square " << square << " edge " << n;
      EXPECT_EQ(edges[n].y1, next.y0);
      EXPECT_EQ(edges[n].color1, next.color0);
    }
  }

  // With the path and the spin at 0 the first octahedron sits on the centre
  // line and its first square faces the camera at a single depth: opposite
  // corners mirror each other through the centre of the screen.
  const testing::RecordedLine* first = &recordedLines[0];
  for (size_t n = 0; n < 6; ++n) {
    EXPECT_NEAR(first[n].x0, -first[n + 6].x0, 1e-4) << n;
    EXPECT_NEAR(first[n].y0, -first[n + 6].y0, 1e-4) << n;
  }
  // Its corner at angle 0 takes the colour of row 0 in the column of its
  // depth, frac(0.1 + 0.4 + 2) x 60 = 30, undimmed.
  EXPECT_EQ(first[0].color0, CellColor(0, 0, 30));
}

TEST_F(OctahedraTest, AtTheEndOfAFlightOutTheTurnedSquaresGoBlackOffTheMesh) {
  TumblingOctahedra octahedra;
  octahedra.machine.state = Falling;
  octahedra.machine.progress = 1.0f;  // centres at the near end, along 0
  octahedra.Draw(0.0f, Context(0.1f));
  ASSERT_EQ(recordedLines.size(), kLinesPerFrame);
  EXPECT_EQ(octahedra.Depth(), 0.0f);

  // Points 4..8 lie on the near side (their A is negative) in the two turned
  // squares, 0..2 and 10..11 on the far side; the facing square has every
  // point at the centre's depth and keeps its colours.
  for (size_t k = 0; k < 3; ++k) {
    for (size_t square = 0; square < 3; ++square) {
      const testing::RecordedLine* edges = &recordedLines[(3 * k + square) * kLinesPerSquare];
      for (size_t n : {0, 1, 2, 10, 11}) EXPECT_NE(edges[n].color0, 0u) << k << square << n;
      for (size_t n : {4, 5, 6, 7, 8}) {
        if (square == 0) {
          EXPECT_NE(edges[n].color0, 0u) << k << square << n;
        } else {
          EXPECT_EQ(edges[n].color0, 0u) << k << square << n;
        }
      }
    }
  }
}

}  // namespace
}  // namespace orvalune
