// The common frame of the patterns: level scaling of the vertex colours,
// the seam of a phase, and the sizes of vertex sprites.
#include <gtest/gtest.h>

#include "draw_recorder.h"
#include "patterns/pattern_frame.h"
#include "patterns/wire_patterns.h"

namespace orvalune {
namespace {

using testing::MeshFixture;
using testing::RecordingPrimitives;

TEST(PatternFrame, SegmentColorsAreScaledByTheLevel) {
  MeshFixture mesh;
  mesh.colors.At(1, 4, 7) = 0x00FF8001u;
  mesh.colors.At(2, 5, 7) = 0x00FFFFFFu;
  RecordingPrimitives recorder;
  for (int32_t level : {255, 128, 0}) {
    DrawPatternSegment(mesh.Inputs(0.5f, level), 4, 7, 1, 5, 7, 2);
  }
  const auto lines = recorder.Take().lines;
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].color0, 0x00FE7F00u);  // every non-zero byte drops by one
  EXPECT_EQ(lines[0].color1, 0x00FEFEFEu);
  EXPECT_EQ(lines[1].color0, 0x007F4000u);
  EXPECT_EQ(lines[2].color0, 0u);  // still issued, adding nothing
  EXPECT_EQ(lines[2].color1, 0u);
  EXPECT_EQ(lines[0].x0, 7.0f);
  EXPECT_EQ(lines[0].y0, 4.0f);
  EXPECT_EQ(lines[0].y1, 5.0f);
}

TEST(PatternFrame, SeamColumnOfThePhase) {
  const ProjectedVertex grid[MeshVertices] = {};
  const MeshColorGrid colors;
  const struct {
    float phase;
    int32_t seam;
  } cases[] = {{0.0f, 0}, {0.5f, 30}, {0.0166f, 0}, {0.0167f, 1}, {0.99999994f, 59}};
  for (const auto& c : cases) {
    EXPECT_EQ(PatternInputs(grid, colors, 255, c.phase).seamColumn, c.seam) << c.phase;
  }
}

TEST(PatternFrame, SegmentsLeavingTheSeamAreSkippedRingsAreNot) {
  MeshFixture mesh;
  RecordingPrimitives recorder;
  const PatternInputs inputs = mesh.Inputs(0.5f);  // seam 30
  DrawPatternSegment(inputs, 3, 30, 0, 3, 31, 0);  // lengthwise out of the seam
  DrawPatternSegment(inputs, 3, 30, 0, 4, 31, 0);  // diagonal out of the seam
  DrawPatternSegment(inputs, 3, 30, 0, 4, 30, 0);  // ring segment in the seam
  DrawPatternSegment(inputs, 3, 29, 0, 3, 30, 0);  // lengthwise into the seam
  EXPECT_EQ(recorder.Take().lines.size(), 2u);
}

// Vertex (0, c) at depth 0 projects one unit to 16.5 / 10.5 = 1.5714.
TEST(PatternFrame, SpriteSizesFollowDepth) {
  MeshFixture mesh;
  RecordingPrimitives recorder;
  GlowCells.Draw(mesh.Inputs(0.0f));
  const auto cells = recorder.Take().sprites;
  ASSERT_FALSE(cells.empty());
  EXPECT_NEAR(cells[0].size, 2.514f, 0.0005f);
  EXPECT_EQ(cells[0].sprite, GlowSprite);
  EXPECT_EQ(cells[0].color >> 16, 2u);  // layer 2
  EXPECT_EQ(cells[0].cx, 1.0f);
  EXPECT_EQ(cells[0].cy, 1.0f);

  GlowCheckerboard.Draw(mesh.Inputs(0.0f));
  const auto checks = recorder.Take().sprites;
  ASSERT_FALSE(checks.empty());
  EXPECT_NEAR(checks[0].size, 1.179f, 0.0005f);
  EXPECT_EQ(checks[0].color >> 16, 0u);
  ASSERT_GE(checks.size(), 31u);  // column 0: rows 0, 2, .., 58; column 1: row 1 first
  EXPECT_EQ(checks[29].cy, 58.0f);
  EXPECT_EQ(checks[30].cx, 1.0f);
  EXPECT_EQ(checks[30].cy, 1.0f);

  // Glow in layer 2, then disc in layer 0 at each vertex.
  BeaconGrid.Draw(mesh.Inputs(0.0f));
  const auto beacons = recorder.Take().sprites;
  ASSERT_GE(beacons.size(), 4u);
  EXPECT_NEAR(beacons[0].size, 3.457f, 0.0005f);
  EXPECT_EQ(beacons[0].sprite, GlowSprite);
  EXPECT_EQ(beacons[0].color >> 16, 2u);
  EXPECT_NEAR(beacons[1].size, 1.1f, 0.0005f);
  EXPECT_EQ(beacons[1].sprite, DiscSprite);
  EXPECT_EQ(beacons[1].color >> 16, 0u);
  EXPECT_EQ(beacons[2].cy, 3.0f);

  // Behind the projection centre the divisor is held at 0.001.
  mesh.grid[MeshIndex(0, 0)].depth = -10.6f;
  BeaconGrid.Draw(mesh.Inputs(0.0f));
  EXPECT_NEAR(recorder.Take().sprites[0].size, 2.2f * 16500.0f, 1.0f);
}

TEST(PatternFrame, SpritesAtLevelZeroAreIssuedBlack) {
  MeshFixture mesh;
  RecordingPrimitives recorder;
  BeaconGrid.Draw(mesh.Inputs(0.2f, 0));
  const auto sprites = recorder.Take().sprites;
  ASSERT_EQ(sprites.size(), 600u);
  for (const auto& sprite : sprites) EXPECT_EQ(sprite.color, 0u);
}

}  // namespace
}  // namespace orvalune
