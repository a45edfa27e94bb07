// Debug view of the tunnel mesh: runs the real Initialize and Render on a
// synthetic spectrum and a virtual 60 fps clock, then plots the projected
// grid of the last frame, wires between neighbouring vertices and a dot on
// every vertex, coloured by depth (red at the camera through green to blue
// at the far end).
//
//   mesh_plot OUTPUT.png [WIDTH HEIGHT FRAMES ZOOM]
//
// ZOOM > 1 shows more than the screen: the frame then spans -ZOOM..ZOOM in
// normalised coordinates, so the slices next to the camera, which project
// far outside the frame, come into view.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/components.h"
#include "host/module_info.h"
#include "platform/millisecond_clock.h"
#include "png_file.h"
#include "raster/color.h"
#include "raster/draw_primitives.h"
#include "raster/frame_target.h"

namespace {

using orvalune::MeshIndex;
using orvalune::MeshRings;
using orvalune::MeshSlices;
using orvalune::ProjectedVertex;

uint32_t virtualMillis = 1;
uint32_t VirtualClock() { return virtualMillis; }

// A falling slope with a beat and two drifting partials, so that the camera
// signals steer the tunnel through bends and radius changes.
void FillSpectrum(orvalune::AudioFrame& frame, int frameIndex) {
  const double t = frameIndex / 60.0;
  const double beat = std::exp(-6.0 * std::fmod(t, 0.47));
  for (int ch = 0; ch < 2; ++ch) {
    for (int bin = 0; bin < 256; ++bin) {
      double v = 140.0 * std::exp(-bin / 35.0) * (0.5 + 0.5 * beat);
      for (int partial = 1; partial <= 2; ++partial) {
        const double centre = 50.0 * partial + 20.0 * std::sin(t * 0.4 * partial + ch);
        v += 60.0 * std::exp(-std::pow((bin - centre) / 4.0, 2.0));
      }
      frame.spectrum[ch][bin] = static_cast<uint8_t>(v > 255.0 ? 255.0 : v);
    }
  }
}

// The far end of the tube is about 10 rings of 105 units away; depths are
// compared against that.
uint32_t DepthColor(float depth, double farthest) {
  const double hue = std::fmin(std::fmax(depth / farthest, 0.0), 1.0) * (2.0 / 3.0);
  return orvalune::PackColor(orvalune::HueToColor(static_cast<float>(hue)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 6) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [WIDTH HEIGHT FRAMES ZOOM]\n", argv[0]);
    return 2;
  }
  const int width = argc == 6 ? std::atoi(argv[2]) : 800;
  const int height = argc == 6 ? std::atoi(argv[3]) : 600;
  const int frames = argc == 6 ? std::atoi(argv[4]) : 600;
  const double zoom = argc == 6 ? std::atof(argv[5]) : 1.0;
  if (width < 1 || height < 1 || width > 16384 || height > 16384 || frames < 1 || !(zoom > 0)) {
    std::fprintf(stderr, "mesh_plot: size 1..16384, at least one frame, zoom above 0\n");
    return 2;
  }

  const orvalune::ModuleInfo* module = orvalune::QueryModuleInfo();
  orvalune::SetMillisecondSource(&VirtualClock);
  module->initialize();
  std::vector<uint32_t> rendered(640 * 480);
  orvalune::AudioFrame audio{};
  double carried = 0.0;
  for (int i = 0; i < frames; ++i) {
    FillSpectrum(audio, i);
    module->render(rendered.data(), 640, 480, 640, &audio);
    carried += 1000.0 / 60.0;
    const auto step = static_cast<uint32_t>(carried);
    carried -= step;
    virtualMillis += step;
  }

  // The mesh of the last frame, drawn with the library's own lines into a
  // frame of our own.
  const ProjectedVertex* grid = orvalune::TheTunnel.ProjectedGrid;
  double farthest = 1.0;
  for (int v = 0; v < orvalune::MeshVertices; ++v) farthest = std::fmax(farthest, grid[v].depth);

  std::vector<uint32_t> plot(static_cast<size_t>(width) * static_cast<size_t>(height));
  orvalune::CurrentFrame.Set(plot.data(), width, height, width);
  orvalune::CurrentFrame.Clear();
  const auto sx = [&](const ProjectedVertex& p) { return static_cast<float>(p.sx / zoom); };
  const auto sy = [&](const ProjectedVertex& p) { return static_cast<float>(p.sy / zoom); };
  const auto dim = [](uint32_t c) { return (c >> 2) & 0x3F3F3F; };
  for (int j = 0; j < MeshRings; ++j) {
    for (int i = 0; i < MeshSlices; ++i) {
      const ProjectedVertex& p = grid[MeshIndex(j, i)];
      if (p.depth <= 0.0f) continue;
      const uint32_t c = dim(DepthColor(p.depth, farthest));
      const ProjectedVertex& around = grid[MeshIndex((j + 1) % MeshRings, i)];
      orvalune::DrawLine(sx(p), sy(p), sx(around), sy(around), c,
                         dim(DepthColor(around.depth, farthest)));
      // The slice that has come back at the far end does not join its
      // neighbour at the camera.
      if (i + 1 < MeshSlices) {
        const ProjectedVertex& along = grid[MeshIndex(j, i + 1)];
        if (along.depth > p.depth) {
          orvalune::DrawLine(sx(p), sy(p), sx(along), sy(along), c,
                             dim(DepthColor(along.depth, farthest)));
        }
      }
    }
  }
  for (int v = 0; v < orvalune::MeshVertices; ++v) {
    const ProjectedVertex& p = grid[v];
    const int x = static_cast<int>(std::floor((p.sx / zoom + 1.0) * width / 2));
    const int y = static_cast<int>(std::floor((p.sy / zoom + 1.0) * height / 2));
    if (p.depth <= 0.0f || x < 1 || y < 1 || x >= width - 1 || y >= height - 1) continue;
    const uint32_t c = DepthColor(p.depth, farthest);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) plot[(y + dy) * width + x + dx] = c;
    }
  }

  const std::string error = orvalune::png::WritePng(argv[1], plot, width, height, width);
  if (!error.empty()) {
    std::fprintf(stderr, "mesh_plot: %s\n", error.c_str());
    return 1;
  }
  std::printf("wrote %s (%dx%d, mesh after %d frames, travel %.3f, far depth %.1f)\n", argv[1],
              width, height, frames, orvalune::TheTunnel.travel, farthest);
  return 0;
}
