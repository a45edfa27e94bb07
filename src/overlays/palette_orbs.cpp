// Orbs that wobble around and across the tunnel and drift along it, dimming
// toward the far end; each palette colour takes a third of them.
#include "overlays/palette_orbs.h"

#include "raster/color.h"
#include "raster/draw_primitives.h"
#include "raster/math_functions.h"
#include "raster/random_unit.h"
#include "tunnel/tunnel.h"
#include "tunnel/wall_ring.h"

namespace orvalune {

PaletteOrbs::PaletteOrbs() {
  for (int i = 0; i < OrbCount; ++i) {
    angleBase[i] = RandomUnit();
    radiusBase[i] = static_cast<float>(static_cast<double>(RandomUnit()) * 0.3f + 0.6f);
    alongOffset[i] = RandomUnit();
  }
}

void PaletteOrbs::Draw(float trigger, const OverlayContext& context) {
  const double tp = context.travelPhase;
  if (!machine.Update(trigger, context.travelPhase)) return;

  const double wobble = wobblePhase;
  const TunnelPathTerms& path = context.path;
  for (int i = 0; i < OrbCount; ++i) {
    const float place =
        static_cast<float>(Frac(static_cast<double>(driftPhase) + alongOffset[i] + 1.0 - tp));
    // Each orb wobbles at its own pair of rates, so no two move alike.
    const float angle = static_cast<float>(
        Frac(MathCos((i % 4 + 3) * wobble * 6.28f) * (i % 3 + 2) * 0.04f + angleBase[i] + 1.0));
    const float radiusFactor = static_cast<float>(
        Frac(MathSin((i % 5 + 2) * wobble * 6.28f) * 0.1f + radiusBase[i] + 1.0));
    const Vec3 p = ProjectPoint(WallRing(path, place).SurfacePoint(radiusFactor, angle));

    const uint32_t base = PackColor(
        PickPaletteColor(context.palette, static_cast<float>(i * static_cast<double>(0.05f))));
    const uint32_t color = ScalePackedColor(
        base, TruncToInt((1.0 - place) * static_cast<double>(machine.fade) * 255.0));

    if (p.z > 0.0f) {
      const double size = ProjectedScale(p.z) * static_cast<double>(sizeFactor);
      DrawSprite(p.x, p.y, static_cast<float>(size), color, GlowSprite);
      DrawSprite(p.x, p.y, static_cast<float>(size * 0.6f), BrightestGrey(color), StarSprite);
    }
  }
}

}  // namespace orvalune
