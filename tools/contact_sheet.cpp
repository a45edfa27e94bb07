// Renders contact sheets of one moment of a flight: the tunnel drawn in
// each of the eighteen wire patterns, in each of the eleven colour schemes
// (all with one pattern), and optionally each of the ten overlays on its own,
// fully on, over the moment's tunnel dimmed to a quarter.  The moment comes from a run of the
// library on a virtual 60 fps clock with a synthetic spectrum; each tile
// then redraws that moment's mesh with the selector (or the colouring) set
// through its record.  A legend of the tiles goes to stdout.
//
// Both sheets replace the moment's palette by a fixed one that tells the
// three layers apart, and the pattern sheet colours with SolidLayers, so
// every wire shows its layer: orange 0, green 1, blue 2.  The overlay sheet
// keeps the moment's own palette and colours.
//
//   contact_sheet PATTERNS.png SCHEMES.png [FRAMES [SCHEME_PATTERN [OVERLAYS.png]]]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/components.h"
#include "host/module_info.h"
#include "platform/millisecond_clock.h"
#include "png_file.h"
#include "raster/frame_target.h"

namespace {

using namespace orvalune;

constexpr int TileWidth = 480;
constexpr int TileHeight = 360;
constexpr int Gap = 4;

uint32_t virtualMillis = 1;
uint32_t VirtualClock() { return virtualMillis; }

// A spectrum that changes character every few seconds (slopes, wandering
// partials, a beat, one channel quieter, a noisy stretch), enough to move
// the tunnel, the palette and the choices.
void FillSpectrum(AudioFrame& frame, int frameIndex) {
  uint32_t noise = 2891336453u + static_cast<uint32_t>(frameIndex) * 1103515245u;
  const int section = (frameIndex / 150) % 4;
  const int beat = frameIndex % 30 < 5 ? 70 : 0;
  for (int ch = 0; ch < 2; ++ch) {
    for (int bin = 0; bin < 256; ++bin) {
      noise = noise * 1664525u + 1013904223u;
      int v = 90 - bin * (section + 1) / 3 + (bin < 20 ? beat : 0);
      for (int partial = 1; partial <= 3; ++partial) {
        const int centre = (37 * partial + frameIndex * partial * (ch + 1)) % 220 + 10;
        const int distance = bin > centre ? bin - centre : centre - bin;
        if (distance < 5) v += 80 - 16 * distance;
      }
      // Mid-band notes that strike and die away every few frames.
      if (bin >= 25 && bin < 127 && (bin * 7 + frameIndex) % 11 < 2) v += 110 - frameIndex % 6 * 15;
      if (section == 1 && ch == 0) v /= 3;
      if (section == 2) v = v / 2 + static_cast<int>((noise >> 16) % 70);
      frame.spectrum[ch][bin] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
}

void RunFlight(int frames) {
  SetMillisecondSource(&VirtualClock);
  Initialize();
  std::vector<uint32_t> scratch(TileWidth * TileHeight);
  AudioFrame audio{};
  for (int i = 0; i < frames; ++i) {
    FillSpectrum(audio, i);
    Render(scratch.data(), TileWidth, TileHeight, TileWidth, &audio);
    virtualMillis += i % 3 == 0 ? 16u : 17u;
  }
}

struct Sheet {
  Sheet(int columns_, int rows_)
      : columns(columns_),
        width(columns_ * (TileWidth + Gap) + Gap),
        height(rows_ * (TileHeight + Gap) + Gap),
        pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0x00404040u) {}

  // Points the frame target at tile k, cleared to black.
  void Target(int k) {
    const int x = Gap + (k % columns) * (TileWidth + Gap);
    const int y = Gap + (k / columns) * (TileHeight + Gap);
    CurrentFrame.Set(&pixels[static_cast<size_t>(y) * width + x], TileWidth, TileHeight, width);
    CurrentFrame.Clear();
  }

  bool Write(const char* path) const {
    const std::string error = png::WritePng(path, pixels, width, height, width);
    if (!error.empty()) std::fprintf(stderr, "contact_sheet: %s\n", error.c_str());
    return error.empty();
  }

  int columns;
  int width;
  int height;
  std::vector<uint32_t> pixels;
};

constexpr ColorRGB DisplayPalette[3] = {{255, 120, 24}, {40, 230, 80}, {60, 120, 255}};

void Paint(ColorScheme scheme) {
  for (int i = 0; i < 3; ++i) TheMeshColoring.palette.colors[i] = DisplayPalette[i];
  TheMeshColoring.fromScheme = TheMeshColoring.toScheme = scheme;
  TheMeshColoring.schemeFade = 0.0f;
  TheMeshColoring.FillGrid(TheFrameDriver.phases.travelPhase);
}

void ShowPattern(const WirePattern* pattern) {
  ThePatternSelector.fromPattern = ThePatternSelector.toPattern = pattern;
  ThePatternSelector.patternClock = 0.0f;
  ThePatternSelector.Draw(TheFrameDriver.phases.travelPhase, TheTunnel.ProjectedGrid,
                          TheMeshColoring.colorGrid);
}

// Each overlay alone, its machine set fully on so that it draws at full
// strength this frame.
template <typename Machine>
void FullyOn(Machine& machine) {
  machine.state = On;
  if constexpr (requires { machine.fade; }) machine.fade = 1.0f;
  if constexpr (requires { machine.previousPhase; }) {
    machine.previousPhase = TheFrameDriver.phases.travelPhase;
  }
}

template <auto Member>
void ShowOverlay(OverlayObjects& overlays, const OverlayContext& context) {
  auto& overlay = overlays.*Member;
  FullyOn(overlay.machine);
  overlay.Draw(1.0f, context);
}

struct OverlayTile {
  const char* name;
  void (*show)(OverlayObjects&, const OverlayContext&);
};

constexpr OverlayTile OverlayTiles[] = {
    {"SparkField", ShowOverlay<&OverlayObjects::sparkField>},
    {"PaletteOrbs", ShowOverlay<&OverlayObjects::paletteOrbs>},
    {"CometStreaks", ShowOverlay<&OverlayObjects::cometStreaks>},
    {"ZigzagRails", ShowOverlay<&OverlayObjects::zigzagRails>},
    {"HelixDots", ShowOverlay<&OverlayObjects::helixDots>},
    {"RingGate", ShowOverlay<&OverlayObjects::ringGate>},
    {"WallBlocks", ShowOverlay<&OverlayObjects::wallBlocks>},
    {"GridPatches", ShowOverlay<&OverlayObjects::gridPatches>},
    {"TumblingOctahedra", ShowOverlay<&OverlayObjects::tumblingOctahedra>},
    {"HaloRings", ShowOverlay<&OverlayObjects::haloRings>},
};

// The moment's tunnel in its own pattern and colours, at a quarter of its
// brightness, so that the overlay drawn over it stands out.
void DrawDimmedTunnel() {
  const PatternSelector moment = ThePatternSelector;
  ThePatternSelector.Draw(TheFrameDriver.phases.travelPhase, TheTunnel.ProjectedGrid,
                          TheMeshColoring.colorGrid);
  ThePatternSelector = moment;
  for (int y = 0; y < CurrentFrame.height; ++y) {
    uint32_t* row = CurrentFrame.pixels + static_cast<size_t>(y) * CurrentFrame.pitch;
    for (int x = 0; x < CurrentFrame.width; ++x) row[x] = (row[x] >> 2) & 0x003F3F3Fu;
  }
}

bool WriteOverlaySheet(const char* path) {
  Sheet sheet(5, 2);
  std::printf("%s: %d x %d tiles, each overlay alone over the tunnel at a quarter brightness\n",
              path, 5, 2);
  const TunnelPathTerms tunnelPath(TheTunnel);
  const OverlayContext context{TheSpectrumAnalyzer, tunnelPath, TheMeshColoring.colorGrid,
                               TheMeshColoring.palette, TheFrameDriver.phases.travelPhase};
  int k = 0;
  for (const OverlayTile& tile : OverlayTiles) {
    sheet.Target(k);
    DrawDimmedTunnel();
    OverlayObjects overlays = TheOverlayObjects;
    tile.show(overlays, context);
    std::printf("  row %d column %d: %s\n", k / 5, k % 5, tile.name);
    ++k;
  }
  return sheet.Write(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 6) {
    std::fprintf(stderr,
                 "usage: %s PATTERNS.png SCHEMES.png [FRAMES [SCHEME_PATTERN [OVERLAYS.png]]]\n",
                 argv[0]);
    return 2;
  }
  const int frames = argc >= 4 ? std::atoi(argv[3]) : 900;
  const WirePattern* schemePattern = FindWirePattern(argc >= 5 ? argv[4] : "DiamondLattice");
  if (frames < 1 || schemePattern == nullptr) {
    std::fprintf(stderr, "contact_sheet: FRAMES must be at least 1 and SCHEME_PATTERN one of:");
    for (const WirePattern* pattern : WirePatterns) std::fprintf(stderr, " %s", pattern->name);
    std::fprintf(stderr, "\n");
    return 2;
  }

  RunFlight(frames);
  std::printf("moment: frame %d, travelPhase %.4f, scheme %s -> %s, pattern %s -> %s\n", frames,
              static_cast<double>(TheFrameDriver.phases.travelPhase),
              SchemeName(TheMeshColoring.fromScheme), SchemeName(TheMeshColoring.toScheme),
              ThePatternSelector.fromPattern->name, ThePatternSelector.toPattern->name);
  for (const ColorRGB& color : TheMeshColoring.palette.colors) {
    std::printf("  palette (%.0f, %.0f, %.0f)\n", static_cast<double>(color.r),
                static_cast<double>(color.g), static_cast<double>(color.b));
  }

  // Before the other sheets replace the moment's palette and colours.
  if (argc == 6 && !WriteOverlaySheet(argv[5])) return 1;

  Sheet patterns(6, 3);
  Paint(SolidLayers);
  std::printf("%s: %d x %d tiles of %d x %d, row by row, layers 0 / 1 / 2 orange / green / blue\n",
              argv[1], 6, 3, TileWidth, TileHeight);
  for (int k = 0; k < WirePatternCount; ++k) {
    patterns.Target(k);
    ShowPattern(WirePatterns[k]);
    std::printf("  row %d column %d: %s\n", k / 6, k % 6, WirePatterns[k]->name);
  }

  Sheet schemes(4, 3);
  std::printf("%s: %d x %d tiles, each scheme alone in %s\n", argv[2], 4, 3, schemePattern->name);
  for (int k = 0; k < SchemeCount; ++k) {
    Paint(SchemeList[k].paint);
    schemes.Target(k);
    ShowPattern(schemePattern);
    std::printf("  row %d column %d: %s\n", k / 4, k % 4, SchemeList[k].name);
  }

  return patterns.Write(argv[1]) && schemes.Write(argv[2]) ? 0 : 1;
}
