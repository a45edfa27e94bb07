// What each of the eighteen patterns issues: how many segments and sprites,
// which segments in which direction and layers, and what the seam removes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "draw_recorder.h"
#include "patterns/wire_patterns.h"

namespace orvalune {
namespace {

using testing::MeshFixture;
using testing::RecordingPrimitives;
using testing::Segment;

// A phase whose seam is the given column.
float PhaseOfSeam(int column) { return (static_cast<float>(column) + 0.5f) / 60.0f; }

bool LeavesColumn(const Segment& s, int column) {
  return s.columnA == column && s.columnB != column;
}

// The whole pattern as it stands before the seam rule: what it draws with
// the seam in column 30, plus the segments leaving column 30 that it draws
// with the seam in column 0.
std::vector<Segment> BeforeSeam(MeshFixture& mesh, const WirePattern& pattern) {
  std::vector<Segment> all = mesh.DrawnSegments(pattern, PhaseOfSeam(30));
  for (const Segment& s : mesh.DrawnSegments(pattern, PhaseOfSeam(0))) {
    if (LeavesColumn(s, 30)) all.push_back(s);
  }
  return all;
}

struct PatternCount {
  const WirePattern* pattern;
  size_t segments;
  size_t sprites;
};

const PatternCount StatedCounts[] = {
    {&LinkedRings, 2657, 0},    {&PaneGrid, 3600, 0},         {&TripleBands, 3600, 0},
    {&BrickWall, 2700, 0},      {&ChordRings, 1400, 0},       {&LengthwiseLines, 3600, 0},
    {&DenseRings, 3600, 0},     {&Meander, 3150, 0},          {&SpiralLines, 1800, 0},
    {&ChevronSpirals, 1800, 0}, {&CrossedSpirals, 1800, 0},   {&Herringbone, 1800, 0},
    {&DiamondLattice, 4000, 0}, {&DiamondWeave, 3200, 0},     {&CrossedBoxes, 4200, 0},
    {&GlowCells, 1800, 225},    {&GlowCheckerboard, 0, 1800}, {&BeaconGrid, 0, 600},
};

// Counts, and for every pattern: each segment is one of the five kinds in
// its forward direction, no segment is issued twice, and no drawn segment
// leaves the seam column.
TEST(WirePatterns, IssueTheStatedSegmentsAndSprites) {
  MeshFixture mesh;
  ASSERT_EQ(std::size(StatedCounts), static_cast<size_t>(WirePatternCount));
  for (const PatternCount& expected : StatedCounts) {
    SCOPED_TRACE(expected.pattern->name);
    for (int seam : {0, 30}) {
      for (const Segment& s : mesh.DrawnSegments(*expected.pattern, PhaseOfSeam(seam))) {
        ASSERT_FALSE(LeavesColumn(s, seam));
      }
    }
    const std::vector<Segment> all = BeforeSeam(mesh, *expected.pattern);
    EXPECT_EQ(all.size(), expected.segments);

    std::set<std::tuple<int, int, int, int>> distinct;
    for (const Segment& s : all) {
      const int dr = (s.rowB - s.rowA + 60) % 60;
      const int dc = (s.columnB - s.columnA + 60) % 60;
      const bool knownKind = (dr == 1 && dc == 0) || (dr == 0 && dc == 1) || (dr == 1 && dc == 1) ||
                             (dr == 59 && dc == 1) || (dr == 6 && dc == 0);
      EXPECT_TRUE(knownKind) << s.rowA << "," << s.columnA << " -> " << s.rowB << "," << s.columnB;
      EXPECT_TRUE(s.layerA >= 0 && s.layerA <= 2 && s.layerB >= 0 && s.layerB <= 2);
      distinct.insert({s.rowA, s.columnA, s.rowB, s.columnB});
    }
    EXPECT_EQ(distinct.size(), all.size()) << "a segment is issued twice";

    RecordingPrimitives recorder;
    expected.pattern->Draw(mesh.Inputs(0.3f));
    EXPECT_EQ(recorder.Take().sprites.size(), expected.sprites);
  }
}

struct TellingSegment {
  const WirePattern* pattern;
  Segment segment;  // start, start layer, end, end layer
  bool drawn;
};

// A few segments per pattern that only the right rule draws, with the
// right direction and layers, and a few neighbours that no rule draws.
// Segment{rowA, columnA, layerA, rowB, columnB, layerB}.
const TellingSegment TellingSegments[] = {
    {&LinkedRings, {0, 0, 0, 1, 0, 0}, true},
    {&LinkedRings, {1, 0, 0, 2, 0, 0}, true},  // layer from the start row at both ends
    {&LinkedRings, {2, 0, 1, 3, 0, 1}, true},
    {&LinkedRings, {0, 1, 0, 1, 1, 0}, false},
    {&LinkedRings, {0, 0, 2, 0, 1, 2}, true},
    {&LinkedRings, {2, 2, 2, 2, 3, 2}, true},
    {&LinkedRings, {4, 4, 2, 4, 5, 2}, true},
    {&LinkedRings, {0, 4, 2, 0, 5, 2}, false},  // links of columns 4, 5 start at row 4
    {&LinkedRings, {2, 6, 2, 2, 7, 2}, false},  // and of columns 6, 7 at row 6
    {&LinkedRings, {0, 59, 2, 0, 0, 2}, false},
    {&PaneGrid, {0, 3, 1, 1, 3, 1}, true},
    {&PaneGrid, {1, 0, 2, 2, 0, 2}, true},
    {&PaneGrid, {2, 0, 2, 3, 0, 2}, false},
    {&PaneGrid, {0, 1, 2, 1, 1, 2}, false},
    {&PaneGrid, {3, 0, 0, 3, 1, 0}, true},
    {&PaneGrid, {0, 1, 2, 0, 2, 2}, true},
    {&PaneGrid, {0, 2, 2, 0, 3, 2}, false},
    {&TripleBands, {5, 1, 2, 6, 1, 2}, true},
    {&TripleBands, {5, 2, 0, 6, 2, 0}, true},
    {&TripleBands, {5, 3, 0, 6, 3, 0}, false},
    {&TripleBands, {1, 7, 2, 1, 8, 2}, true},
    {&TripleBands, {8, 7, 1, 8, 8, 1}, true},
    {&TripleBands, {9, 7, 1, 9, 8, 1}, false},
    {&BrickWall, {0, 0, 0, 1, 0, 0}, true},
    {&BrickWall, {1, 0, 0, 2, 0, 0}, false},
    {&BrickWall, {1, 0, 1, 1, 1, 1}, true},
    {&BrickWall, {0, 1, 1, 0, 2, 1}, true},
    {&BrickWall, {0, 0, 1, 0, 1, 1}, false},
    {&BrickWall, {1, 3, 1, 1, 4, 1}, true},
    {&ChordRings, {0, 0, 1, 6, 0, 1}, true},
    {&ChordRings, {3, 0, 0, 9, 0, 0}, true},
    {&ChordRings, {57, 6, 0, 3, 6, 0}, true},
    {&ChordRings, {0, 1, 1, 6, 1, 1}, false},
    {&ChordRings, {0, 5, 2, 0, 6, 2}, true},
    {&ChordRings, {1, 5, 2, 1, 6, 2}, false},
    {&LengthwiseLines, {1, 0, 2, 1, 1, 0}, true},
    {&LengthwiseLines, {1, 3, 0, 1, 4, 2}, true},
    {&LengthwiseLines, {0, 0, 1, 0, 1, 2}, true},
    {&LengthwiseLines, {0, 59, 2, 0, 0, 1}, true},
    {&DenseRings, {0, 0, 1, 1, 0, 2}, true},
    {&DenseRings, {1, 0, 2, 2, 0, 1}, true},
    {&DenseRings, {2, 1, 2, 3, 1, 0}, true},
    {&DenseRings, {0, 3, 0, 1, 3, 0}, true},
    {&DenseRings, {59, 0, 1, 0, 0, 1}, true},
    {&Meander, {2, 0, 0, 3, 0, 0}, true},
    {&Meander, {1, 1, 0, 2, 1, 2}, true},
    {&Meander, {2, 2, 2, 3, 2, 0}, true},
    {&Meander, {2, 3, 0, 3, 3, 0}, true},
    {&Meander, {0, 0, 0, 1, 0, 0}, false},
    {&Meander, {1, 0, 2, 1, 1, 0}, true},
    {&Meander, {3, 1, 0, 3, 2, 0}, true},
    {&Meander, {0, 0, 0, 0, 1, 0}, false},
    {&SpiralLines, {0, 0, 2, 1, 1, 2}, true},
    {&SpiralLines, {2, 0, 0, 3, 1, 0}, true},
    {&SpiralLines, {4, 0, 2, 5, 1, 2}, true},
    {&SpiralLines, {6, 0, 1, 7, 1, 1}, true},
    {&SpiralLines, {1, 59, 0, 2, 0, 0}, true},  // spiral 2's last segment wraps to (2, 0)
    {&SpiralLines, {1, 0, 2, 2, 1, 2}, false},
    {&ChevronSpirals, {0, 0, 2, 59, 1, 0}, true},
    {&ChevronSpirals, {4, 4, 0, 5, 5, 0}, true},
    {&ChevronSpirals, {2, 0, 2, 1, 1, 2}, true},
    {&ChevronSpirals, {0, 0, 2, 1, 1, 2}, false},
    {&CrossedSpirals, {0, 0, 2, 1, 1, 2}, true},
    {&CrossedSpirals, {0, 0, 2, 59, 1, 2}, true},
    {&CrossedSpirals, {4, 0, 0, 5, 1, 0}, true},
    {&CrossedSpirals, {4, 0, 1, 3, 1, 1}, true},
    {&CrossedSpirals, {56, 4, 2, 55, 5, 2}, true},  // falling spiral 0 in column 4
    {&Herringbone, {1, 1, 0, 2, 2, 0}, true},
    {&Herringbone, {1, 0, 1, 0, 1, 1}, true},
    {&Herringbone, {0, 0, 0, 1, 1, 0}, false},
    {&Herringbone, {1, 0, 0, 2, 1, 0}, false},
    {&DiamondLattice, {2, 1, 1, 3, 1, 1}, true},
    {&DiamondLattice, {2, 0, 2, 3, 0, 2}, true},
    {&DiamondLattice, {1, 2, 1, 1, 3, 1}, true},
    {&DiamondLattice, {0, 2, 2, 0, 3, 2}, true},
    {&DiamondLattice, {1, 0, 0, 2, 1, 0}, true},
    {&DiamondLattice, {0, 1, 0, 1, 2, 0}, true},
    {&DiamondLattice, {1, 0, 0, 0, 1, 0}, true},
    {&DiamondLattice, {2, 1, 0, 1, 2, 0}, true},
    {&DiamondLattice, {2, 1, 0, 3, 2, 0}, false},
    {&DiamondWeave, {1, 0, 0, 2, 0, 2}, true},
    {&DiamondWeave, {4, 0, 2, 5, 0, 0}, true},
    {&DiamondWeave, {0, 1, 0, 0, 2, 2}, true},
    {&DiamondWeave, {0, 4, 2, 0, 5, 0}, true},
    {&DiamondWeave, {0, 2, 2, 1, 3, 2}, true},
    {&DiamondWeave, {0, 1, 0, 1, 2, 0}, true},
    {&DiamondWeave, {4, 0, 2, 3, 1, 2}, true},
    {&DiamondWeave, {5, 0, 0, 4, 1, 0}, true},
    {&DiamondWeave, {0, 0, 0, 1, 1, 0}, false},
    {&CrossedBoxes, {0, 0, 0, 1, 0, 0}, true},
    {&CrossedBoxes, {2, 2, 0, 3, 2, 0}, true},
    {&CrossedBoxes, {0, 2, 0, 0, 3, 0}, true},
    {&CrossedBoxes, {1, 1, 1, 1, 2, 2}, true},
    {&CrossedBoxes, {3, 0, 2, 3, 1, 1}, true},
    {&CrossedBoxes, {1, 0, 1, 1, 1, 1}, true},
    {&CrossedBoxes, {3, 0, 2, 4, 1, 2}, true},
    {&CrossedBoxes, {3, 0, 2, 2, 1, 2}, true},
    {&CrossedBoxes, {0, 4, 2, 59, 5, 2}, true},
    {&CrossedBoxes, {0, 1, 0, 1, 1, 0}, false},
    {&GlowCells, {0, 3, 0, 1, 3, 0}, true},
    {&GlowCells, {3, 0, 1, 3, 1, 1}, true},
    {&GlowCells, {0, 0, 0, 1, 0, 0}, false},
};

TEST(WirePatterns, DrawTheTellingSegmentsWithTheirDirectionsAndLayers) {
  MeshFixture mesh;
  const WirePattern* decoded = nullptr;
  std::vector<Segment> all;
  for (const TellingSegment& telling : TellingSegments) {
    if (telling.pattern != decoded) {
      decoded = telling.pattern;
      all = BeforeSeam(mesh, *decoded);
    }
    const Segment& s = telling.segment;
    const bool drawn = std::find(all.begin(), all.end(), s) != all.end();
    EXPECT_EQ(drawn, telling.drawn)
        << telling.pattern->name << " (" << s.rowA << ", " << s.columnA << ") " << s.layerA
        << " -> (" << s.rowB << ", " << s.columnB << ") " << s.layerB;
  }
}

// The two segments of a crossed spiral come in this order: the rising
// diagonal, then the falling one, vertex by vertex.
TEST(WirePatterns, CrossedSpiralsDrawsRisingThenFallingPerVertex) {
  MeshFixture mesh;
  const std::vector<Segment> drawn = mesh.DrawnSegments(CrossedSpirals, PhaseOfSeam(30));
  ASSERT_GE(drawn.size(), 4u);
  EXPECT_EQ(drawn[0], (Segment{0, 0, 2, 1, 1, 2}));
  EXPECT_EQ(drawn[1], (Segment{0, 0, 2, 59, 1, 2}));
  EXPECT_EQ(drawn[2], (Segment{1, 1, 2, 2, 2, 2}));
  EXPECT_EQ(drawn[3], (Segment{59, 1, 2, 58, 2, 2}));
}

// LinkedRings walks its rings row by row, everything else column by column.
TEST(WirePatterns, LoopOrderOfPasses) {
  MeshFixture mesh;
  const std::vector<Segment> linked = mesh.DrawnSegments(LinkedRings, PhaseOfSeam(30));
  ASSERT_GE(linked.size(), 2u);
  EXPECT_EQ(linked[0], (Segment{0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(linked[1], (Segment{0, 2, 0, 1, 2, 0}));
  const std::vector<Segment> panes = mesh.DrawnSegments(PaneGrid, PhaseOfSeam(30));
  ASSERT_GE(panes.size(), 2u);
  EXPECT_EQ(panes[0], (Segment{0, 0, 2, 1, 0, 2}));
  EXPECT_EQ(panes[1], (Segment{1, 0, 2, 2, 0, 2}));
}

struct SeamCase {
  const WirePattern* pattern;
  int seamColumn;
  size_t drawn;
};

const SeamCase SeamCases[] = {
    {&TripleBands, 30, 3570},     // thirty banded rows lose their link out of column 30
    {&LinkedRings, 59, 2657},     // no link leaves column 59
    {&DenseRings, 0, 3600},       // rings never leave their column
    {&DenseRings, 30, 3600},      //
    {&DenseRings, 59, 3600},      //
    {&SpiralLines, 30, 1770},     // one segment of each of the thirty spirals
    {&DiamondLattice, 30, 3960},  // twenty diagonals and twenty counter-diagonals
    {&DiamondLattice, 32, 3940},  // sixty lengthwise links
    {&GlowCells, 17, 1785},       // one link on each of its fifteen lengthwise lines
};

TEST(WirePatterns, SeamRemovesOnlySegmentsLeavingTheSeamColumn) {
  MeshFixture mesh;
  for (const SeamCase& seam : SeamCases) {
    SCOPED_TRACE(std::string(seam.pattern->name) + " seam " + std::to_string(seam.seamColumn));
    EXPECT_EQ(mesh.DrawnSegments(*seam.pattern, PhaseOfSeam(seam.seamColumn)).size(), seam.drawn);
  }
}

TEST(WirePatterns, PhaseZeroSkipsLinksOutOfColumnZeroButNotIntoIt) {
  MeshFixture mesh;
  const std::vector<Segment> drawn = mesh.DrawnSegments(TripleBands, 0.0f);
  const auto has = [&](Segment s) {
    return std::find(drawn.begin(), drawn.end(), s) != drawn.end();
  };
  EXPECT_FALSE(has({0, 0, 1, 0, 1, 1}));
  EXPECT_TRUE(has({0, 59, 1, 0, 0, 1}));
  EXPECT_TRUE(has({0, 0, 0, 1, 0, 0}));  // the ring segments of column 0 stay
  EXPECT_EQ(drawn.size(), 3570u);
}

TEST(WirePatterns, SpritePatternsIgnoreThePhase) {
  MeshFixture mesh;
  for (const WirePattern* pattern : {&GlowCheckerboard, &BeaconGrid, &GlowCells}) {
    SCOPED_TRACE(pattern->name);
    RecordingPrimitives recorder;
    pattern->Draw(mesh.Inputs(0.0f));
    const auto first = recorder.Take().sprites;
    pattern->Draw(mesh.Inputs(0.75f));
    const auto second = recorder.Take().sprites;
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
      EXPECT_EQ(first[i].cx, second[i].cx);
      EXPECT_EQ(first[i].cy, second[i].cy);
    }
  }
}

// Every call in one sequence, lines and sprites interleaved as made, each
// argument by its bits.
std::vector<std::vector<uint32_t>>& CallLog() {
  static std::vector<std::vector<uint32_t>> log;
  return log;
}

template <typename Draw>
std::vector<std::vector<uint32_t>> CallsOf(Draw draw) {
  const DrawPrimitives previous = SetDrawPrimitives(
      {[](float x0, float y0, float x1, float y1, uint32_t c0, uint32_t c1) {
         CallLog().push_back({std::bit_cast<uint32_t>(x0), std::bit_cast<uint32_t>(y0),
                              std::bit_cast<uint32_t>(x1), std::bit_cast<uint32_t>(y1), c0, c1});
       },
       [](float cx, float cy, float size, uint32_t color, SpriteHandle sprite) {
         CallLog().push_back({std::bit_cast<uint32_t>(cx), std::bit_cast<uint32_t>(cy),
                              std::bit_cast<uint32_t>(size), color,
                              sprite == GlowSprite   ? 1u
                              : sprite == DiscSprite ? 2u
                                                     : 3u});
       }});
  CallLog().clear();
  draw();
  SetDrawPrimitives(previous);
  return std::move(CallLog());
}

// The step lists written out when the program is built make exactly the
// interpreter's calls from the rules: the same calls in the same order, each
// argument to the bit, wherever the seam lies and at any level.
TEST(WirePatterns, StepListsMakeTheInterpretersCalls) {
  MeshFixture mesh;
  for (int i = 0; i < MeshVertices; ++i) mesh.grid[i].depth = static_cast<float>(i % 97) * 0.25f;
  for (const WirePattern* pattern : WirePatterns) {
    SCOPED_TRACE(pattern->name);
    for (const float phase : {0.0f, PhaseOfSeam(17), PhaseOfSeam(59)}) {
      for (const int32_t level : {255, 97}) {
        const auto fromSteps = CallsOf([&] { pattern->Draw(mesh.Inputs(phase, level)); });
        const auto fromRules = CallsOf([&] { pattern->Interpret(mesh.Inputs(phase, level)); });
        EXPECT_FALSE(fromSteps.empty());
        EXPECT_TRUE(fromSteps == fromRules) << "phase " << phase << ", level " << level;
      }
    }
  }
}

TEST(WirePatterns, NamesFindThePatterns) {
  for (const WirePattern* pattern : WirePatterns) {
    EXPECT_EQ(FindWirePattern(pattern->name), pattern);
  }
  EXPECT_EQ(FindWirePattern("NoSuchPattern"), nullptr);
}

}  // namespace
}  // namespace orvalune
