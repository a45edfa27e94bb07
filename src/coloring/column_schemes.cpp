// The schemes whose colours depend on the column only: every ring of a
// slice shows the same three colours.
#include "coloring/color_schemes.h"
#include "coloring/mesh_coloring.h"
#include "coloring/scheme_painting.h"
#include "raster/color.h"

namespace orvalune {

namespace {

void PaintScaledTriple(const MeshColoring& coloring, float weight, const ColorTriple& colors,
                       MeshColorGrid& grid) {
  PaintUniformColumns(grid, [&](int column) {
    return ScaleTriple(colors, ColumnLevel(weight, coloring.ColumnRamp[column]));
  });
}

}  // namespace

void SolidLayers(const MeshColoring& coloring, float, float weight, MeshColorGrid& grid) {
  PaintScaledTriple(coloring, weight, PackPalette(coloring.palette), grid);
}

void PairedMixes(const MeshColoring& coloring, float, float weight, MeshColorGrid& grid) {
  const ColorRGB* p = coloring.palette.colors;
  const ColorTriple sums = {{PackColor(AddColors(p[0], p[1])), PackColor(AddColors(p[0], p[2])),
                             PackColor(AddColors(p[1], p[2]))}};
  PaintScaledTriple(coloring, weight, sums, grid);
}

void ColumnSweep(const MeshColoring& coloring, float, float weight, MeshColorGrid& grid) {
  PaintUniformColumns(grid, [&](int column) {
    const float x = static_cast<float>(Frac(column * MeshStepWide));
    const uint32_t sweep = PackColor(BlendPalette4(coloring.palette, x));
    return Uniform(ScalePackedColor(sweep, ColumnLevel(weight, coloring.ColumnRamp[column])));
  });
}

void DriftingBlend(const MeshColoring& coloring, float phase, float weight, MeshColorGrid& grid) {
  const uint32_t middle = PackColor(coloring.palette.colors[1]);
  PaintUniformColumns(grid, [&](int column) {
    // Negative positions (-1 < f < 0) are meant: the blends still see
    // arguments above -2 and stay within the palette.
    const double f = Frac(column * MeshStepWide - phase - coloring.paletteDrift);
    const ColorTriple colors = {
        {PackColor(BlendPalette2(coloring.palette, static_cast<float>(f))), middle,
         PackColor(BlendPalette3(coloring.palette, static_cast<float>(2.0 * f)))}};
    return ScaleTriple(colors, ColumnLevel(weight, coloring.ColumnRamp[column]));
  });
}

void PulsedColumns(const MeshColoring& coloring, float phase, float weight, MeshColorGrid& grid) {
  const ColorTriple packed = PackPalette(coloring.palette);
  const double shift = 2.0 - 2.0 * phase;
  PaintUniformColumns(grid, [&](int column) {
    const float ramp = coloring.ColumnRamp[column];
    // palette[1] + palette[2] at half brightness each: every channel of the
    // sum stays at most 126, so the two words add without a carry.
    const int32_t half = ColumnLevel(weight, ramp) / 2;
    const uint32_t between =
        ScalePackedColor(packed.v[1], half) + ScalePackedColor(packed.v[2], half);

    // Two pulses per unit of travel, each a narrow hump of palette[0].
    const double y = (column * static_cast<double>(MeshStep) + shift) * 2.0;
    float t = Ramp2(Triangle(static_cast<float>(static_cast<double>(2.4f) * Frac(y) - 0.2f)));
    t = ClampFloat(static_cast<float>(t * (t + static_cast<double>(0.3f)) * ramp), 0.0f, 1.0f);
    const uint32_t pulse = ScalePackedColor(packed.v[0], TruncToInt(255.0 * weight * t));
    return ColorTriple{{pulse, between, pulse}};
  });
}

}  // namespace orvalune
