// A mesh colouring with a known palette and a fully lit ramp, and the
// lookup tables the schemes scale with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "coloring/mesh_coloring.h"
#include "raster/raster_tables.h"

namespace orvalune {

class ColoringTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildRasterTables(); }

  void SetUp() override {
    coloring = std::make_unique<MeshColoring>();
    SetPalette({200, 40, 10}, {30, 160, 90}, {70, 20, 220});
    for (float& ramp : coloring->ColumnRamp) ramp = 1.0f;
  }

  void SetPalette(ColorRGB p0, ColorRGB p1, ColorRGB p2) {
    coloring->palette.colors[0] = p0;
    coloring->palette.colors[1] = p1;
    coloring->palette.colors[2] = p2;
  }

  uint32_t Packed(int k) const { return PackColor(coloring->palette.colors[k]); }

  std::unique_ptr<MeshColoring> coloring;
};

constexpr uint32_t Channel(uint32_t packed, int channel) {
  return (packed >> (8 * channel)) & 0xFFu;
}

}  // namespace orvalune
