#include "overlays/zigzag_rails.h"

#include "overlays/wire_overlay.h"
#include "raster/color.h"
#include "raster/raster_tables.h"
#include "tunnel/wall_ring.h"

namespace orvalune {

namespace {

constexpr int Rails = 20;
constexpr float RailSpacing = 0.05f;
constexpr int RailPoints = 40;
constexpr float PointSpacing = 0.025f;
constexpr float RailRadius = 0.7f;
// The rails slide toward the viewer 1.5 times as fast as the mesh.
constexpr float SlideRate = 1.5f;

// Points whose pair number trunc(i/2) is a multiple of 5.
constexpr bool IsAccent(int i) { return (i / 2) % 5 == 0; }

}  // namespace

void ZigzagRails::Draw(float trigger, const OverlayContext& context) {
  if (machine.Update(trigger, context.travelPhase)) DrawRails(context);
}

void ZigzagRails::DrawRails(const OverlayContext& context) const {
  const float tp = context.travelPhase;
  const float rawWidth = static_cast<float>(
      (context.analyzer.peak[7] - static_cast<double>(0.34f)) * static_cast<double>(0.02f));
  const float width = rawWidth < 0.0f ? 0.0f : rawWidth;
  const int32_t brightness = TruncToInt(machine.fade * 256.0);

  // Point i of every rail lies at the same along value.
  const TunnelPathTerms& path = context.path;
  WallRing wall[RailPoints];
  int column[RailPoints];
  for (int i = 0; i < RailPoints; ++i) {
    const float along = WrapUnit(i * static_cast<double>(PointSpacing) +
                                 (1.0 - tp) * static_cast<double>(SlideRate));
    wall[i] = WallRing(path, along);
    column[i] = WrappedMeshCell(WrapUnit(static_cast<double>(tp) + along + 1.0));
  }

  for (int rail = 0; rail < Rails; ++rail) {
    const float angle = WrapUnit(rail * static_cast<double>(RailSpacing));
    // The colours come from the mesh row under the rail's base angle, not
    // under the zigzag.
    const int row = WrappedMeshCell(angle);
    // The rail swings to either side of its angle, the same two angles on
    // every ring.
    const WallAngle swing[2] = {
        WallAngleOf(WallTurnOf(static_cast<float>(static_cast<double>(angle) + width))),
        WallAngleOf(WallTurnOf(static_cast<float>(static_cast<double>(angle) + -width))),
    };
    Vec3 point[RailPoints];
    uint32_t color[RailPoints];
    for (int i = 0; i < RailPoints; ++i) {
      point[i] = ProjectPoint(wall[i].SurfacePoint(RailRadius, swing[i % 2]));

      const bool accent = IsAccent(i);
      const uint32_t c = context.colors.At(accent ? accentLayer : mainLayer, row, column[i]);
      const bool grey = (accent ? accentGrey : mainGrey) != 0;
      color[i] = ScalePackedColor(grey ? BrightestGrey(c) : c, brightness);
    }
    for (int i = 0; i < RailPoints; ++i) {
      const int m = (i + 1) % RailPoints;
      // Only segments running away from the viewer: this leaves out the one
      // that would close the rail across its far and near ends.
      if (point[i].z < point[m].z) DrawVisibleLine(point[i], point[m], color[i], color[m]);
    }
  }
}

}  // namespace orvalune
