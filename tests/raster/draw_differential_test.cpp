// Random lines and sprites drawn by the reference and by the fast
// primitives of every SIMD level the process has, each also queued and
// drawn band by band, into guarded frames of odd sizes and pitches,
// compared by checksum case by case.
//
// A failing case names its number; ORVALUNE_DRAW_CASE=n replays that case
// alone and ORVALUNE_DRAW_CASES=n changes how many run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "guarded_frame.h"
#include "raster/banded_drawing.h"
#include "raster/draw_implementations.h"
#include "raster/draw_sprite_plan.h"
#include "raster/raster_tables.h"
#include "simd_levels.h"

namespace orvalune {
namespace {

using rastertest::GuardedFrame;

// The fast primitives of each level the process has, one after another.
template <typename Check>
void AtEveryLevel(Check check) {
  for (const SimdLevel level : testing::ProcessLevels()) {
    ASSERT_EQ(SelectDrawKernels(level), level);
    check(level);
  }
  SelectDrawKernels(ProcessSimdLevel());
}

// CRC-32 (IEEE), a word at a time through four slicing tables.  Plain
// arrays and pointers: the sanitizer build runs this unoptimised.
struct CrcTables {
  uint32_t t[4][256];
  CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) {
      for (int k = 1; k < 4; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
    }
  }
};

uint32_t Crc32(const std::vector<uint32_t>& words) {
  static const CrcTables tables;
  const uint32_t(*t)[256] = tables.t;
  uint32_t crc = 0xFFFFFFFFu;
  const uint32_t* w = words.data();
  for (const uint32_t* end = w + words.size(); w != end; ++w) {
    crc ^= *w;  // the word's bytes in little-endian order
    crc =
        t[3][crc & 0xFFu] ^ t[2][(crc >> 8) & 0xFFu] ^ t[1][(crc >> 16) & 0xFFu] ^ t[0][crc >> 24];
  }
  return ~crc;
}

// splitmix64: every case draws from its own stream, so a case replays alone.
class CaseRandom {
 public:
  explicit CaseRandom(uint64_t seed)
      : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int32_t Int(int32_t lo, int32_t hi) {  // lo..hi inclusive
    return lo + static_cast<int32_t>(Next() % static_cast<uint64_t>(hi - lo + 1));
  }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  bool OneIn(int n) { return Int(0, n - 1) == 0; }
  uint32_t Color() {
    switch (Int(0, 3)) {
      case 0:
        return 0x00FFFFFFu;
      case 1:
        return static_cast<uint32_t>(Next()) & 0x00FFFFFFu;
      case 2:
        return static_cast<uint32_t>(Next()) & 0x003F3F3Fu;  // dim, the common case
      default:
        return static_cast<uint32_t>(Next());  // top byte set: must be ignored
    }
  }

 private:
  uint64_t state_;
};

// A normalised coordinate of the kinds callers produce and worse: on the
// frame, on its edges, just outside, far outside, huge, infinite, NaN.
float Coordinate(CaseRandom& r, int32_t pixels) {
  const double half = pixels > 0 ? pixels * 0.5 : 1.0;
  switch (r.Int(0, 15)) {
    case 0:
      return -1.0f;
    case 1:
      return 1.0f;
    case 2:
      return static_cast<float>(r.Int(-2, pixels + 2) / half - 1.0);  // whole pixels
    case 3:
      return static_cast<float>((r.Int(-2, pixels + 2) + r.Int(0, 7) / 8.0) / half - 1.0);
    case 4:
      return static_cast<float>((r.Unit() - 0.5) * 40.0);
    case 5:
      return static_cast<float>((r.Unit() - 0.5) * 2e6);
    case 6:
      return static_cast<float>((r.Unit() - 0.5) * 1e30);
    case 7: {
      const float extremes[] = {std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::max(),
                                -3e38f,
                                1e-40f};
      return extremes[r.Int(0, 5)];
    }
    case 8:  // the last column or row
      return static_cast<float>((pixels - 1) / half - 1.0);
    default:
      return static_cast<float>((r.Unit() - 0.5) * 2.6);
  }
}

float SpriteSizeFor(CaseRandom& r) {
  switch (r.Int(0, 9)) {
    case 0:
      return 0.0001f;
    case 1:
      return 0.00011f;
    case 2:
      return static_cast<float>(std::pow(10.0, r.Unit() * 8.0 - 6.0));  // 1e-6..100
    case 3: {
      const float odd[] = {0.0f,
                           -0.5f,
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           1e30f,
                           2e5f};
      return odd[r.Int(0, 5)];
    }
    default:
      return static_cast<float>(r.Unit() * r.Unit() * 2.5);
  }
}

// A texture that is not grey, so lane-by-lane tinting is held to the
// reference too.
const uint32_t* ColoredTexture() {
  static const std::vector<uint32_t> texels = [] {
    std::vector<uint32_t> t(SpriteTexels);
    CaseRandom r(0xC0105ull);
    for (uint32_t& texel : t) texel = static_cast<uint32_t>(r.Next());
    return t;
  }();
  return texels.data();
}

enum class Kind { Lines, Sprites };

struct DrawCase {
  int32_t width, height, pitch;
  uint32_t fillSeed;
};

DrawCase FrameFor(CaseRandom& r) {
  DrawCase c;
  c.width = r.OneIn(40) ? r.Int(-2, 0) : r.Int(1, r.OneIn(4) ? 300 : 64);
  c.height = r.OneIn(40) ? r.Int(-2, 0) : r.Int(1, r.OneIn(4) ? 200 : 48);
  c.pitch = (c.width > 0 ? c.width : 1) + r.Int(0, 5);
  c.fillSeed = static_cast<uint32_t>(r.Next());
  return c;
}

// Draws case n with one implementation into a fresh frame and returns the
// checksum of the whole buffer, guards included.  With bandRows, the calls
// are queued and drawn in bands of that many rows instead.
uint32_t RunCase(Kind kind, uint64_t n, const DrawPrimitives& implementation, bool* guardsIntact,
                 int32_t bandRows = 0) {
  CaseRandom r(n * 2 + (kind == Kind::Sprites ? 1 : 0));
  const DrawCase c = FrameFor(r);
  GuardedFrame frame(c.width, c.height, c.pitch);
  CaseRandom fill(c.fillSeed);
  const bool dark = fill.OneIn(2);
  for (int32_t y = 0; y < c.height && !dark; ++y) {
    uint32_t* row = &frame.At(0, y);
    for (int32_t x = 0; x < c.width; x += 2) {
      const uint64_t two = fill.Next();
      row[x] = static_cast<uint32_t>(two);
      if (x + 1 < c.width) row[x + 1] = static_cast<uint32_t>(two >> 32);
    }
  }
  const DrawPrimitives previous = SetDrawPrimitives(implementation);
  if (bandRows > 0) BeginBandedDrawing(bandRows, false);
  const DrawPrimitives primitives = CurrentDrawPrimitives();
  const int operations = r.Int(1, 8);
  for (int k = 0; k < operations; ++k) {
    if (kind == Kind::Lines) {
      const float x0 = Coordinate(r, c.width), y0 = Coordinate(r, c.height);
      float x1 = Coordinate(r, c.width), y1 = Coordinate(r, c.height);
      if (r.OneIn(6)) {  // along a row or a column, often the frame's last
        if (r.OneIn(2)) {
          y1 = y0;
        } else {
          x1 = x0;
        }
      } else if (r.OneIn(5)) {  // short lines, as the mesh draws them
        x1 = static_cast<float>(x0 + (r.Unit() - 0.5) * 0.1);
        y1 = static_cast<float>(y0 + (r.Unit() - 0.5) * 0.1);
      }
      // One colour end to end, as most of the mesh's wires are, keeps the
      // accumulators still: the fast line has a path of its own for that.
      const uint32_t c0 = r.Color();
      const uint32_t c1 = r.OneIn(3) ? c0 : r.Color();
      primitives.drawLine(x0, y0, x1, y1, c0, c1);
    } else {
      const float cx = Coordinate(r, c.width), cy = Coordinate(r, c.height);
      const float size = SpriteSizeFor(r);
      const uint32_t color = r.Color();
      const SpriteHandle sprites[] = {GlowSprite, DiscSprite, StarSprite, ColoredTexture()};
      primitives.drawSprite(cx, cy, size, color, sprites[r.Int(0, 3)]);
    }
  }
  if (bandRows > 0) FinishBandedDrawing();
  SetDrawPrimitives(previous);
  *guardsIntact = frame.GuardsIntact();
  return Crc32(frame.Buffer());
}

uint64_t EnvironmentNumber(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

void RunCases(Kind kind) {
  rastertest::EnsureRasterTables();
  const char* single = std::getenv("ORVALUNE_DRAW_CASE");
  const uint64_t begin = single != nullptr ? std::strtoull(single, nullptr, 10) : 0;
  const uint64_t end =
      single != nullptr ? begin + 1 : EnvironmentNumber("ORVALUNE_DRAW_CASES", 3000);
  int failures = 0;
  for (uint64_t n = begin; n < end && failures < 10; ++n) {
    bool referenceGuards = false;
    const uint32_t reference = RunCase(kind, n, ReferencePrimitives, &referenceGuards);
    EXPECT_TRUE(referenceGuards) << "case " << n << ": the reference wrote outside the frame";
    // Bands from a single row up to more than most of the frames hold.
    const auto bandRows = static_cast<int32_t>(1 + n % 3 * (n % 11));
    bool ok = referenceGuards;
    AtEveryLevel([&](SimdLevel level) {
      bool fastGuards = false, bandedGuards = false;
      const uint32_t fast = RunCase(kind, n, FastPrimitives, &fastGuards);
      const uint32_t banded = RunCase(kind, n, FastPrimitives, &bandedGuards, bandRows);
      const bool same = reference == fast && reference == banded && fastGuards && bandedGuards;
      ok = ok && same;
      EXPECT_TRUE(same) << "case " << n << " at " << SimdLevelName(level) << ": reference crc "
                        << std::hex << reference << " fast crc " << fast << " banded crc " << banded
                        << std::dec << " (bands of " << bandRows << " rows)"
                        << (fastGuards ? "" : ", fast path wrote outside the frame")
                        << (bandedGuards ? "" : ", banded drawing wrote outside the frame")
                        << "; replay with ORVALUNE_DRAW_CASE=" << n;
    });
    failures += !ok;
  }
}

TEST(DrawDifferentialTest, RandomLinesMatchTheReference) { RunCases(Kind::Lines); }

TEST(DrawDifferentialTest, RandomSpritesMatchTheReference) { RunCases(Kind::Sprites); }

// The largest frames: long major axes and positions far up the 17.15 range.
TEST(DrawDifferentialTest, FramesSixteenThousandPixelsLong) {
  rastertest::EnsureRasterTables();
  struct Shape {
    int32_t width, height;
  };
  const Shape shapes[] = {{16384, 3}, {3, 16384}};
  AtEveryLevel([&](SimdLevel level) {
    for (const Shape& s : shapes) {
      uint32_t crc[2];
      const DrawPrimitives* implementations[] = {&ReferencePrimitives, &FastPrimitives};
      for (int i = 0; i < 2; ++i) {
        GuardedFrame frame(s.width, s.height, s.width + 1);
        const DrawPrimitives& p = *implementations[i];
        p.drawLine(-1.0f, -1.0f, 1.0f, 1.0f, 0x00FFFFFFu, 0x00102030u);
        p.drawLine(1.0f, -0.3f, -1.0f, 0.4f, 0x00FF00FFu, 0x0000FF00u);
        p.drawLine(-2.0f, 1.0f, 2.0f, 1.0f, 0x00FFFFFFu, 0x00FFFFFFu);
        p.drawSprite(0.999f, 0.999f, 0.05f, 0x00FFFFFFu, GlowSprite);
        p.drawSprite(0.0f, 0.0f, 2.5f, 0x00808080u, DiscSprite);
        EXPECT_TRUE(frame.GuardsIntact()) << s.width << " x " << s.height;
        EXPECT_GT(frame.CountNot(0), s.width * s.height / 2);
        crc[i] = Crc32(frame.Buffer());
      }
      EXPECT_EQ(crc[0], crc[1]) << s.width << " x " << s.height << " at " << SimdLevelName(level);
    }
  });
}

// Glows a few pixels across cut by the frame's right edge, in frames whose
// buffer ends with the last pixel: the fast path adds a sprite's last
// pixels in a group of four where the group stays in the frame row, and
// one or two at a time where it would not.  Nothing past the frame may be
// touched (the sanitizer build reports a write past the buffer).
TEST(DrawDifferentialTest, SmallSpritesAtTheRightEdgeStayInTheFrame) {
  rastertest::EnsureRasterTables();
  constexpr int32_t Widths[] = {1, 2, 3, 5, 6, 7, 33};
  constexpr int32_t Height = 6;
  int cut[4] = {};
  for (const int32_t width : Widths) {
    for (int32_t size = 1; size <= 12; ++size) {
      for (int32_t past = 0; past < 8; ++past) {
        // The sprite's left edge on a whole pixel, past pixels short of
        // the frame's right edge, its bottom on the frame's last row.
        const double pixels = size;
        const float cx = static_cast<float>((width - past + pixels * 0.5) / (width * 0.5) - 1.0);
        const float cy = static_cast<float>((Height - 1 + 0.5) / (Height * 0.5) - 1.0);
        const float scale = static_cast<float>(2.0 * pixels / width);
        uint32_t crc[2];
        const DrawPrimitives* implementations[] = {&ReferencePrimitives, &FastPrimitives};
        for (int i = 0; i < 2; ++i) {
          std::vector<uint32_t> buffer(static_cast<size_t>(width) * Height, 0x00F0E0D0u);
          CurrentFrame.Set(buffer.data(), width, Height, width);
          SpritePlan plan;
          if (i == 0 && PlanSprite(cx, cy, scale, plan) && plan.x0 + plan.columns == width) {
            ++cut[plan.columns < 4 ? plan.columns : 0];
          }
          implementations[i]->drawSprite(cx, cy, scale, 0x00FFFFFFu, GlowSprite);
          crc[i] = Crc32(buffer);
        }
        EXPECT_EQ(crc[0], crc[1]) << width << " pixels wide, sprite of " << size << " at " << past
                                  << " from the edge";
      }
    }
  }
  CurrentFrame.Set(nullptr, 0, 0, 0);
  // The sweep has to reach the ends of one, two and three pixels.
  EXPECT_GT(cut[1], 0);
  EXPECT_GT(cut[2], 0);
  EXPECT_GT(cut[3], 0);
}

// Does the sprite's last column fall back to a lower texel column than
// the one before it, wrapping past 127?
bool ColumnsWrap(const SpritePlan& plan) {
  uint32_t u = plan.uStart;
  for (int32_t i = 1; i < plan.columns; ++i, u += plan.uStep) {
    if (TexelIndex(u + plan.uStep) < TexelIndex(u)) return true;
  }
  return false;
}

// The three sprites' rows start and end with zero texels, so only part of
// each row adds light.  Sprites whose width is a power of two placed on
// whole pixels step to exactly 128 texels at their last column, which wraps
// to column 0; the same holds down the rows.  The widest run past the
// frame on either side and across several strips of the fast path's
// column lookup; the narrowest step across half the texture per pixel.
TEST(DrawDifferentialTest, PartlyDarkRowsWithWrappedColumns) {
  rastertest::EnsureRasterTables();
  constexpr int32_t Width = 1024, Height = 128;
  constexpr uint32_t Background = 0x00102030u;
  const SpriteHandle sprites[] = {GlowSprite, DiscSprite, StarSprite};
  CaseRandom r(0x5BA115ull);
  int wrapped = 0, acrossStrips = 0, lit = 0;
  for (int k = 1; k <= 11; ++k) {
    const double pixels = static_cast<double>(1 << k);
    const float size = static_cast<float>(2.0 * pixels / Width);
    for (int n = 0; n < 12; ++n) {
      // Left and top edges on whole pixels, from fully off one side to
      // past the other; every fourth case off the pixel grid.
      double left = r.Int(static_cast<int32_t>(-pixels), Width);
      double top = r.Int(static_cast<int32_t>(-pixels * Height / Width), Height);
      if (n % 4 == 3) {
        left += r.Unit();
        top += r.Unit();
      }
      const float cx = static_cast<float>((left + pixels * 0.5) / (Width * 0.5) - 1.0);
      const float cy =
          static_cast<float>((top + pixels * 0.5 * Height / Width) / (Height * 0.5) - 1.0);
      const SpriteHandle sprite = sprites[(k + n) % 3];
      const uint32_t color = r.Color();
      uint32_t reference = 0;
      bool referenceGuards = false;
      {
        GuardedFrame frame(Width, Height, Width + 3, Background);
        SpritePlan plan;
        if (PlanSprite(cx, cy, size, plan)) {
          wrapped += ColumnsWrap(plan);
          acrossStrips += plan.columns > 512;
        }
        ReferencePrimitives.drawSprite(cx, cy, size, color, sprite);
        referenceGuards = frame.GuardsIntact();
        reference = Crc32(frame.Buffer());
        lit += frame.CountNot(Background) > 0;
      }
      EXPECT_TRUE(referenceGuards);
      AtEveryLevel([&](SimdLevel level) {
        GuardedFrame frame(Width, Height, Width + 3, Background);
        FastPrimitives.drawSprite(cx, cy, size, color, sprite);
        EXPECT_TRUE(Crc32(frame.Buffer()) == reference && frame.GuardsIntact())
            << "sprite " << (k + n) % 3 << " at (" << cx << ", " << cy << ") size " << size
            << " at " << SimdLevelName(level);
      });
    }
  }
  // The sweep has to reach the cases it is for.
  EXPECT_GT(wrapped, 40);
  EXPECT_GT(acrossStrips, 10);
  EXPECT_GT(lit, 60);
}

}  // namespace
}  // namespace orvalune
