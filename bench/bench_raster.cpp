// DrawLine and DrawSprite, reference against fast, on the two frame sizes
// that matter (the host's classic window and full HD), the per-call set-up
// of a line alone, and a whole Render of a cleared frame for scale.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/module_info.h"
#include "raster/draw_line_plan.h"
#include "raster/draw_primitives.h"
#include "raster/draw_sprite_plan.h"
#include "raster/frame_target.h"
#include "raster/math_functions.h"
#include "raster/raster_tables.h"

namespace orvalune {
namespace {

struct FrameSize {
  int32_t width, height;
};
constexpr FrameSize FrameSizes[] = {{640, 480}, {1920, 1080}};

struct Implementation {
  const char* name;
  const DrawPrimitives* primitives;
};
const Implementation Implementations[] = {{"Reference", &ReferencePrimitives},
                                          {"Fast", &FastPrimitives}};

// A fixed generator so every run draws the same scene.
class SceneRandom {
 public:
  double Unit() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state_ >> 11) * 0x1.0p-53;
  }
  uint32_t DimColor() { return static_cast<uint32_t>(Unit() * 0x1000000) & 0x007F7F7Fu; }

 private:
  uint64_t state_ = 0x5EEDull;
};

struct LineCase {
  float x0, y0, x1, y1;
  uint32_t c0, c1;
};

// The tunnel's wires: a 60 x 60 mesh of short segments, ring and lengthwise
// neighbours, jittered so they take every slope.
std::vector<LineCase> MeshLines() {
  SceneRandom r;
  std::vector<LineCase> lines;
  for (int row = 0; row < 60; ++row) {
    for (int column = 0; column < 60; ++column) {
      const double x = (column + r.Unit() * 0.5) / 30.0 - 1.0;
      const double y = (row + r.Unit() * 0.5) / 30.0 - 1.0;
      const double angle = r.Unit() * 6.283185307179586;
      const double length = 0.02 + r.Unit() * 0.03;
      lines.push_back({static_cast<float>(x), static_cast<float>(y),
                       static_cast<float>(x + length * MathCos(angle)),
                       static_cast<float>(y + length * MathSin(angle)), r.DimColor(),
                       r.DimColor()});
    }
  }
  return lines;
}

// Overlay strokes: long lines across the frame, some leaving it.
std::vector<LineCase> LongLines() {
  SceneRandom r;
  std::vector<LineCase> lines;
  for (int i = 0; i < 256; ++i) {
    lines.push_back({static_cast<float>(r.Unit() * 2.4 - 1.2),
                     static_cast<float>(r.Unit() * 2.4 - 1.2),
                     static_cast<float>(r.Unit() * 2.4 - 1.2),
                     static_cast<float>(r.Unit() * 2.4 - 1.2), r.DimColor(), r.DimColor()});
  }
  return lines;
}

// What a frame of the tunnel asks of the line set-up: mostly short wires
// well inside (the mesh above), a few wires that cross an edge and are
// clipped, a few lying wholly off one side, and a few shorter than a pixel.
std::vector<LineCase> PlanMix() {
  std::vector<LineCase> lines = MeshLines();
  SceneRandom r;
  // Colour schemes paint whole rings or columns alike: in the line-heavy
  // scenes two wires in three have one colour at both ends.
  for (LineCase& l : lines) {
    if (r.Unit() < 2.0 / 3.0) l.c1 = l.c0;
  }
  const auto near = [&r](double at) { return static_cast<float>(at + (r.Unit() - 0.5) * 0.1); };
  for (int i = 0; i < 160; ++i) {
    const float inside = static_cast<float>(r.Unit() * 1.8 - 0.9);
    const float edge = i % 2 == 0 ? -1.0f : 1.0f;
    // across an edge: the start inside, the end past it
    if (i % 4 < 2) {
      lines.push_back(
          {near(edge * 0.97), inside, near(edge * 1.03), near(inside), r.DimColor(), r.DimColor()});
    } else {
      lines.push_back(
          {inside, near(edge * 0.97), near(inside), near(edge * 1.03), r.DimColor(), r.DimColor()});
    }
    // wholly beyond one edge
    if (i % 4 < 2) {
      lines.push_back(
          {near(edge * 1.2), inside, near(edge * 1.2), near(inside), r.DimColor(), r.DimColor()});
    } else {
      lines.push_back(
          {inside, near(edge * 1.2), near(inside), near(edge * 1.2), r.DimColor(), r.DimColor()});
    }
  }
  for (int i = 0; i < 80; ++i) {  // far from the edges, at most a pixel long
    const float x = static_cast<float>(r.Unit() * 1.8 - 0.9);
    const float y = static_cast<float>(r.Unit() * 1.8 - 0.9);
    lines.push_back({x, y, static_cast<float>(x + (r.Unit() - 0.5) * 0.003),
                     static_cast<float>(y + (r.Unit() - 0.5) * 0.003), r.DimColor(), r.DimColor()});
  }
  // Interleaved as a frame draws them, so no branch sees a long run of one kind.
  for (size_t i = lines.size() - 1; i > 0; --i) {
    std::swap(lines[i], lines[static_cast<size_t>(r.Unit() * static_cast<double>(i + 1))]);
  }
  return lines;
}

struct SpriteCase {
  float cx, cy, size;
  uint32_t color;
  SpriteHandle sprite;
};

// Glows of sparks and dots: a few to a few dozen pixels across.
std::vector<SpriteCase> SmallSprites() {
  SceneRandom r;
  const SpriteHandle sprites[] = {GlowSprite, DiscSprite, StarSprite};
  std::vector<SpriteCase> cases;
  for (int i = 0; i < 512; ++i) {
    cases.push_back({static_cast<float>(r.Unit() * 2.0 - 1.0),
                     static_cast<float>(r.Unit() * 2.0 - 1.0),
                     static_cast<float>(0.01 + r.Unit() * 0.04), r.DimColor(), sprites[i % 3]});
  }
  return cases;
}

// What a frame of glows asks of the sprite set-up: mostly small sprites
// inside (the glows above), a few across an edge, a few wholly off one
// side and a few narrower than a pixel.
std::vector<SpriteCase> PlanSpriteMix() {
  std::vector<SpriteCase> cases = SmallSprites();
  SceneRandom r;
  for (int i = 0; i < 64; ++i) {
    const float inside = static_cast<float>(r.Unit() * 1.8 - 0.9);
    const float edge = i % 2 == 0 ? -1.0f : 1.0f;
    const float across = static_cast<float>(edge * (0.98 + r.Unit() * 0.04));
    const float beyond = static_cast<float>(edge * (1.1 + r.Unit() * 0.2));
    const float size = static_cast<float>(0.01 + r.Unit() * 0.04);
    if (i % 4 < 2) {
      cases.push_back({across, inside, size, r.DimColor(), GlowSprite});
      cases.push_back({beyond, inside, size, r.DimColor(), GlowSprite});
    } else {
      cases.push_back({inside, across, size, r.DimColor(), GlowSprite});
      cases.push_back({inside, beyond, size, r.DimColor(), GlowSprite});
    }
    cases.push_back({inside, static_cast<float>(r.Unit() * 1.8 - 0.9),
                     static_cast<float>(0.0002 + r.Unit() * 0.002), r.DimColor(), GlowSprite});
  }
  // Interleaved as a frame draws them, so no branch sees a long run of one kind.
  for (size_t i = cases.size() - 1; i > 0; --i) {
    std::swap(cases[i], cases[static_cast<size_t>(r.Unit() * static_cast<double>(i + 1))]);
  }
  return cases;
}

std::vector<SpriteCase> FrameFillingSprites() {
  return {{0.0f, 0.0f, 2.0f, 0x00406080u, GlowSprite}};
}

// The frame under test, cleared outside the timed region.
struct BenchFrame {
  explicit BenchFrame(FrameSize size)
      : pixels(static_cast<size_t>(size.width) * size.height), size(size) {
    BuildRasterTables();
    Reset();
  }
  void Reset() {
    CurrentFrame.Set(pixels.data(), size.width, size.height, size.width);
    CurrentFrame.Clear();
  }
  std::vector<uint32_t> pixels;
  FrameSize size;
};

void RunLines(benchmark::State& state, FrameSize size, const Implementation& impl,
              const std::vector<LineCase>& lines) {
  BenchFrame frame(size);
  for (auto _ : state) {
    state.PauseTiming();
    frame.Reset();
    state.ResumeTiming();
    for (const LineCase& l : lines) impl.primitives->drawLine(l.x0, l.y0, l.x1, l.y1, l.c0, l.c1);
    benchmark::DoNotOptimize(frame.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}

// PlanLine alone, reported as the time per line.
void RunPlans(benchmark::State& state, FrameSize size, const std::vector<LineCase>& lines) {
  BenchFrame frame(size);
  for (auto _ : state) {
    int64_t drawn = 0;
    for (const LineCase& l : lines) {
      LinePlan plan;
      if (PlanLine(l.x0, l.y0, l.x1, l.y1, l.c0, l.c1, plan)) {
        drawn += plan.count + plan.pos + plan.color[0] + plan.colorStep[2];
      }
    }
    benchmark::DoNotOptimize(drawn);
  }
  state.counters["per_line"] = benchmark::Counter(
      static_cast<double>(lines.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// PlanSprite alone, reported as the time per sprite.
void RunSpritePlans(benchmark::State& state, FrameSize size,
                    const std::vector<SpriteCase>& sprites) {
  BenchFrame frame(size);
  for (auto _ : state) {
    int64_t drawn = 0;
    for (const SpriteCase& s : sprites) {
      SpritePlan plan;
      if (PlanSprite(s.cx, s.cy, s.size, plan)) {
        drawn += plan.x0 + plan.rows + plan.uStart + plan.vStep;
      }
    }
    benchmark::DoNotOptimize(drawn);
  }
  state.counters["per_sprite"] = benchmark::Counter(
      static_cast<double>(sprites.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RunSprites(benchmark::State& state, FrameSize size, const Implementation& impl,
                const std::vector<SpriteCase>& sprites) {
  BenchFrame frame(size);
  for (auto _ : state) {
    state.PauseTiming();
    frame.Reset();
    state.ResumeTiming();
    for (const SpriteCase& s : sprites) {
      impl.primitives->drawSprite(s.cx, s.cy, s.size, s.color, s.sprite);
    }
    benchmark::DoNotOptimize(frame.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sprites.size()));
}

void RunRender(benchmark::State& state, FrameSize size) {
  BenchFrame frame(size);
  Initialize();
  AudioFrame audio{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        Render(frame.pixels.data(), size.width, size.height, size.width, &audio));
    benchmark::ClobberMemory();
  }
}

std::string SizeName(FrameSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

const bool registered = [] {
  static const std::vector<LineCase> mesh = MeshLines();
  static const std::vector<LineCase> strokes = LongLines();
  static const std::vector<SpriteCase> small = SmallSprites();
  static const std::vector<SpriteCase> filling = FrameFillingSprites();
  static const std::vector<LineCase> planMix = PlanMix();
  static const std::vector<SpriteCase> spritePlanMix = PlanSpriteMix();
  for (const FrameSize size : FrameSizes) {
    benchmark::RegisterBenchmark(("PlanLine/Mix/" + SizeName(size)).c_str(), RunPlans, size,
                                 planMix)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("PlanSprite/Mix/" + SizeName(size)).c_str(), RunSpritePlans, size,
                                 spritePlanMix)
        ->Unit(benchmark::kMicrosecond);
    for (const Implementation& impl : Implementations) {
      const std::string suffix = std::string("/") + impl.name + "/" + SizeName(size);
      benchmark::RegisterBenchmark(("DrawLine/Mesh" + suffix).c_str(), RunLines, size, impl, mesh)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("DrawLine/Long" + suffix).c_str(), RunLines, size, impl,
                                   strokes)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("DrawSprite/Small" + suffix).c_str(), RunSprites, size, impl,
                                   small)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("DrawSprite/FrameFilling" + suffix).c_str(), RunSprites, size,
                                   impl, filling)
          ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark(("Render/Cleared/" + SizeName(size)).c_str(), RunRender, size)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
}  // namespace orvalune
