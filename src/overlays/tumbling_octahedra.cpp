// Each octahedron is drawn as its three perpendicular squares (its twelve
// edges), spun about the cross-section's Y axis and carried on a Lissajous
// path; the three follow each other a third of the path's period apart.
// Their points are placed half on the wall's shape and half on a true
// circle, and coloured by the mesh around them; the flights are their fades.
#include "overlays/tumbling_octahedra.h"

#include "raster/draw_primitives.h"
#include "raster/math_functions.h"
#include "tunnel/tunnel.h"
#include "tunnel/wall_ring.h"

namespace orvalune {

namespace {

constexpr int OutlinePoints = 12;
constexpr int Octahedra = 3;

// A square standing on its corners, corners (+-1/6, 0) and (0, +-1/6) at
// points 0, 3, 6 and 9, with two more points on each side.
struct OutlinePoint {
  float a;
  float b;
};

OutlinePoint SquareOutline(int n) {
  const double t = static_cast<float>(n * static_cast<double>(1.0f / 12.0f));
  const double u = static_cast<float>(t < 0.5 ? 1.0 - 4.0 * t : 4.0 * (t - 0.5) - 1.0);
  const double v = static_cast<float>(t < 0.25   ? 4.0 * t
                                      : t < 0.75 ? 1.0 - 4.0 * (t - 0.25)
                                                 : 4.0 * (t - 0.75) - 1.0);
  return {static_cast<float>(u * 0.3333333333333333 * 0.5),
          static_cast<float>(v * 0.3333333333333333 * 0.5)};
}

// One square in the cross-section: X = a xa + b xb + cx, Y = b yb + cy, and
// along value depth + 0.25 (a za + b zb), with the spin's sine and cosine as
// the weights.
struct SquareAxes {
  double xa, xb, yb, za, zb;
  double columnShift;    // added to the phase to find the colour column
  bool blackOffTheMesh;  // points beyond either end of the mesh go black
};

}  // namespace

float TumblingOctahedra::Depth() const {
  const double p = machine.progress;
  if (machine.state == Rising) return static_cast<float>(0.4f + 0.5f * (1.0 - p) * (1.0 - p));
  if (machine.state == Falling) return static_cast<float>(0.4f - 0.4f * p * p);
  return 0.4f;
}

void TumblingOctahedra::Draw(float trigger, const OverlayContext& context) {
  const double tp = context.travelPhase;
  if (!machine.Update(trigger, context.travelPhase)) return;

  const double depth = Depth();
  const float sr = static_cast<float>(MathSin(6.28318f * static_cast<double>(spinPhase)));
  const float cr = static_cast<float>(MathCos(6.28318f * static_cast<double>(spinPhase)));
  const SquareAxes squares[3] = {
      {cr, 0.0, 1.0, -sr, 0.0, 2.0, false},
      {sr, 0.0, 1.0, cr, 0.0, 1.0, true},
      {sr, cr, 0.0, cr, -sr, 1.0, true},
  };

  OutlinePoint outline[OutlinePoints];
  for (int n = 0; n < OutlinePoints; ++n) outline[n] = SquareOutline(n);

  const TunnelPathTerms& path = context.path;
  for (int k = 0; k < Octahedra; ++k) {
    const float s = static_cast<float>(k * 0.3333333333333333 + pathPhase);
    const double cx = static_cast<float>(0.5 * MathSin(31.416f * static_cast<double>(s)));
    const double cy = static_cast<float>(0.5 * MathSin(25.1328f * static_cast<double>(s)));

    for (const SquareAxes& square : squares) {
      Vec3 points[OutlinePoints];
      uint32_t colors[OutlinePoints];
      for (int n = 0; n < OutlinePoints; ++n) {
        const double a = outline[n].a;
        const double b = outline[n].b;
        const float x = static_cast<float>(a * square.xa + b * square.xb + cx);
        const float y = static_cast<float>(b * square.yb + cy);
        const float dz = static_cast<float>(depth + 0.25 * (a * square.za + b * square.zb));

        const float r =
            static_cast<float>(MathSqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
        double turn = MathAtan2(y, x) * 0.15915457091927682;
        if (turn < 0.0) turn += 1.0;
        const float angle = static_cast<float>(turn);
        points[n] = ProjectPoint(WallRing(path, dz).BlendedPoint(r, angle, 0.5f, 1.0f));

        const float w = static_cast<float>(tp + dz + square.columnShift);
        const bool offTheMesh = dz < 0.0f || dz > 1.0f;
        colors[n] = square.blackOffTheMesh && offTheMesh
                        ? 0u
                        : context.colors.At(0, WrappedMeshCell(angle), WrappedMeshCell(Frac(w)));
      }
      // The squares are drawn whole, without the depth test of the other
      // overlays.
      for (int n = 0; n < OutlinePoints; ++n) {
        const int m = (n + 1) % OutlinePoints;
        DrawLine(points[n].x, points[n].y, points[m].x, points[m].y, colors[n], colors[m]);
      }
    }
  }
}

}  // namespace orvalune
