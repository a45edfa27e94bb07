// The two dots of a column are half a turn apart and turn once around the
// tunnel over the length of the mesh.  While the sweep rises only the
// columns that have wrapped to the far end since it began are drawn, so the
// helix flows in with the flight; while it falls only those not yet wrapped,
// so it flows out past the viewer.
#include "overlays/helix_dots.h"

#include "raster/color.h"
#include "raster/draw_primitives.h"
#include "raster/mesh_layout.h"
#include "tunnel/wall_ring.h"

namespace orvalune {

namespace {

struct ColumnRange {
  int32_t first;
  int32_t last;
};

ColumnRange SweptColumns(int32_t state, double tp) {
  const int32_t wrapped = TruncToInt(tp * 60.0);
  if (state == Rising) return {0, wrapped - 1};
  if (state == Falling) return {wrapped, MeshSlices - 1};
  return {0, MeshSlices - 1};
}

// Angles and coordinates just short of a whole turn count as 0.
float WrapNearOne(double x) {
  const float value = static_cast<float>(x);
  return value > 0.99f ? 0.0f : value;
}

}  // namespace

void HelixDots::Draw(float trigger, const OverlayContext& context) {
  const double tp = context.travelPhase;
  if (!machine.Update(trigger, context.travelPhase)) return;

  const ColumnRange columns = SweptColumns(machine.state, tp);
  const TunnelPathTerms& path = context.path;
  for (int32_t c = columns.first; c <= columns.last; ++c) {
    const float d = static_cast<float>(Frac(c * static_cast<double>(MeshStep) + 1.0 - tp));
    const float u = WrapNearOne(Frac(tp + d + 1.0));
    const float angles[2] = {WrapNearOne(Frac(1.375 - u)), WrapNearOne(Frac(1.875 - u))};

    sizeFactor = static_cast<float>((static_cast<double>(context.analyzer.peak[6]) + 0.3f) * 3.5f);
    // Both dots of the column lie on one ring.
    const WallRing ring(path, d);
    for (const float a : angles) {
      const Vec3 p = ProjectPoint(ring.SurfacePoint(0.8f, a));
      if (!(p.z > 0.0f)) continue;
      const uint32_t color = ScalePackedColor(
          context.colors.At(gridLayer, WrappedMeshCell(a), WrappedMeshCell(u)), dotBrightness);
      DrawSprite(p.x, p.y,
                 static_cast<float>(ProjectedScale(p.z) * static_cast<double>(sizeFactor)), color,
                 GlowSprite);
    }
  }
}

}  // namespace orvalune
