#include "overlays/ring_gate.h"

#include "overlays/wire_overlay.h"
#include "raster/color.h"
#include "tunnel/wall_ring.h"

namespace orvalune {

namespace {

constexpr int OuterSegments = 60;
constexpr int InnerSegments = 20;  // also the number of spokes and struts per side
constexpr float InnerStep = 0.05f;
constexpr float InnerRadius = 0.7f;

// The far side sits two column spacings beyond the near side, but takes its
// mesh colours from column 1.
constexpr float FarSideOffset = 1.0333333f;
constexpr int Sides = 2;
constexpr int SideColumn[Sides] = {0, 1};

// The angles i x step of a ring's points, i = 0..count, each also made
// ready for the wall points of both sides.  The last one closes the ring:
// count x step lies just above a whole turn, so it wraps to a tiny angle
// instead of 0.
void RingAngles(float step, int count, float* angles, WallAngle* around) {
  for (int i = 0; i <= count; ++i) {
    angles[i] = WrapUnit(i * static_cast<double>(step));
    around[i] = WallAngleOf(WallTurnOf(angles[i]));
  }
}

void ProjectRing(const WallRing& wall, float radius, const WallAngle* around, int count,
                 Vec3* points) {
  for (int i = 0; i <= count; ++i) points[i] = ProjectPoint(wall.SurfacePoint(radius, around[i]));
}

}  // namespace

void RingGate::Draw(float trigger, const OverlayContext& context) {
  if (machine.Update(trigger, context.travelPhase)) DrawGate(context);
}

void RingGate::DrawGate(const OverlayContext& context) const {
  const float tp = context.travelPhase;

  // 1 - frac(1 - tp) is tp, except that it is 1 at tp = 0.
  const ColorRGB pick =
      PickPaletteColor(context.palette, static_cast<float>(paletteIndex * 0.3333333333333333));
  const float closeness = static_cast<float>(1.0 - Frac(1.0 - tp));
  const uint32_t base = PackColor(ScaleColor(closeness, pick));
  const uint32_t inner = greyInner != 0 ? BrightestGrey(base) : base;

  // The near side at mesh column 0's along value.
  const WallRing side[Sides] = {
      {context.path, WrapUnit(1.0 - tp)},
      {context.path, WrapUnit(static_cast<double>(FarSideOffset) - tp)},
  };
  const auto meshColor = [&](int s, float angle) {
    const uint32_t c = context.colors.At(gridLayer, WrappedMeshCell(angle), SideColumn[s]);
    return greyOuter != 0 ? BrightestGrey(c) : c;
  };

  float outerAngle[OuterSegments + 1];
  float innerAngle[InnerSegments + 1];
  WallAngle outerAround[OuterSegments + 1];
  WallAngle innerAround[InnerSegments + 1];
  RingAngles(MeshStep, OuterSegments, outerAngle, outerAround);
  RingAngles(InnerStep, InnerSegments, innerAngle, innerAround);

  // Each segment of the near ring, then the same segment of the far one.
  Vec3 rim[Sides][OuterSegments + 1];
  for (int s = 0; s < Sides; ++s) ProjectRing(side[s], 1.0f, outerAround, OuterSegments, rim[s]);
  for (int i = 0; i < OuterSegments; ++i) {
    for (int s = 0; s < Sides; ++s) {
      DrawVisibleLine(rim[s][i], rim[s][i + 1], meshColor(s, outerAngle[i]),
                      meshColor(s, outerAngle[i + 1]));
    }
  }

  Vec3 hub[Sides][InnerSegments + 1];
  for (int s = 0; s < Sides; ++s) {
    ProjectRing(side[s], InnerRadius, innerAround, InnerSegments, hub[s]);
  }
  for (int i = 0; i < InnerSegments; ++i) {
    for (int s = 0; s < Sides; ++s) DrawVisibleLine(hub[s][i], hub[s][i + 1], inner, inner);
  }

  for (int i = 0; i < InnerSegments; ++i) {
    const float a = innerAngle[i];
    for (int s = 0; s < Sides; ++s) {
      DrawVisibleLine(hub[s][i], ProjectPoint(side[s].SurfacePoint(1.0f, innerAround[i])), inner,
                      meshColor(s, a));
    }
    // Once the far side has wrapped to the near end of the tunnel a strut
    // would cut across the whole tube.
    if (hub[1][i].z > hub[0][i].z) DrawVisibleLine(hub[0][i], hub[1][i], inner, inner);
  }
}

}  // namespace orvalune
