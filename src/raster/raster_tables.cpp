#include "raster/raster_tables.h"

#include "raster/math_functions.h"
#include "raster/scalar_math.h"

namespace orvalune {

LaneEntry ScaleTable[TableEntries];
LaneEntry CoverageTable[TableEntries];
CoveragePair CoveragePairs[TableEntries - 1];
uint32_t GlowSprite[SpriteTexels];
uint32_t DiscSprite[SpriteTexels];
uint32_t StarSprite[SpriteTexels];

namespace {

// What is found of each of the three sprites when they are built, in the
// order GlowSprite, DiscSprite, StarSprite.
struct KnownSprite {
  TexelSpan spans[SpriteSize];
  // Aligned so that each row fills two whole cache lines.
  alignas(64) uint8_t grey[SpriteTexels];
};
KnownSprite Known[3];
bool SpansBuilt = false;

LaneEntry FourLanes(int32_t value) {
  const auto v = static_cast<uint16_t>(value);
  return LaneEntry{{v, v, v, v}};
}

// A raised-cosine disc: 253 at the centre, 0 from a radius of about 62.
int32_t GlowTexel(double x, double y) {
  const double d = MathSqrt(x * x + y * y);
  const double t = 255.0 - 4.0 * d;
  if (TruncToInt(t) < 0) return 0;
  return TruncToInt(127.0 * (1.0 - MathCos(t * 0.0122718359375f)));
}

// Solid out to a radius of 32, then a linear edge down to the rim.
int32_t DiscTexel(double x, double y) {
  if (x * x + y * y > 4096.0) return 0;
  const int32_t v = TruncToInt(512.0 - 8.0 * MathSqrt(x * x + y * y));
  return v > 255 ? 255 : v;
}

// Seven points where the sine term vanishes, reaching out to the rim; the
// angle is measured from the y axis.
int32_t StarTexel(double x, double y) {
  const double sx = x * 0.015873015873015872;
  const double sy = y * 0.015873015873015872;
  const double r = MathSqrt(sx * sx + sy * sy);
  const double s = (MathSin(7.0 * MathAtan2(x, y)) + 1.0) * 0.5;
  // r^0.000002 is 1 everywhere but the centre, where it is 0.
  double a = 1.0 - r * MathSqrt(s + 0.1089f * MathPow(r, 0.000002f)) * 3.0303030303030303;
  if (a > 1.0) a = 1.0;
  if (a < 0.0) a = 0.0;
  return TruncToInt(127.5 * (1.0 - MathCos(a * 3.14159f)));
}

template <typename TexelRule>
void BuildSprite(uint32_t* texels, TexelRule rule) {
  for (int y = -64; y < 64; ++y) {
    for (int x = -64; x < 64; ++x) {
      const auto v = static_cast<uint32_t>(rule(x, y));
      texels[(y + 64) * SpriteSize + (x + 64)] = v * 0x01010101u;
    }
  }
}

// Each row's first and last non-zero texel, found from the texels
// themselves so a span can never leave out light.
void FindSpans(const uint32_t* texels, TexelSpan* spans) {
  for (int row = 0; row < SpriteSize; ++row) {
    const uint32_t* line = texels + row * SpriteSize;
    int begin = 0;
    while (begin < SpriteSize && line[begin] == 0) ++begin;
    int end = SpriteSize;
    while (end > begin && line[end - 1] == 0) --end;
    if (begin == end) begin = end = 0;
    spans[row] = TexelSpan{static_cast<uint8_t>(begin), static_cast<uint8_t>(end)};
  }
}

// The grey value of every texel; the sprites are built grey, with the same
// value in the three channels a tint reads.
void PackGrey(const uint32_t* texels, uint8_t* grey) {
  for (int i = 0; i < SpriteTexels; ++i) grey[i] = static_cast<uint8_t>(texels[i]);
}

}  // namespace

void BuildRasterTables() {
  for (int k = 0; k < TableEntries; ++k) {
    CoverageTable[k] = FourLanes(TruncToInt(256.0 * MathPow(k * 0.00390625, 0.5)));
  }
  for (int f = 0; f < TableEntries - 1; ++f) {
    for (int lane = 0; lane < 4; ++lane) {
      CoveragePairs[f].lane[lane] = CoverageTable[256 - f].lane[lane];
      CoveragePairs[f].lane[4 + lane] = CoverageTable[f].lane[lane];
    }
  }
  for (int k = 0; k < TableEntries; ++k) ScaleTable[k] = FourLanes(k);
  BuildSprite(GlowSprite, GlowTexel);
  BuildSprite(DiscSprite, DiscTexel);
  BuildSprite(StarSprite, StarTexel);
  const uint32_t* const sprites[] = {GlowSprite, DiscSprite, StarSprite};
  for (int i = 0; i < 3; ++i) {
    FindSpans(sprites[i], Known[i].spans);
    PackGrey(sprites[i], Known[i].grey);
  }
  SpansBuilt = true;
}

namespace {

const KnownSprite* KnownOf(SpriteHandle sprite) {
  if (!SpansBuilt) return nullptr;
  if (sprite == GlowSprite) return &Known[0];
  if (sprite == DiscSprite) return &Known[1];
  if (sprite == StarSprite) return &Known[2];
  return nullptr;
}

}  // namespace

const TexelSpan* NonZeroSpans(SpriteHandle sprite) {
  const KnownSprite* known = KnownOf(sprite);
  return known != nullptr ? known->spans : nullptr;
}

const uint8_t* GreyTexels(SpriteHandle sprite) {
  const KnownSprite* known = KnownOf(sprite);
  return known != nullptr ? known->grey : nullptr;
}

}  // namespace orvalune
