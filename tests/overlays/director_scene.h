// A small scene for driving overlays in tests: a straight round tube along
// the camera's axis, a mesh colour grid whose every cell tells where it lies, a palette, and a
// recorder in place of the drawing primitives.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "coloring/mesh_color_grid.h"
#include "coloring/palette.h"
#include "overlays/overlay_context.h"
#include "raster/draw_primitives.h"
#include "raster/raster_tables.h"
#include "tunnel/tunnel.h"
#include "tunnel/wall_ring.h"

namespace orvalune::testing {

struct RecordedLine {
  float x0, y0, x1, y1;
  uint32_t color0, color1;
};

struct RecordedSprite {
  float cx, cy, size;
  uint32_t color;
  SpriteHandle sprite;
};

inline std::vector<RecordedLine> recordedLines;
inline std::vector<RecordedSprite> recordedSprites;

inline void RecordLine(float x0, float y0, float x1, float y1, uint32_t c0, uint32_t c1) {
  recordedLines.push_back({x0, y0, x1, y1, c0, c1});
}

inline void RecordSprite(float cx, float cy, float size, uint32_t color, SpriteHandle sprite) {
  recordedSprites.push_back({cx, cy, size, color, sprite});
}

// Cell (layer, row, column) holds red = 4 x row + 3, green = 4 x column + 3,
// blue = 80 x layer + 40, so a colour names its cell.
inline uint32_t CellColor(int layer, int row, int column) {
  return static_cast<uint32_t>((4 * row + 3) << 16 | (4 * column + 3) << 8 | (80 * layer + 40));
}

inline int RowOf(uint32_t color) { return static_cast<int>((color >> 16 & 0xFF) - 3) / 4; }
inline int ColumnOf(uint32_t color) { return static_cast<int>((color >> 8 & 0xFF) - 3) / 4; }

class OverlayScene : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildRasterTables();  // the colour scaling and the sprite handles' contents
    // Ring i centred at z = 25 (i - 1), radius 20, not turned: the wall point
    // at radius factor f, angle a and along u is
    // (20 f cos(2 pi a), 20 f sin(2 pi a), 250 u).
    tunnel = std::make_unique<Tunnel>();
    for (int i = 0; i < TunnelRings; ++i) {
      TunnelSection& section = tunnel->sections[i];
      section.position = {0.0f, 0.0f, 25.0f * static_cast<float>(i - 1)};
      section.up = {0.0f, 1.0f, 0.0f};
      section.right = {1.0f, 0.0f, 0.0f};
      section.forward = {0.0f, 0.0f, 1.0f};
      for (float& p : section.profile) p = 1.0f;
      section.radiusScale = 20.0f;
    }
    tunnel->travel = 0.0f;
    colors = std::make_unique<MeshColorGrid>();
    for (int layer = 0; layer < ColorLayers; ++layer) {
      for (int row = 0; row < MeshRings; ++row) {
        for (int column = 0; column < MeshSlices; ++column) {
          colors->At(layer, row, column) = CellColor(layer, row, column);
        }
      }
    }
    palette.colors[0] = ColorRGB(200.0f, 100.0f, 40.0f);
    palette.colors[1] = ColorRGB(20.0f, 220.0f, 60.0f);
    palette.colors[2] = ColorRGB(30.0f, 60.0f, 250.0f);
    recordedLines.clear();
    recordedSprites.clear();
    previous = SetDrawPrimitives({RecordLine, RecordSprite});
  }

  void TearDown() override { SetDrawPrimitives(previous); }

  // The context of a frame over the tunnel as it stands.
  OverlayContext Context(float travelPhase) const {
    path.emplace(*tunnel);
    return {analyzer, *path, *colors, palette, travelPhase};
  }

  // Where a point on the tube shows on screen, and at what depth.
  Vec3 Screen(float radiusFactor, float angle, float along) const {
    return ProjectPoint(
        WallRing(TunnelPathTerms(*tunnel), along).SurfacePoint(radiusFactor, angle));
  }

  SpectrumAnalyzer analyzer;
  std::unique_ptr<Tunnel> tunnel;
  mutable std::optional<TunnelPathTerms> path;
  std::unique_ptr<MeshColorGrid> colors;
  Palette palette;
  DrawPrimitives previous{};
};

inline double ScreenRadius(float x, float y) { return std::hypot(x, y); }

}  // namespace orvalune::testing
