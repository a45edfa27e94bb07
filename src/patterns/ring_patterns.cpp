// The eight patterns drawn from ring and lengthwise segments (and the chords
// of ChordRings).  Rows are rings around the tunnel, columns slices along it.
#include "patterns/pattern_walk.h"
#include "patterns/wire_patterns.h"

namespace orvalune {

namespace {

// Links from every column but the last: rows q, q + 4, .. with
// q = 2 x ((c div 2) mod 4), so the links step round the ring in pairs of
// columns and every second ring is joined to the next one.
constexpr VertexSet StaggeredLinks() {
  VertexSet links;
  for (int c = 0; c <= 58; ++c) {
    const int q = 2 * ((c / 2) % 4);
    for (int r = q; r < MeshRings; r += 4) links.Add(r, c);
  }
  return links;
}

constexpr PatternRule LinkedRingsRules[] = {
    {1, RingSegment, Columns(2, {0}) & Rows(4, {0, 1}), Layers(0, 0), RowsOuter},
    {1, RingSegment, Columns(2, {0}) & Rows(4, {2, 3}), Layers(1, 1), RowsOuter},
    {2, LengthwiseSegment, StaggeredLinks(), Layers(2, 2)},
};

constexpr PatternRule PaneGridRules[] = {
    {1, RingSegment, Columns(4, {3}), Layers(1, 1)},
    {1, RingSegment, Columns(4, {0, 2}) & Rows(4, {0, 1}), Layers(2, 2)},
    {2, LengthwiseSegment, Rows(4, {3}), Layers(0, 0)},
    {2, LengthwiseSegment, Rows(4, {0, 2}) & Columns(4, {0, 1}), Layers(2, 2)},
};

constexpr PatternRule TripleBandsRules[] = {
    {1, RingSegment, Columns(6, {0, 2}), Layers(0, 0)},
    {1, RingSegment, Columns(6, {1}), Layers(2, 2)},
    {2, LengthwiseSegment, Rows(6, {0, 2}), Layers(1, 1)},
    {2, LengthwiseSegment, Rows(6, {1}), Layers(2, 2)},
};

constexpr PatternRule BrickWallRules[] = {
    {1, RingSegment, Columns(2, {0}) & Rows(2, {0}), Layers(0, 0)},
    {2, LengthwiseSegment,
     (Columns(4, {0, 3}) & Rows(2, {1})) | (Columns(4, {1, 2}) & Rows(2, {0})), Layers(1, 1)},
};

constexpr PatternRule ChordRingsRules[] = {
    {1, ChordSegment, Columns(6, {0}) & Rows(6, {0}), Layers(1, 1)},
    {1, ChordSegment, Columns(6, {0}) & Rows(6, {3}), Layers(0, 0)},
    {2, LengthwiseSegment, Rows(3, {0}), Layers(2, 2)},
};

// f(r, q): odd rows mark every fourth column in layer 2 on layer 0; even
// rows alternate layers 1 and 2 column by column.
constexpr int32_t LengthwiseMotif(int32_t r, int32_t q) {
  if (r % 2 == 1) return q % 4 == 0 ? 2 : 0;
  return q % 2 == 1 ? 2 : 1;
}

constexpr PatternRule LengthwiseLinesRules[] = {
    {1, LengthwiseSegment, EveryVertex, EachEnd(LengthwiseMotif)},
};

// g(q, c): layer-2 marks repeating every six columns, on layer 1 in even
// columns and layer 0 in odd ones.
constexpr int32_t DenseRingMarks(int32_t q, int32_t c) {
  if ((IsOneOf(c % 6, {0, 2}) && q % 6 == 1) || (c % 6 == 1 && IsOneOf(q % 6, {0, 1, 2}))) {
    return 2;
  }
  return c % 2 == 0 ? 1 : 0;
}

constexpr PatternRule DenseRingsRules[] = {
    {1, RingSegment, EveryVertex, EachEnd(DenseRingMarks)},
};

constexpr PatternRule MeanderRules[] = {
    {1, RingSegment, Columns(4, {0}) & Rows(4, {2}), Layers(0, 0)},
    {1, RingSegment, Columns(4, {1}) & Rows(4, {0}), Layers(0, 0)},
    {1, RingSegment, Columns(4, {1}) & Rows(4, {1}), Layers(0, 2)},
    {1, RingSegment, Columns(4, {2}) & Rows(4, {3}), Layers(0, 0)},
    {1, RingSegment, Columns(4, {2}) & Rows(4, {2}), Layers(2, 0)},
    {1, RingSegment, Columns(4, {3}) & Rows(4, {1, 2}), Layers(0, 0)},
    {2, LengthwiseSegment, Columns(4, {1}) & Rows(4, {0, 3}), Layers(0, 0)},
    {2, LengthwiseSegment, Columns(4, {3}) & Rows(4, {2}), Layers(0, 0)},
    {2, LengthwiseSegment, Columns(4, {0, 2}) & Rows(4, {3}), Layers(0, 0)},
    {2, LengthwiseSegment, Columns(4, {0, 2}) & Rows(4, {1}), Layers(2, 0)},
};

}  // namespace

constinit const WirePattern LinkedRings{
    "LinkedRings", LinkedRingsRules, 0, {}, RuleStepsOf<LinkedRingsRules>};
constinit const WirePattern PaneGrid{"PaneGrid", PaneGridRules, 0, {}, RuleStepsOf<PaneGridRules>};
constinit const WirePattern TripleBands{
    "TripleBands", TripleBandsRules, 0, {}, RuleStepsOf<TripleBandsRules>};
constinit const WirePattern BrickWall{
    "BrickWall", BrickWallRules, 0, {}, RuleStepsOf<BrickWallRules>};
constinit const WirePattern ChordRings{
    "ChordRings", ChordRingsRules, 0, {}, RuleStepsOf<ChordRingsRules>};
constinit const WirePattern LengthwiseLines{
    "LengthwiseLines", LengthwiseLinesRules, 0, {}, RuleStepsOf<LengthwiseLinesRules>};
constinit const WirePattern DenseRings{
    "DenseRings", DenseRingsRules, 0, {}, RuleStepsOf<DenseRingsRules>};
constinit const WirePattern Meander{"Meander", MeanderRules, 0, {}, RuleStepsOf<MeanderRules>};

}  // namespace orvalune
