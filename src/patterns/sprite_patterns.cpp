// The three patterns that put glowing sprites on mesh vertices, instead of
// or besides lines; the sprites shrink with depth and follow the perspective.
#include "patterns/pattern_walk.h"
#include "patterns/wire_patterns.h"

namespace orvalune {

namespace {

constexpr PatternRule GlowCellsRules[] = {
    {1, RingSegment, Columns(4, {3}), Layers(0, 0)},
    {2, LengthwiseSegment, Rows(4, {3}), Layers(1, 1)},
    {3, VertexSprite(1.6f, GlowSprite), Columns(4, {1}) & Rows(4, {1}), Layers(2)},
};

constexpr PatternRule GlowCheckerboardRules[] = {
    {1, VertexSprite(0.75f, GlowSprite),
     VerticesWhere([](int r, int c) { return (r + c) % 2 == 0; }), Layers(0)},
};

// A wide glow, then a small bright disc on top of it, at every vertex.
constexpr PatternRule BeaconGridRules[] = {
    {1, VertexSprite(2.2f, GlowSprite), Columns(4, {0}) & Rows(3, {0}), Layers(2)},
    {1, VertexSprite(0.7f, DiscSprite), Columns(4, {0}) & Rows(3, {0}), Layers(0)},
};

}  // namespace

constinit const WirePattern GlowCells{
    "GlowCells", GlowCellsRules, 0, {}, RuleStepsOf<GlowCellsRules>};
constinit const WirePattern GlowCheckerboard{
    "GlowCheckerboard", GlowCheckerboardRules, 0, {}, RuleStepsOf<GlowCheckerboardRules>};
constinit const WirePattern BeaconGrid{
    "BeaconGrid", BeaconGridRules, 0, {}, RuleStepsOf<BeaconGridRules>};

}  // namespace orvalune
