#include "overlays/halo_rings.h"

#include "overlays/wire_overlay.h"
#include "raster/color.h"
#include "raster/raster_tables.h"
#include "tunnel/wall_ring.h"

namespace orvalune {

namespace {

constexpr int HaloColumn = 30;
constexpr float BlendScale = 5.0f;

constexpr int FirstRingSegments = 120;
constexpr float FirstRingStep = 0.008333334f;  // 1/120
constexpr int FirstRingLayer = 0;

constexpr int RingPairs = 4;
constexpr int PairSegments = 60;
constexpr int PairLayer = 2;

// Ring pair k (1..4) sits at the weights spread x (1 - sk) and
// spread x (1 - sk) + sk, and is dimmed by trunc((1 - sk) x 255).  sk is
// rounded to a float before 1 - sk is formed, which gives the brightnesses
// 212, 169, 127 and 84 rather than 212, 170, 127 and 85.
struct RingPair {
  float step;          // sk
  double weight;       // 1 - sk
  int32_t brightness;  // ScaleTable index
};

RingPair PairOf(int k) {
  const float step = static_cast<float>(k * 0.16666666666666666);
  const double weight = 1.0 - static_cast<double>(step);
  return {step, weight, TruncToInt(weight * 255.0)};
}

}  // namespace

void HaloRings::Draw(float trigger, const OverlayContext& context) {
  spread = static_cast<float>(context.analyzer.level[1] * static_cast<double>(1.4f) -
                              static_cast<double>(0.1f));
  if (machine.Update(trigger, context.travelPhase)) DrawRings(context);
}

void HaloRings::DrawRings(const OverlayContext& context) const {
  // Mesh column 30's along value.
  const WallRing wall(context.path, WrapUnit(1.5 - context.travelPhase));
  const auto blend = [](const WallRing::Curves& curves, double weight) {
    return ProjectPoint(Mix(curves.wall, curves.circle, static_cast<float>(weight)));
  };

  float firstAngle[FirstRingSegments];
  WallRing::Curves firstCurves[FirstRingSegments];
  Vec3 first[FirstRingSegments];
  uint32_t firstColor[FirstRingSegments];
  for (int n = 0; n < FirstRingSegments; ++n) {
    const float a = static_cast<float>(n * static_cast<double>(FirstRingStep));
    firstAngle[n] = a;
    firstCurves[n] = wall.BlendCurves(circleRadius, a, BlendScale);
    first[n] = blend(firstCurves[n], spread);
    const uint32_t c = context.colors.At(FirstRingLayer, WrappedMeshCell(a), HaloColumn);
    firstColor[n] = greyFirst != 0 ? BrightestGrey(c) : c;
  }
  for (int n = 0; n < FirstRingSegments; ++n) {
    const int m = (n + 1) % FirstRingSegments;
    DrawVisibleLine(first[n], first[m], firstColor[n], firstColor[m]);
  }

  // The pairs' eight rings share their angles: the two curves are evaluated
  // once per angle and only blended per ring.  Each of those angles, n/60,
  // is also the first ring's angle 2n/120 as a float, whose curves are
  // already there.
  static_assert(2 * PairSegments == FirstRingSegments);
  WallRing::Curves curves[PairSegments];
  for (int n = 0; n < PairSegments; ++n) {
    const float a = static_cast<float>(n * static_cast<double>(MeshStep));
    curves[n] =
        a == firstAngle[2 * n] ? firstCurves[2 * n] : wall.BlendCurves(circleRadius, a, BlendScale);
  }
  for (int k = 1; k <= RingPairs; ++k) {
    const RingPair pair = PairOf(k);
    const double innerWeight = static_cast<double>(spread) * pair.weight;
    Vec3 inner[PairSegments];
    Vec3 outer[PairSegments];
    uint32_t color[PairSegments];
    for (int n = 0; n < PairSegments; ++n) {
      const float a = static_cast<float>(n * static_cast<double>(MeshStep));
      inner[n] = blend(curves[n], innerWeight);
      outer[n] = blend(curves[n], innerWeight + pair.step);
      const uint32_t c = ScalePackedColor(
          context.colors.At(PairLayer, WrappedMeshCell(a), HaloColumn), pair.brightness);
      color[n] = greyOthers != 0 ? BrightestGrey(c) : c;
    }
    for (int n = 0; n < PairSegments; ++n) {
      const int m = (n + 1) % PairSegments;
      DrawVisibleLine(inner[n], inner[m], color[n], color[m]);
      DrawVisibleLine(outer[n], outer[m], color[n], color[m]);
    }
  }
}

}  // namespace orvalune
