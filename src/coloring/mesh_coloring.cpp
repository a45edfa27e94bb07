#include "coloring/mesh_coloring.h"

#include <algorithm>
#include <iterator>

#include "raster/mesh_layout.h"
#include "raster/random_unit.h"
#include "raster/scalar_math.h"

namespace orvalune {

namespace {

// A walker's step by the draw u: the first row whose limit u is below.
struct WalkerStep {
  double below;
  int rows;
  int columns;
};

constexpr WalkerStep WalkerSteps[] = {
    {0.25f, +1, 0},   // one ring on
    {0.5f, -1, 0},    // one ring back
    {0.785f, 0, +1},  // one slice on: the trails lean along the tunnel
    {2.0f, 0, -1},    // one slice back (every draw is below 1)
};

// The cross of five cells a walker marks around its position.
constexpr int TrailCross[5][2] = {{0, 0}, {+1, 0}, {-1, 0}, {0, +1}, {0, -1}};

constexpr int Walkers = 3;
constexpr int StepsPerWalker = 600;

// CellPick's palette index by the draw u: below 0.33, below 0.66, the rest.
uint8_t PickCell(float u) {
  if (u < 0.33f) return 0;
  if (u < 0.66f) return 1;
  return 2;
}

// Whether part / (other + part) is above limit.  An undefined ratio (both
// 0) counts as not above.
bool ShareAbove(float part, float other, double limit) {
  const double total = static_cast<double>(other) + part;
  if (total == 0.0) return false;
  return part / total > limit;
}

float StepWithin01(float value, bool up, double step) {
  return ClampFloat(static_cast<float>(value + (up ? step : -step)), 0.0f, 1.0f);
}

}  // namespace

void MeshColoring::Start() {
  std::fill(std::begin(TrailMask), std::end(TrailMask), 0);
  for (int walker = 0; walker < Walkers; ++walker) {
    RandomUnit();  // two draws the walkers skip
    RandomUnit();
    int row = TruncToInt(walker * static_cast<double>(0.33333334f) * 60.0);  // 0, 20, 40
    int column = row;
    for (int step = 0; step < StepsPerWalker; ++step) {
      const float u = RandomUnit();
      const WalkerStep* move = WalkerSteps;
      while (!(u < move->below)) ++move;
      row = WrapMesh(row + move->rows);
      column = WrapMesh(column + move->columns);
      for (const auto& offset : TrailCross) {
        TrailMask[MeshIndex(WrapMesh(row + offset[0]), WrapMesh(column + offset[1]))] = 1;
      }
    }
  }
  for (int column = 0; column < MeshSlices; ++column) {
    for (int row = 0; row < MeshRings; ++row)
      CellPick[MeshIndex(row, column)] = PickCell(RandomUnit());
  }
}

void MeshColoring::Tick(const SpectrumAnalyzer& analyzer) {
  // palette[1] fades out while the lows lead the mid onsets' followers.
  palette1Gain = StepWithin01(
      palette1Gain, !ShareAbove(analyzer.peakTrail[0], analyzer.peakTrail[6], 0.4f), 0.004f);
  // palette[0] follows the mid peak while the mids keep up their power.
  pulseMix = StepWithin01(pulseMix, ShareAbove(analyzer.peakPower[2], analyzer.peakTrail[2], 0.4f),
                          0.006f);

  stripeSwing = static_cast<float>(stripeSwing + (static_cast<double>(analyzer.level[0]) +
                                                  analyzer.level[9] + analyzer.level[8] + 1.0) *
                                                     0.0001f);
  if (stripeSwing > 1.0f) stripeSwing = static_cast<float>(stripeSwing - 1.0);

  // Drifts either way: backward while peak[3] is above about 0.19.
  paletteDrift = static_cast<float>(paletteDrift -
                                    (static_cast<double>(1.3f) * analyzer.peak[3] - 0.25) * 0.006f);
  if (paletteDrift < 0.0f) paletteDrift = static_cast<float>(paletteDrift + 1.0);
  if (paletteDrift > 1.0f) paletteDrift = static_cast<float>(paletteDrift - 1.0);

  if (toScheme == fromScheme) {
    ChooseScheme(analyzer);
    return;
  }
  // A fade always runs to its end, 417 ticks, before the next choice.
  schemeFade = static_cast<float>(schemeFade + static_cast<double>(0.0024f));
  if (schemeFade > 1.0f) {
    fromScheme = toScheme;
    schemeFade = 0.0f;
  }
}

void MeshColoring::ChooseScheme(const SpectrumAnalyzer& analyzer) {
  const float a = ClampFloat(
      static_cast<float>(static_cast<double>(1.6f) * analyzer.smoothnessAvg[1] - 0.1f), 0.0f, 1.0f);
  const int column = TruncToInt(5.0 * a) % SchemeColumns;  // a = 1 wraps to column 0

  const float* average = analyzer.levelAverage;
  const double outer = static_cast<double>(average[3]) + average[0];
  const double total = static_cast<double>(average[2]) + average[1] + average[3] + average[0];
  float b = 0.0f;  // also when all four averages are 0
  if (total != 0.0) b = ClampFloat(static_cast<float>(2.5 * (outer / total) - 0.8f), 0.0f, 1.0f);
  const float c = ClampFloat(static_cast<float>(1.0 - static_cast<double>(1.2f) * b), 0.0f, 1.0f);
  const int row = TruncToInt(3.0 * c) % SchemeRows;  // c = 1 wraps to row 0

  toScheme = SchemeTable[row][column];
  schemeFade = 0.0f;
  SchemeColumnFlag = column > 2 ? 1 : 0;
}

void MeshColoring::Paint(const SpectrumAnalyzer& analyzer, float travelPhase) {
  UpdatePalette(analyzer);
  UpdateColumnRamp(travelPhase);
  FillGrid(travelPhase);
}

void MeshColoring::UpdatePalette(const SpectrumAnalyzer& analyzer) {
  const float* hue = analyzer.dominantBinAvg;
  ColorRGB p0 = HueToColor(static_cast<float>(1.5 * hue[0]));
  ColorRGB p1 = HueToColorSharp(static_cast<float>(1.5 * hue[2]));
  ColorRGB p2 = HueToColor(static_cast<float>(1.5 * hue[1] + 0.75));
  p1 = ScaleColor(palette1Gain, p1);
  // palette[2] lights up with the mid onsets and is black up to peak[6] = 0.2.
  p2 = ScaleColor(ClampFloat(static_cast<float>(1.5 * analyzer.peak[6] - 0.3f), 0.0f, 1.0f), p2);
  p0 = AddColors(ScaleColor(static_cast<float>(1.0 - pulseMix), p0),
                 ScaleColor(pulseMix, ScaleColor(analyzer.peak[2], p0)));
  ClampColor(p0);
  ClampColor(p1);
  ClampColor(p2);
  palette.colors[0] = p0;
  palette.colors[1] = p1;
  palette.colors[2] = p2;
}

void MeshColoring::UpdateColumnRamp(float travelPhase) {
  // Kept in float on purpose: float rounding puts x at exactly 1, and so the
  // dark slice exactly at column 60 x p, for the phases of whole slices.
  const float start = 1.0f - travelPhase;
  for (int column = 0; column < MeshSlices; ++column) {
    float x = start + static_cast<float>(column) * MeshStep;
    if (x > 1.0f) x -= 1.0f;
    const double fromDark = static_cast<double>(x) - 1.0;
    ColumnRamp[column] = static_cast<float>(std::min(1.0, 3.0 * fromDark * fromDark));
  }
}

void MeshColoring::FillGrid(float travelPhase) {
  const float fadingOut = static_cast<float>(1.0 - schemeFade);
  if (fadingOut == 0.0f) {
    toScheme(*this, travelPhase, 1.0f, colorGrid);
    return;
  }
  if (schemeFade == 0.0f || toScheme == fromScheme) {
    fromScheme(*this, travelPhase, 1.0f, colorGrid);
    return;
  }
  fromScheme(*this, travelPhase, fadingOut, colorGrid);
  toScheme(*this, travelPhase, schemeFade, scratchGrid);
  // Each scheme keeps its channels below 255 x its weight and the weights
  // add up to 1, so the word sum is a per-channel sum.
  for (int i = 0; i < ColorLayers * MeshVertices; ++i) {
    colorGrid.cells[i] += scratchGrid.cells[i];
  }
}

}  // namespace orvalune
