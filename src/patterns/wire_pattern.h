// A wire pattern as data: which segments and sprites it draws from which
// vertices, in which colour layers.  The eighteen patterns are tables of
// these rules (ring_patterns.cpp, spiral_patterns.cpp, sprite_patterns.cpp),
// walked once when the program is built (pattern_walk.h) into the flat list
// of calls that WirePattern::Draw reads; WirePattern::Interpret walks the
// rules themselves and is the reference the lists are tested against.
//
// Vocabulary of the tables:
//   - a rule draws one thing (a segment kind or a vertex sprite) from every
//     start vertex of its VertexSet, with a LayerRule for the colours;
//   - consecutive rules with the same pass number form one pass, walked
//     columns outer and rows inner (or rows outer where a rule says so); at
//     each vertex the pass's rules run in table order;
//   - spiral patterns instead walk diagonals j and columns i, drawing each
//     SpiralStrand from its vertex on spiral j.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "patterns/pattern_frame.h"
#include "raster/mesh_layout.h"
#include "raster/raster_tables.h"

namespace orvalune {

// A set of mesh vertices, kept twice so a pass can walk it in either loop
// order and jump straight to the vertices it draws from: bit r of
// rowsOfColumn[c] and bit c of columnsOfRow[r] stand for vertex (r, c).
struct VertexSet {
  uint64_t rowsOfColumn[MeshSlices] = {};
  uint64_t columnsOfRow[MeshRings] = {};

  constexpr void Add(int row, int column) {
    rowsOfColumn[column] |= uint64_t{1} << row;
    columnsOfRow[row] |= uint64_t{1} << column;
  }
};

constexpr VertexSet operator&(const VertexSet& a, const VertexSet& b) {
  VertexSet both;
  for (int c = 0; c < MeshSlices; ++c) both.rowsOfColumn[c] = a.rowsOfColumn[c] & b.rowsOfColumn[c];
  for (int r = 0; r < MeshRings; ++r) both.columnsOfRow[r] = a.columnsOfRow[r] & b.columnsOfRow[r];
  return both;
}

constexpr VertexSet operator|(const VertexSet& a, const VertexSet& b) {
  VertexSet either;
  for (int c = 0; c < MeshSlices; ++c)
    either.rowsOfColumn[c] = a.rowsOfColumn[c] | b.rowsOfColumn[c];
  for (int r = 0; r < MeshRings; ++r)
    either.columnsOfRow[r] = a.columnsOfRow[r] | b.columnsOfRow[r];
  return either;
}

// The vertices for which test(row, column) holds.
template <typename Test>
constexpr VertexSet VerticesWhere(Test test) {
  VertexSet set;
  for (int r = 0; r < MeshRings; ++r) {
    for (int c = 0; c < MeshSlices; ++c) {
      if (test(r, c)) set.Add(r, c);
    }
  }
  return set;
}

constexpr bool IsOneOf(int value, std::initializer_list<int> values) {
  for (int v : values) {
    if (v == value) return true;
  }
  return false;
}

inline constexpr VertexSet EveryVertex = VerticesWhere([](int, int) { return true; });

// Rows with r mod modulus in remainders, every column.
constexpr VertexSet Rows(int modulus, std::initializer_list<int> remainders) {
  return VerticesWhere([&](int r, int) { return IsOneOf(r % modulus, remainders); });
}

// Columns with c mod modulus in remainders, every row.
constexpr VertexSet Columns(int modulus, std::initializer_list<int> remainders) {
  return VerticesWhere([&](int, int c) { return IsOneOf(c % modulus, remainders); });
}

// (a, b): the vertices with r mod rowModulus = a and c mod columnModulus = b.
struct Cell {
  int row;
  int column;
};
constexpr VertexSet Cells(int rowModulus, int columnModulus, std::initializer_list<Cell> cells) {
  return VerticesWhere([&](int r, int c) {
    for (Cell cell : cells) {
      if (r % rowModulus == cell.row && c % columnModulus == cell.column) return true;
    }
    return false;
  });
}

// What a rule draws from its start vertex (r, c): the segment to
// (r + rows, c + columns), indices wrapping around the mesh, or, when
// spriteFactor is set, a vertex sprite.
struct Draws {
  int8_t rows = 0;
  int8_t columns = 0;
  float spriteFactor = 0.0f;
  SpriteHandle sprite = nullptr;
};

inline constexpr Draws RingSegment{1, 0};
inline constexpr Draws LengthwiseSegment{0, 1};
inline constexpr Draws DiagonalSegment{1, 1};
inline constexpr Draws CounterDiagonal{-1, 1};
inline constexpr Draws ChordSegment{6, 0};

constexpr Draws VertexSprite(float factor, SpriteHandle sprite) { return {0, 0, factor, sprite}; }

// The layer at one end of a segment as a function of that end's vertex.
using VertexLayer = int32_t (*)(int32_t row, int32_t column);

// The function of the rules whose ends take no layer of their own vertex
// but the start and end layers.  (A sentinel function, not a null pointer:
// the step lists are made at compile time, where the sanitizer builds
// cannot compare a function's address.)
constexpr int32_t NoVertexLayer(int32_t, int32_t) { return -1; }

// Start layer / end layer, or one function that each end applies to its own
// vertex.  Sprites use the start layer.
struct LayerRule {
  int8_t start = 0;
  int8_t end = 0;
  VertexLayer eachEnd = NoVertexLayer;
};

constexpr LayerRule Layers(int start, int end) {
  return {static_cast<int8_t>(start), static_cast<int8_t>(end)};
}
constexpr LayerRule Layers(int layer) { return Layers(layer, layer); }
constexpr LayerRule EachEnd(VertexLayer layer) { return {0, 0, layer}; }

enum class LoopOrder : uint8_t { ColumnsOuter, RowsOuter };
inline constexpr LoopOrder RowsOuter = LoopOrder::RowsOuter;

struct PatternRule {
  int8_t pass;
  Draws draws;
  VertexSet from;
  LayerRule layers;
  LoopOrder order = LoopOrder::ColumnsOuter;  // taken from a pass's first rule
};

// One segment per spiral vertex.  Spiral j's vertex in column i is
// (j + i, i) for a rising strand and (j - i, i) for a falling one.  The
// segment is firstRun while (i div runLength) is even and secondRun while it
// is odd.  Both ends take layerCycle[(j div spacing) mod cycleLength], unless
// eachEnd gives each end its own.
struct SpiralStrand {
  int8_t rowDirection;
  Draws firstRun;
  Draws secondRun;
  int8_t runLength;
  int8_t layerCycle[4];
  int8_t cycleLength;
  VertexLayer eachEnd = NoVertexLayer;
};

inline constexpr int8_t RowsRising = 1;
inline constexpr int8_t RowsFalling = -1;

// One call of a pattern: a segment from (rowA, columnA) to (rowB, columnB)
// with a layer at each end, or, where spriteRule is set, a sprite on
// (rowA, columnA) in layerA as rule spriteRule - 1 of the table draws it.
// Packed in 32 bits (rows and columns 6 each, layers 2, the rule 4): the
// eighteen patterns make some 47,000 calls between them.
class PatternStep {
 public:
  constexpr PatternStep() = default;
  constexpr PatternStep(int32_t rowA, int32_t columnA, int32_t layerA, int32_t rowB,
                        int32_t columnB, int32_t layerB, int32_t spriteRule)
      : bits_(Field(rowA, 0, 6) | Field(columnA, 6, 6) | Field(layerA, 12, 2) | Field(rowB, 14, 6) |
              Field(columnB, 20, 6) | Field(layerB, 26, 2) | Field(spriteRule, 28, 4)) {}

  constexpr int32_t rowA() const { return Get(0, 6); }
  constexpr int32_t columnA() const { return Get(6, 6); }
  constexpr int32_t layerA() const { return Get(12, 2); }
  constexpr int32_t rowB() const { return Get(14, 6); }
  constexpr int32_t columnB() const { return Get(20, 6); }
  constexpr int32_t layerB() const { return Get(26, 2); }
  constexpr int32_t spriteRule() const { return Get(28, 4); }

 private:
  // A value that does not fit stops the build, where the steps are made.
  static constexpr uint32_t Field(int32_t value, int shift, int width) {
    if (value < 0 || value >= (1 << width)) __builtin_unreachable();
    return static_cast<uint32_t>(value) << shift;
  }
  constexpr int32_t Get(int shift, int width) const {
    return static_cast<int32_t>((bits_ >> shift) & ((1u << width) - 1u));
  }

  uint32_t bits_ = 0;
};

struct WirePattern {
  const char* name;
  std::span<const PatternRule> rules;
  // Spirals j = 0, spacing, 2 x spacing, .. below 60, each drawn by every strand.
  int8_t spiralSpacing = 0;
  std::span<const SpiralStrand> strands = {};
  // The rules and spirals written out when the program is built
  // (pattern_walk.h): a frame reads the list instead of walking the rules.
  std::span<const PatternStep> steps = {};

  void Draw(const PatternInputs& inputs) const;
  // The same calls from the rules and spirals themselves: the reference
  // that the step list is held to.
  void Interpret(const PatternInputs& inputs) const;
};

}  // namespace orvalune
