#include "overlays/grid_patches.h"

#include "overlays/wire_overlay.h"
#include "raster/color.h"
#include "raster/math_functions.h"
#include "raster/raster_tables.h"
#include "tunnel/wall_ring.h"

namespace orvalune {

namespace {

constexpr int Patches = 7;
constexpr float PatchSpacing = 0.14285715f;  // 1/7
constexpr int PatchSize = 7;
constexpr float PatchRadius = 0.4f;

// The lattice: 18 steps around the tunnel, 24 along the mesh.  The patch's
// own lines lie half a step off the lattice marks, 3.5 steps either side.
constexpr float AngleLattice = 18.0f;
constexpr float AngleLatticeStep = 0.055555556f;  // 1/18
constexpr double AngleLineStep = 0.05555555555555555;
constexpr float AlongLattice = 24.0f;
constexpr float AlongLatticeStep = 0.041666668f;  // 1/24
constexpr double AlongLineStep = 0.041666666666666664;
constexpr double HalfPatch = 3.5;

// The light falls to 0 at 1/7.2 of a turn and 1/9.6 of the mesh length from
// its centre.
constexpr float AngleFalloff = 7.2f;
constexpr float AlongFalloff = 9.6f;

constexpr uint32_t White = 0x00FFFFFFu;

// The light centre of patch k: it wanders around the tunnel and stays at a
// fixed distance from the viewer, while the lattice under it snaps.
struct PatchLight {
  float angle;         // A
  float latticeAngle;  // Aq
  float coordinate;    // D, a column coordinate of the mesh
  float latticeCoordinate;
};

PatchLight LightOf(int k, float wanderPhase, float travelPhase) {
  const float s = static_cast<float>(k * static_cast<double>(PatchSpacing));
  PatchLight light{};
  light.angle = WrapUnit(2.0 + static_cast<double>(1.25f) *
                                   MathSin(static_cast<double>(31.416f) * (s + Frac(wanderPhase))));
  light.latticeAngle =
      static_cast<float>(TruncToInt(light.angle * static_cast<double>(AngleLattice)) *
                         static_cast<double>(AngleLatticeStep));
  light.coordinate =
      WrapUnit(s * static_cast<double>(0.6f) + travelPhase + static_cast<double>(0.3f));
  light.latticeCoordinate =
      static_cast<float>(TruncToInt(light.coordinate * static_cast<double>(AlongLattice)) *
                         static_cast<double>(AlongLatticeStep));
  return light;
}

double Magnitude(double v) { return v < 0.0 ? -v : v; }

}  // namespace

void GridPatches::Draw(float trigger, const OverlayContext& context) {
  if (machine.Update(trigger, context.travelPhase)) DrawPatches(context);
}

void GridPatches::DrawPatches(const OverlayContext& context) const {
  const float tp = context.travelPhase;
  const int32_t baseLevel = ClampInt(
      TruncToInt((context.analyzer.peak[5] + static_cast<double>(0.2f)) * machine.fade * 255.0), 0,
      255);
  const uint32_t base = ScalePackedColor(White, baseLevel);

  const TunnelPathTerms& path = context.path;
  for (int k = 0; k < Patches; ++k) {
    const PatchLight light = LightOf(k, wanderPhase, tp);
    // The patch's lines along the mesh, each with its own along value.
    float coordinate[PatchSize];
    float along[PatchSize];
    WallRing wall[PatchSize];
    for (int b = 0; b < PatchSize; ++b) {
      coordinate[b] = WrapUnit((b - HalfPatch) * AlongLineStep + light.latticeCoordinate + 1.0);
      along[b] = WrapUnit(static_cast<double>(coordinate[b]) + 1.0 - tp);
      wall[b] = WallRing(path, along[b]);
    }
    Vec3 point[PatchSize][PatchSize];
    uint32_t color[PatchSize][PatchSize];
    for (int a = 0; a < PatchSize; ++a) {
      const float angle = WrapUnit((a - HalfPatch) * AngleLineStep + light.latticeAngle + 1.0);
      const float angleOffset = static_cast<float>(static_cast<double>(angle) - light.angle);
      const WallAngle around = WallAngleOf(WallTurnOf(angle));
      for (int b = 0; b < PatchSize; ++b) {
        point[a][b] = ProjectPoint(wall[b].SurfacePoint(PatchRadius, around));
        const double lit =
            1.0 - Magnitude(angleOffset) * AngleFalloff -
            Magnitude(static_cast<double>(coordinate[b]) - light.coordinate) * AlongFalloff;
        const float e = ClampFloat(static_cast<float>(lit), 0.0f, 1.0f);
        color[a][b] = ScalePackedColor(base, TruncToInt(e * (1.0 - along[b]) * 255.0));
      }
    }
    // Only the lines leaving each point toward the next row and the next
    // column: the lines among the last row and among the last column are
    // not part of the patch.
    for (int a = 0; a + 1 < PatchSize; ++a) {
      for (int b = 0; b + 1 < PatchSize; ++b) {
        DrawVisibleLine(point[a][b], point[a + 1][b], color[a][b], color[a + 1][b]);
        DrawVisibleLine(point[a][b], point[a][b + 1], color[a][b], color[a][b + 1]);
      }
    }
  }
}

}  // namespace orvalune
