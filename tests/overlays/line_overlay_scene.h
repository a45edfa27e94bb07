// A scene for the line overlays' tests: a straight tunnel whose wall points
// are known in closed form, mesh colours and analyser values the test sets,
// and a recorder that keeps every DrawLine call instead of drawing it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "audio/spectrum_analyzer.h"
#include "coloring/mesh_color_grid.h"
#include "coloring/palette.h"
#include "overlays/overlay_context.h"
#include "raster/draw_primitives.h"
#include "raster/math_functions.h"
#include "raster/scalar_math.h"
#include "tunnel/tunnel.h"

namespace orvalune {

struct RecordedLine {
  float x0, y0, x1, y1;
  uint32_t color0, color1;
};

// Installs itself as the drawing table while alive.
class LineRecorder {
 public:
  LineRecorder() {
    Lines().clear();
    previous_ = SetDrawPrimitives({&Record, &IgnoreSprite});
  }
  ~LineRecorder() { SetDrawPrimitives(previous_); }
  LineRecorder(const LineRecorder&) = delete;
  LineRecorder& operator=(const LineRecorder&) = delete;

  const std::vector<RecordedLine>& lines() const { return Lines(); }
  void Clear() { Lines().clear(); }

 private:
  static std::vector<RecordedLine>& Lines() {
    static std::vector<RecordedLine> lines;
    return lines;
  }
  static void Record(float x0, float y0, float x1, float y1, uint32_t c0, uint32_t c1) {
    Lines().push_back({x0, y0, x1, y1, c0, c1});
  }
  static void IgnoreSprite(float, float, float, uint32_t, SpriteHandle) {}

  DrawPrimitives previous_{};
};

// A point on the screen, in normalised coordinates.
struct ScreenPoint {
  double x;
  double y;
};

// The tunnel's turn, as its point functions measure angles.
inline constexpr double Turn = 6.2832f;

// The camera's projection, written out independently of the library's.
inline ScreenPoint Screen(double x, double y, double z) {
  const double d = z + 10.5;
  return {16.5 * x / d, static_cast<double>(21.945f) * y / d};
}

inline double Distance(ScreenPoint a, ScreenPoint b) {
  return MathSqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// Angle (turns, 0..1) and projected distance from the centre line of a
// screen point around a tunnel whose centre line is the camera's axis.
struct Polar {
  double angle;
  double rho;  // radius / (z + 10.5)
};

inline Polar PolarOf(double sx, double sy) {
  const double x = sx / 16.5;
  const double y = sy / static_cast<double>(21.945f);
  double angle = MathAtan2(y, x) / Turn;
  if (angle < 0.0) angle += 1.0;
  return {angle, MathSqrt(x * x + y * y)};
}

// A straight tube along +z: ring i centred at z = (i - 1) x RingSpacing, so
// along value u lies at z = 10 x u x RingSpacing, with a circular profile of
// WallRadius.  The wall point at radius factor f, angle a and along u is
// (f R cos(a Turn), f R sin(a Turn), 10 u RingSpacing).
struct LineOverlayScene {
  static constexpr double WallRadius = 20.0;
  static constexpr double RingSpacing = 25.0;

  std::unique_ptr<Tunnel> tunnel = std::make_unique<Tunnel>();
  mutable std::optional<TunnelPathTerms> path;
  std::unique_ptr<MeshColorGrid> colors = std::make_unique<MeshColorGrid>();
  std::unique_ptr<SpectrumAnalyzer> analyzer = std::make_unique<SpectrumAnalyzer>();
  Palette palette{};

  LineOverlayScene() {
    for (int i = 0; i < TunnelRings; ++i) {
      TunnelSection& s = tunnel->sections[i];
      s.position = {0.0f, 0.0f, static_cast<float>((i - 1) * RingSpacing)};
      s.up = {0.0f, 1.0f, 0.0f};
      s.right = {1.0f, 0.0f, 0.0f};
      s.forward = {0.0f, 0.0f, 1.0f};
      for (float& p : s.profile) p = 1.0f;
      s.radiusScale = static_cast<float>(WallRadius);
      s.offsetX = s.offsetY = 0.0f;
    }
    tunnel->travel = 0.0f;
  }

  // The context of a frame over the tunnel as it stands.
  OverlayContext Context(float travelPhase) const {
    path.emplace(*tunnel);
    return {*analyzer, *path, *colors, palette, travelPhase};
  }

  static double DepthOf(double along) { return 10.0 * along * RingSpacing; }

  static ScreenPoint Wall(double radiusFactor, double angle, double along) {
    const double r = radiusFactor * WallRadius;
    return Screen(r * MathCos(angle * Turn), r * MathSin(angle * Turn), DepthOf(along));
  }

  // The along value of a screen point known to lie at distance radius from
  // the centre line.
  static double AlongOf(Polar p, double radius) {
    return (radius / p.rho - 10.5) / (10.0 * RingSpacing);
  }
};

}  // namespace orvalune
