// Wall blocks: boxes on 2 x 2 mesh patches, heights from the band peaks,
// outlines traced along the wall in grey.
#include <gtest/gtest.h>

#include <vector>

#include "overlays/line_overlay_scene.h"
#include "overlays/wall_blocks.h"
#include "raster/color.h"
#include "raster/mesh_layout.h"
#include "raster/raster_tables.h"

namespace orvalune {
namespace {

constexpr uint32_t kOutlineCell = 0x00103070u;  // every layer-0 cell
constexpr uint32_t kOutlineGrey = 0x006F6F6Fu;  // its brightest grey, scaled by 255

// Layer-1 cells name themselves: red = row, green = column.
uint32_t CornerCell(int row, int column) {
  return static_cast<uint32_t>(row) << 16 | static_cast<uint32_t>(column) << 8 | 0x80u;
}

class WallBlocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildRasterTables();
    for (int r = 0; r < MeshRings; ++r) {
      for (int c = 0; c < MeshSlices; ++c) {
        scene.colors->At(0, r, c) = kOutlineCell;
        scene.colors->At(1, r, c) = CornerCell(r, c);
      }
    }
  }

  void ShowFullyOn() {
    blocks.machine.state = On;
    blocks.machine.fade = 1.0f;
  }

  LineOverlayScene scene;
  WallBlocks blocks;
  LineRecorder recorder;
};

bool Near(ScreenPoint p, float x, float y) { return Distance(p, {x, y}) < 1e-3; }

const RecordedLine* FindLine(const std::vector<RecordedLine>& lines, ScreenPoint from,
                             ScreenPoint to) {
  for (const RecordedLine& line : lines) {
    if (Near(from, line.x0, line.y0) && Near(to, line.x1, line.y1)) return &line;
  }
  return nullptr;
}

// The box on rows 16..18 and columns 12..14 (band group 0, driven by
// peak[0]) rises straight inward from each base corner; the corners off the
// footprint's diagonal take each other's colour cells.
TEST_F(WallBlocksTest, BoxesRiseInwardByTheHeightOfTheirBandPeak) {
  struct Case {
    float peak0;
    double height;
  };
  const Case cases[] = {{0.0f, 0.8}, {0.5f, 2.0}, {1.0f, 4.0}};
  const float tp = 0.1f;
  const int row = 16;
  struct Corner {
    int row, column;            // where it stands
    int colorRow, colorColumn;  // which layer-1 cell colours it
  };
  const Corner corners[] = {{16, 12, 16, 12}, {18, 12, 16, 14}, {16, 14, 18, 12}, {18, 14, 18, 14}};
  // The box leans along the wall's normal halfway between its side rows.
  const double midAngle = (row + 1) / 60.0;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.peak0);
    recorder.Clear();
    scene.analyzer->peak[0] = c.peak0;
    ShowFullyOn();
    blocks.Draw(1.0f, scene.Context(tp));

    for (const Corner& corner : corners) {
      const double angle = corner.row / 60.0;
      const double z = LineOverlayScene::DepthOf(Frac(corner.column / 60.0 + 1.0 - tp));
      const double r = LineOverlayScene::WallRadius;
      const ScreenPoint base = Screen(r * MathCos(angle * Turn), r * MathSin(angle * Turn), z);
      const ScreenPoint top =
          Screen(r * MathCos(angle * Turn) - c.height * MathCos(midAngle * Turn),
                 r * MathSin(angle * Turn) - c.height * MathSin(midAngle * Turn), z);
      const RecordedLine* edge = FindLine(recorder.lines(), base, top);
      ASSERT_NE(edge, nullptr) << "rising edge at row " << corner.row << ", column "
                               << corner.column;
      const uint32_t cell = CornerCell(corner.colorRow, corner.colorColumn);
      EXPECT_EQ(edge->color0, ScalePackedColor(BrightestGrey(cell), 255));
      EXPECT_EQ(edge->color1, ScalePackedColor(cell, 255));
    }
  }
}

// Each block in the order of its lines: the footprint's outline walked
// round through the side midpoints, the four rising edges from the corners'
// greys to their colours, then the top edges T0-T1, T0-T2, T1-T3, T2-T3.
// The first block stands on rows 0..2 of columns 0..2.
TEST_F(WallBlocksTest, DrawsEachBlocksLinesInTheirOrder) {
  const float tp = 0.1f;
  ShowFullyOn();
  blocks.Draw(1.0f, scene.Context(tp));
  ASSERT_EQ(recorder.lines().size(), 400u);
  const std::vector<RecordedLine>& lines = recorder.lines();

  const auto wall = [&](int row, int column) {
    const double along = Frac(column * static_cast<double>(MeshStep) + 1.0 - tp);
    return LineOverlayScene::Wall(1.0, row * static_cast<double>(MeshStep), along);
  };
  const int walk[9][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}};
  for (int n = 0; n < 8; ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(Near(wall(walk[n][0], walk[n][1]), lines[n].x0, lines[n].y0));
    EXPECT_TRUE(Near(wall(walk[n + 1][0], walk[n + 1][1]), lines[n].x1, lines[n].y1));
    EXPECT_EQ(lines[n].color0, kOutlineGrey);
  }
  // Corners V0..V3 at (0, 0), (2, 0), (0, 2), (2, 2), coloured from the
  // cells (0, 0), (0, 2), (2, 0), (2, 2).
  const uint32_t corner[4] = {CornerCell(0, 0), CornerCell(0, 2), CornerCell(2, 0),
                              CornerCell(2, 2)};
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(8 + n);
    EXPECT_TRUE(Near(wall(n % 2 * 2, n / 2 * 2), lines[8 + n].x0, lines[8 + n].y0));
    EXPECT_EQ(lines[8 + n].color0, ScalePackedColor(BrightestGrey(corner[n]), 255));
    EXPECT_EQ(lines[8 + n].color1, ScalePackedColor(corner[n], 255));
  }
  const int top[4][2] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}};
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(12 + n);
    EXPECT_EQ(lines[12 + n].color0, ScalePackedColor(corner[top[n][0]], 255));
    EXPECT_EQ(lines[12 + n].color1, ScalePackedColor(corner[top[n][1]], 255));
    EXPECT_EQ(lines[12 + n].x0, lines[8 + top[n][0]].x1);  // from the top of the rising edge
    EXPECT_EQ(lines[12 + n].x1, lines[8 + top[n][1]].x1);
  }
}

// 25 boxes of 8 outline and 8 box lines.  At tp = 0.2 column 12 is the far
// end column: the outline edges touching it go missing while the boxes
// above it stay.  At tp = 0.22 the block column starting at 12 has come
// within 0.05 of the far end and is left out whole.
TEST_F(WallBlocksTest, OutlinesAvoidTheFarEndColumnAndBlockColumnsLeaveBeforeTheyWrap) {
  struct Case {
    float tp;
    int outlineLines;
    int boxLines;
  };
  const Case cases[] = {{0.1f, 200, 200}, {0.2f, 180, 200}, {0.22f, 160, 160}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tp);
    recorder.Clear();
    ShowFullyOn();
    blocks.Draw(1.0f, scene.Context(c.tp));
    int outline = 0;
    int box = 0;
    for (const RecordedLine& line : recorder.lines()) {
      const bool grey = line.color0 == kOutlineGrey && line.color1 == kOutlineGrey;
      ++(grey ? outline : box);
    }
    EXPECT_EQ(outline, c.outlineLines);
    EXPECT_EQ(box, c.boxLines);
  }
}

TEST_F(WallBlocksTest, StartsBlackInTheFrameOfItsTriggerAndDrawsNothingWhileIdle) {
  blocks.Draw(0.0f, scene.Context(0.1f));
  EXPECT_TRUE(recorder.lines().empty());

  blocks.Draw(1.0f, scene.Context(0.1f));
  EXPECT_EQ(blocks.machine.state, Rising);
  ASSERT_EQ(recorder.lines().size(), 400u);
  for (const RecordedLine& line : recorder.lines()) {
    EXPECT_EQ(line.color0, 0u);
    EXPECT_EQ(line.color1, 0u);
  }
}

// A wall segment between two mesh vertices in their greys scaled by k,
// except where it touches the far-end column trunc(60 tp).
TEST_F(WallBlocksTest, MeshEdgeJoinsTwoVerticesOnTheWallInGrey) {
  const float tp = 0.1f;
  scene.colors->At(0, 10, 20) = 0x00204060u;
  scene.colors->At(0, 11, 21) = 0x00C00010u;
  DrawMeshEdge(scene.Context(tp), 10, 20, 0, 11, 21, 0, 128);
  ASSERT_EQ(recorder.lines().size(), 1u);
  const RecordedLine& line = recorder.lines()[0];
  EXPECT_LT(Distance(LineOverlayScene::Wall(1.0, 10 / 60.0, Frac(20 / 60.0 + 1.0 - tp)),
                     {line.x0, line.y0}),
            1e-4);
  EXPECT_LT(Distance(LineOverlayScene::Wall(1.0, 11 / 60.0, Frac(21 / 60.0 + 1.0 - tp)),
                     {line.x1, line.y1}),
            1e-4);
  EXPECT_EQ(line.color0, 0x00303030u);
  EXPECT_EQ(line.color1, 0x00606060u);

  recorder.Clear();
  DrawMeshEdge(scene.Context(tp), 10, 5, 0, 11, 6, 0, 128);
  DrawMeshEdge(scene.Context(tp), 10, 6, 0, 11, 7, 0, 128);
  EXPECT_TRUE(recorder.lines().empty());
}

}  // namespace
}  // namespace orvalune
