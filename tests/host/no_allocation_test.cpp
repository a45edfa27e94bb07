// The library allocates nothing while it runs: every allocation in the
// process is counted while Initialize and a few hundred frames run.
//
// The counting replaces malloc and friends for the whole test process, which
// the address sanitizer's own allocator does not allow; the sanitizer build
// skips this test.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/module_info.h"
#include "platform/millisecond_clock.h"

#include "sanitized_build.h"

#define ORVALUNE_COUNT_ALLOCATIONS (!ORVALUNE_SANITIZED)

namespace {
bool counting = false;
size_t allocations = 0;
}  // namespace

#if ORVALUNE_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t size) {
  if (counting) ++allocations;
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  if (counting) ++allocations;
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  if (counting) ++allocations;
  return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
  if (counting) ++allocations;
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  if (counting) ++allocations;
  *out = __libc_memalign(alignment, size);
  return *out != nullptr ? 0 : 12;
}
void* aligned_alloc(size_t alignment, size_t size) {
  if (counting) ++allocations;
  return __libc_memalign(alignment, size);
}
}
#endif

namespace orvalune {
namespace {

uint32_t virtualMillis = 1;
uint32_t VirtualClock() { return virtualMillis; }

TEST(NoAllocation, InitializeAndRenderAllocateNothing) {
  if (!ORVALUNE_COUNT_ALLOCATIONS) GTEST_SKIP() << "the sanitizer's allocator cannot be counted";
  // Everything the test itself needs is allocated before counting starts.
  const int width = 320, height = 200;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  // Now and then a frame large enough to be drawn in bands.
  const int largeWidth = 1920, largeHeight = 1080;
  std::vector<uint32_t> large(static_cast<size_t>(largeWidth) * largeHeight);
  AudioFrame frame{};
  SetMillisecondSource(&VirtualClock);

  counting = true;
  Initialize();
  for (int i = 0; i < 600; ++i) {
    for (int ch = 0; ch < 2; ++ch) {
      for (int bin = 0; bin < 256; ++bin) {
        frame.spectrum[ch][bin] = static_cast<uint8_t>((bin * (ch + 3) + i * 5) % 230);
      }
    }
    if (i % 50 == 49) {
      Render(large.data(), largeWidth, largeHeight, largeWidth, &frame);
    } else {
      Render(pixels.data(), width, height, width, &frame);
    }
    virtualMillis += (i % 3 == 0) ? 16u : 17u;
  }
  counting = false;
  SetMillisecondSource(nullptr);
  EXPECT_EQ(allocations, 0u);
}

TEST(NoAllocation, TheCounterSeesAllocations) {
  if (!ORVALUNE_COUNT_ALLOCATIONS) GTEST_SKIP() << "the sanitizer's allocator cannot be counted";
  counting = true;
  allocations = 0;
  auto* volatile probe = new std::vector<int>(100);
  counting = false;
  delete probe;
  EXPECT_GT(allocations, 0u);
  allocations = 0;
}

}  // namespace
}  // namespace orvalune
