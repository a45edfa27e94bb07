// Comets at random places inside the tunnel, evenly spaced along it, their
// tails pointing down the path.  They dim toward the far end and with the
// fade; the head is the tail's colour made grey.
#include "overlays/comet_streaks.h"

#include "raster/draw_primitives.h"
#include "raster/random_unit.h"
#include "tunnel/tunnel.h"
#include "tunnel/wall_ring.h"

namespace orvalune {

CometStreaks::CometStreaks() {
  for (int k = 0; k < CometCount; ++k) {
    angle[k] = RandomUnit();
    radius[k] = static_cast<float>(static_cast<double>(RandomUnit()) * 0.75f + 0.25f);
    along[k] = static_cast<float>(k * 0.0078125);
  }
}

void CometStreaks::Draw(float trigger, const OverlayContext& context) {
  const double tp = context.travelPhase;
  if (!machine.Update(trigger, context.travelPhase)) return;

  const float tailLength = streakLength;
  const float doubleLength = static_cast<float>(2.0 * streakLength);
  const TunnelPathTerms& path = context.path;
  for (int k = 0; k < CometCount; ++k) {
    const float d = static_cast<float>(Frac(along[k] + 2.0 - tp));
    // The head and the two points of the tail down the path from it.
    const WallRing ring(path, d);
    const Vec3 wall = ring.SurfacePoint(radius[k], angle[k]);
    const Vec3 forward = ring.Forward();
    const Vec3 head = ProjectPoint(wall);
    const Vec3 mid = ProjectPoint(PointAhead(wall, forward, tailLength));
    const Vec3 end = ProjectPoint(PointAhead(wall, forward, doubleLength));

    const float brightness = static_cast<float>((1.0 - d) * static_cast<double>(machine.fade));
    const uint32_t tail = PackColor(ScaleColor(brightness, context.palette.colors[0]));
    const uint32_t headColor = BrightestGrey(tail);

    if (head.z > 0.0f) {
      DrawSprite(head.x, head.y, static_cast<float>(ProjectedScale(head.z) * 0.3f), headColor,
                 GlowSprite);
      if (mid.z > 0.0f) DrawLine(head.x, head.y, mid.x, mid.y, headColor, tail);
    }
    // The tail fades to black at its end.
    if (mid.z > 0.0f && end.z > 0.0f) DrawLine(mid.x, mid.y, end.x, end.y, tail, 0);
  }
}

}  // namespace orvalune
