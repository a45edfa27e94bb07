// Sparks spread evenly over one drift cycle: each starts at the wall at full
// brightness and moves inward to a fifth of the radius while fading to
// black, then starts again.  They keep full strength while the overlay fades
// in or out; only the drift shapes their light.
#include "overlays/spark_field.h"

#include "raster/color.h"
#include "raster/draw_primitives.h"
#include "raster/random_unit.h"
#include "tunnel/tunnel.h"
#include "tunnel/wall_ring.h"

namespace orvalune {

SparkField::SparkField() {
  for (int i = 0; i < SparkCount; ++i) {
    angle[i] = RandomUnit();
    along[i] = RandomUnit();
  }
}

void SparkField::Draw(float trigger, const OverlayContext& context) {
  const double tp = context.travelPhase;
  if (!machine.Update(trigger, context.travelPhase)) return;

  const TunnelPathTerms& path = context.path;
  for (int i = 0; i < SparkCount; ++i) {
    const float f = static_cast<float>(Frac(i * static_cast<double>(0.005f) + flowPhase));
    const float r = static_cast<float>(Frac(1.0 - 0.8f * static_cast<double>(f)));
    const float place = static_cast<float>(Frac(along[i] + 1.0 - tp));
    const Vec3 p = ProjectPoint(WallRing(path, place).SurfacePoint(r, angle[i]));

    // The row follows the spark's radius, the column its stored offset: the
    // colour stays with the spark as it drifts.
    const uint32_t cell = context.colors.At(2, ClampedMeshCell(r), WrappedMeshCell(along[i]));
    const uint32_t color = ScalePackedColor(cell, ClampInt(TruncToInt((1.0 - f) * 306.0), 0, 255));

    if (p.z > 0.0f) {
      DrawSprite(p.x, p.y,
                 static_cast<float>(ProjectedScale(p.z) * static_cast<double>(sizeFactor)), color,
                 GlowSprite);
    }
  }
}

}  // namespace orvalune
