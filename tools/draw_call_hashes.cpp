// Prints one hash of every drawing call each benchmark scene makes over a
// run of frames, and one of a stretch of simulated play: every argument bit
// for bit, in order.  Work that must not change a single call (speeding up
// the geometry, the patterns or the overlays) compares the output before and
// after:
//
//   draw_call_hashes [FRAMES [SOAK_HOURS]] > after.txt; diff before.txt after.txt
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "raster/draw_primitives.h"
#include "render_scene.h"
#include "soak_run.h"

namespace orvalune {
namespace {

constexpr uint64_t HashStart = 1469598103934665603ull;  // FNV-1a

struct CallHash {
  uint64_t hash = HashStart;
  uint64_t calls = 0;

  void Mix(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  }
};

CallHash current;

void HashLine(float x0, float y0, float x1, float y1, uint32_t color0, uint32_t color1) {
  const float ends[] = {x0, y0, x1, y1};
  current.Mix(ends, sizeof ends);
  current.Mix(&color0, sizeof color0);
  current.Mix(&color1, sizeof color1);
  ++current.calls;
}

void HashSprite(float cx, float cy, float size, uint32_t color, SpriteHandle sprite) {
  const float place[] = {cx, cy, size};
  current.Mix(place, sizeof place);
  current.Mix(&color, sizeof color);
  // The texture by name: its address changes from build to build.
  const int32_t texture = sprite == GlowSprite   ? 1
                          : sprite == DiscSprite ? 2
                          : sprite == StarSprite ? 3
                                                 : 4;
  current.Mix(&texture, sizeof texture);
  ++current.calls;
}

void Print(const char* name, const char* variant) {
  std::printf("%s%s%s %016llx %llu\n", name, *variant != '\0' ? "/" : "", variant,
              static_cast<unsigned long long>(current.hash),
              static_cast<unsigned long long>(current.calls));
}

}  // namespace
}  // namespace orvalune

int main(int argc, char** argv) {
  using namespace orvalune;
  const int frames = argc > 1 ? std::atoi(argv[1]) : 40;
  const double soakHours = argc > 2 ? std::atof(argv[2]) : 0.05;
  if (frames < 1 || !(soakHours >= 0.0)) {
    std::fprintf(stderr, "usage: draw_call_hashes [FRAMES >= 1 [SOAK_HOURS >= 0]]\n");
    return 2;
  }
  const DrawPrimitives hashing{&HashLine, &HashSprite};
  std::vector<uint32_t> pixels(640 * 480);
  for (const bench::SceneSetup& setup : bench::AllScenes()) {
    for (const bench::TunnelWidth width :
         {bench::TunnelWidth::Narrowest, bench::TunnelWidth::Widest}) {
      bench::SetUpScene(setup, width);
      SetDrawPrimitives(hashing);
      current = CallHash{};
      for (int f = 0; f < frames; ++f) {
        Render(pixels.data(), 640, 480, 640, &bench::SceneAudio());
        bench::SetClock(bench::Clock() + 16 + static_cast<uint32_t>(f % 3));
      }
      Print(setup.name.c_str(), bench::NameOf(width));
    }
  }
  if (soakHours > 0.0) {
    SetDrawPrimitives(hashing);
    current = CallHash{};
    soak::Options options;
    options.hours = soakHours;
    options.checkEveryFrames = 1 << 30;
    options.width = 64;
    options.height = 48;
    soak::Run(options, nullptr);
    Print("soak", "");
  }
  return 0;
}
