// Records the drawing calls of the wire patterns instead of drawing, and a
// mesh fixture that makes every call tell which vertices and layers it used.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "coloring/mesh_color_grid.h"
#include "patterns/wire_pattern.h"
#include "raster/draw_primitives.h"
#include "raster/raster_tables.h"
#include "tunnel/tunnel.h"

namespace orvalune::testing {

struct LineCall {
  float x0, y0, x1, y1;
  uint32_t color0, color1;
};

struct SpriteCall {
  float cx, cy, size;
  uint32_t color;
  SpriteHandle sprite;
};

struct DrawLog {
  std::vector<LineCall> lines;
  std::vector<SpriteCall> sprites;
};

inline DrawLog& CurrentLog() {
  static DrawLog log;
  return log;
}

inline void RecordLine(float x0, float y0, float x1, float y1, uint32_t c0, uint32_t c1) {
  CurrentLog().lines.push_back({x0, y0, x1, y1, c0, c1});
}

inline void RecordSprite(float cx, float cy, float size, uint32_t color, SpriteHandle sprite) {
  CurrentLog().sprites.push_back({cx, cy, size, color, sprite});
}

// Installs the recorder for the lifetime of the object.
class RecordingPrimitives {
 public:
  RecordingPrimitives() : previous_(SetDrawPrimitives({&RecordLine, &RecordSprite})) {
    CurrentLog() = {};
  }
  ~RecordingPrimitives() { SetDrawPrimitives(previous_); }
  RecordingPrimitives(const RecordingPrimitives&) = delete;
  RecordingPrimitives& operator=(const RecordingPrimitives&) = delete;

  // Returns what was drawn since the last call and starts a new log.
  DrawLog Take() {
    DrawLog log = std::move(CurrentLog());
    CurrentLog() = {};
    return log;
  }

 private:
  DrawPrimitives previous_;
};

// A segment as the fixture decodes it: start and end vertex, and the layer
// each end's colour came from.
struct Segment {
  int rowA, columnA, layerA;
  int rowB, columnB, layerB;
  bool operator==(const Segment&) const = default;
};

// Vertex (r, c) sits at screen (c, r), and its colour in layer L has the
// bytes (L + 1, r + 1, c + 1): at level 255 every byte drops by one, so a
// drawn colour reads (L, r, c).
class MeshFixture {
 public:
  MeshFixture() {
    BuildRasterTables();
    for (int r = 0; r < MeshRings; ++r) {
      for (int c = 0; c < MeshSlices; ++c) {
        grid[MeshIndex(r, c)] = {static_cast<float>(c), static_cast<float>(r), 0.0f};
        for (int layer = 0; layer < ColorLayers; ++layer) {
          colors.At(layer, r, c) = (static_cast<uint32_t>(layer + 1) << 16) |
                                   (static_cast<uint32_t>(r + 1) << 8) |
                                   static_cast<uint32_t>(c + 1);
        }
      }
    }
  }

  PatternInputs Inputs(float phase, int32_t level = 255) const {
    return PatternInputs(grid, colors, level, phase);
  }

  // Decodes a line drawn at level 255, checking that each end's colour
  // belongs to the vertex the end sits on.
  static Segment Decode(const LineCall& line) {
    const Segment s{static_cast<int>(line.y0),           static_cast<int>(line.x0),
                    static_cast<int>(line.color0 >> 16), static_cast<int>(line.y1),
                    static_cast<int>(line.x1),           static_cast<int>(line.color1 >> 16)};
    EXPECT_EQ((line.color0 >> 8) & 0xFFu, static_cast<uint32_t>(s.rowA));
    EXPECT_EQ(line.color0 & 0xFFu, static_cast<uint32_t>(s.columnA));
    EXPECT_EQ((line.color1 >> 8) & 0xFFu, static_cast<uint32_t>(s.rowB));
    EXPECT_EQ(line.color1 & 0xFFu, static_cast<uint32_t>(s.columnB));
    return s;
  }

  std::vector<Segment> DrawnSegments(const WirePattern& pattern, float phase) {
    RecordingPrimitives recorder;
    pattern.Draw(Inputs(phase));
    std::vector<Segment> segments;
    for (const LineCall& line : recorder.Take().lines) segments.push_back(Decode(line));
    return segments;
  }

  ProjectedVertex grid[MeshVertices];
  MeshColorGrid colors;
};

}  // namespace orvalune::testing
