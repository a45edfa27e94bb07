// DrawLine and DrawSprite with any coordinates (huge, infinite, NaN), sizes
// and colours, drawn by the reference and by the fast primitives of a SIMD
// level the input's length picks into guarded frames: nothing outside the
// visible pixels may change, and both must give the same pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "platform/simd_level.h"
#include "raster/draw_implementations.h"
#include "raster/draw_primitives.h"
#include "raster/frame_target.h"
#include "raster/raster_tables.h"

namespace {

constexpr uint32_t Guard = 0x3CC35AA5u;

struct GuardedFrame {
  int32_t width, height, pitch;
  std::vector<uint32_t> buffer;
  size_t start;

  GuardedFrame(int32_t w, int32_t h, int32_t p) : width(w), height(h), pitch(p) {
    start = static_cast<size_t>(p) * 2;
    buffer.assign(static_cast<size_t>(p) * static_cast<size_t>(h) + 2 * start, Guard);
    for (int32_t y = 0; y < h; ++y) {
      // Only the visible part of a row is cleared, so the padding up to the pitch keeps Guard and
      // is checked too.
      std::memset(&buffer[start + static_cast<size_t>(y) * p], 0, sizeof(uint32_t) * w);
    }
  }
  uint32_t* Pixels() { return buffer.data() + start; }
  void CheckGuards() const {
    for (size_t i = 0; i < buffer.size(); ++i) {
      const bool inFrame = i >= start && i < start + static_cast<size_t>(pitch) * height;
      // The test of inFrame comes first, as i - start would wrap round for the leading guard rows.
      // In the example above, word 11 is column 3, not below 3, so it must still hold Guard.
      const bool visible = inFrame && static_cast<int32_t>((i - start) % pitch) < width;
      if (!visible && buffer[i] != Guard) std::abort();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvalune;
  static bool tablesBuilt = false;
  if (!tablesBuilt) {
    BuildRasterTables();
    tablesBuilt = true;
  }
  fuzz::FuzzInput input(data, size);
  const int32_t width = input.Range(1, 160);
  const int32_t height = input.Range(1, 120);
  const int32_t pitch = width + input.Range(0, 9);
  GuardedFrame reference(width, height, pitch);
  GuardedFrame fast(width, height, pitch);
  const SpriteHandle sprites[] = {GlowSprite, DiscSprite, StarSprite};

  // The length, so that the seeds keep their meaning.
  const int levels = static_cast<int>(ProcessSimdLevel()) + 1;
  // The remainder stays within 0..ProcessSimdLevel(): with three levels, a length of 7 picks level
  // 1.
  SelectDrawKernels(static_cast<SimdLevel>(size % static_cast<size_t>(levels)));
  const DrawPrimitives installed = CurrentDrawPrimitives();
  for (int call = 0; call < 64 && !input.Empty(); ++call) {
    const bool line = (input.Take<uint8_t>() & 1u) != 0;
    // Separate initialisers read the bytes in a fixed order; as arguments of one call their order
    // would be unspecified.
    const float a = input.AnyFloat(), b = input.AnyFloat(), c = input.AnyFloat();
    const float d = line ? input.AnyFloat() : 0.0f;
    const uint32_t color0 = input.Take<uint32_t>();
    const uint32_t color1 = input.Take<uint32_t>();
    const SpriteHandle sprite = sprites[input.Take<uint8_t>() % 3];
    // The arguments are read before this loop, so both frames get the same call, drawn over what
    // earlier calls left there.
    for (GuardedFrame* frame : {&reference, &fast}) {
      SetDrawPrimitives(frame == &reference ? ReferencePrimitives : FastPrimitives);
      CurrentFrame.Set(frame->Pixels(), width, height, pitch);
      if (line) {
        DrawLine(a, b, c, d, color0, color1);
      } else {
        DrawSprite(a, b, c, color0, sprite);
      }
    }
  }
  SetDrawPrimitives(installed);
  SelectDrawKernels(ProcessSimdLevel());
  reference.CheckGuards();
  fast.CheckGuards();
  // The guards are intact by now, so a difference can only lie in visible pixels.
  if (reference.buffer != fast.buffer) std::abort();
  return 0;
}
