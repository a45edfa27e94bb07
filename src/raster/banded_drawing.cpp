#include "raster/banded_drawing.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "raster/draw_line_plan.h"
#include "raster/draw_primitives.h"
#include "raster/draw_sprite_plan.h"

#if defined(__SSE2__)
#include "raster/draw_plan_runs.h"
#endif

namespace orvalune {

namespace {

// A band's pixels: half of what a core's second-level cache commonly
// holds, so that the band stays there beside the textures and the plans
// while each call adds to it; a band as large as the cache loses part of
// itself to them between the clear and the drawing.
constexpr int64_t BandBytes = 256 * 1024;
// Smaller frames stay in the shared cache while they are drawn call by call.
constexpr int64_t MinBandedFrameBytes = 4 * 1024 * 1024;
constexpr int32_t MaxBands = 1024;

// A frame's calls: a cross-fade of two busy patterns with every overlay on
// makes about 12,000 lines and 2,500 sprites.  More are drawn in several
// passes over the bands.
constexpr int32_t LineCapacity = 8192;
constexpr int32_t SpriteCapacity = 4096;

struct QueuedLine {
  LinePlan plan;
  int32_t firstRow;  // the rows the plan may touch, inclusive
  int32_t lastRow;
};

struct QueuedSprite {
  SpritePlan plan;
  uint32_t color;
  SpriteHandle sprite;
  int32_t firstRow;
  int32_t lastRow;
};

// Queued calls of one kind, and the calls that reach the band being drawn.
template <typename Entry, int32_t Capacity>
struct CallQueue {
  Entry entries[Capacity];
  int32_t count;
  // Entry indices ordered by the band they start in; bandStart[b] is where
  // band b's start in order.
  int32_t order[Capacity];
  int32_t bandStart[MaxBands + 1];
  int32_t active[Capacity];
  int32_t activeCount;

  bool Full() const { return count == Capacity; }

  void SortByFirstBand(int32_t bandRows, int32_t bands) {
    for (int32_t b = 0; b <= bands; ++b) bandStart[b] = 0;
    for (int32_t i = 0; i < count; ++i) ++bandStart[entries[i].firstRow / bandRows + 1];
    for (int32_t b = 0; b < bands; ++b) bandStart[b + 1] += bandStart[b];
    for (int32_t i = 0; i < count; ++i) order[bandStart[entries[i].firstRow / bandRows]++] = i;
    // The fill moved each start to the next band's; move them back.
    for (int32_t b = bands; b > 0; --b) bandStart[b] = bandStart[b - 1];
    bandStart[0] = 0;
    activeCount = 0;
  }

  // Runs every call that reaches rows rowBegin..rowEnd-1 of band b, and
  // keeps those that reach further for the next band.
  template <typename Run>
  void DrawBand(int32_t b, int32_t rowBegin, int32_t rowEnd, Run run) {
    for (int32_t k = bandStart[b]; k < bandStart[b + 1]; ++k) active[activeCount++] = order[k];
    int32_t kept = 0;
    for (int32_t k = 0; k < activeCount; ++k) {
      const Entry& entry = entries[active[k]];
      run(entry, rowBegin, rowEnd);
      if (entry.lastRow >= rowEnd) active[kept++] = active[k];
    }
    activeCount = kept;
  }
};

struct BandQueue {
  CallQueue<QueuedLine, LineCapacity> lines;
  CallQueue<QueuedSprite, SpriteCapacity> sprites;
  int32_t bandRows;
  bool clearPending;
  bool active;
  DrawPrimitives previous;
};

// Static like the rest of the library's state: no allocation per frame.
constinit BandQueue queue{};

#if defined(__SSE2__)

void ClearRows(const FrameTarget& frame, int32_t rowBegin, int32_t rowEnd) {
  const auto rowBytes = static_cast<size_t>(frame.width) * sizeof(uint32_t);
  uint32_t* const first = frame.pixels + static_cast<ptrdiff_t>(rowBegin) * frame.pitch;
  if (frame.pitch == frame.width) {
    std::memset(first, 0, rowBytes * static_cast<size_t>(rowEnd - rowBegin));
    return;
  }
  for (int32_t row = 0; row < rowEnd - rowBegin; ++row) {
    std::memset(first + static_cast<ptrdiff_t>(row) * frame.pitch, 0, rowBytes);
  }
}

void DrawQueued() {
  const FrameTarget& frame = CurrentFrame;
  if (frame.HasArea()) {
    const int32_t rows = queue.bandRows;
    const int32_t bands = (frame.height + rows - 1) / rows;
    queue.lines.SortByFirstBand(rows, bands);
    queue.sprites.SortByFirstBand(rows, bands);
    for (int32_t b = 0; b < bands; ++b) {
      const int32_t rowBegin = b * rows;
      const int32_t rowEnd = frame.height - rowBegin < rows ? frame.height : rowBegin + rows;
      if (queue.clearPending) ClearRows(frame, rowBegin, rowEnd);
      queue.lines.DrawBand(b, rowBegin, rowEnd, [](const QueuedLine& line, int32_t r0, int32_t r1) {
        ChosenPlanRunners.lineRows(line.plan, r0, r1);
      });
      queue.sprites.DrawBand(
          b, rowBegin, rowEnd, [](const QueuedSprite& sprite, int32_t r0, int32_t r1) {
            ChosenPlanRunners.spriteRows(sprite.plan, sprite.color, sprite.sprite, r0, r1);
          });
    }
  }
  queue.clearPending = false;
  queue.lines.count = 0;
  queue.sprites.count = 0;
}

int32_t ClampRow(int64_t row, int32_t height) {
  return static_cast<int32_t>(row < 0 ? 0 : row >= height ? height - 1 : row);
}

void QueueLine(float x0, float y0, float x1, float y1, uint32_t color0, uint32_t color1) {
  QueuedLine& entry = queue.lines.entries[queue.lines.count];
  LinePlan& plan = entry.plan;
  if (!PlanLine(x0, y0, x1, y1, color0, color1, plan)) return;
  if (plan.steep) {
    entry.firstRow = plan.first;
    entry.lastRow = plan.first + plan.count - 1;
  } else {
    // Each sample lights its row and the next; the rows move linearly, so
    // the two ends bound them.
    const int64_t first = MinorPixel(plan.pos);
    const int64_t last = MinorPixel(plan.pos + static_cast<int64_t>(plan.count - 1) * plan.step);
    const int64_t low = first < last ? first : last;
    const int64_t high = (first < last ? last : first) + 1;
    if (high < 0 || low >= CurrentFrame.height) return;
    entry.firstRow = ClampRow(low, CurrentFrame.height);
    entry.lastRow = ClampRow(high, CurrentFrame.height);
  }
  if (++queue.lines.count, queue.lines.Full()) DrawQueued();
}

void QueueSprite(float cx, float cy, float size, uint32_t color, SpriteHandle sprite) {
  QueuedSprite& entry = queue.sprites.entries[queue.sprites.count];
  if (!PlanSprite(cx, cy, size, entry.plan)) return;
  entry.color = color;
  entry.sprite = sprite;
  entry.firstRow = entry.plan.y0;
  entry.lastRow = entry.plan.y0 + entry.plan.rows - 1;
  if (++queue.sprites.count, queue.sprites.Full()) DrawQueued();
}

constexpr DrawPrimitives QueueingPrimitives{QueueLine, QueueSprite};

// Not at the scalar level, which has no loops to run plans with.
bool CanDrawInBands() { return ChosenPlanRunners.lineRows != nullptr; }

#else

void DrawQueued() {}
constexpr DrawPrimitives QueueingPrimitives{nullptr, nullptr};
bool CanDrawInBands() { return false; }

#endif

}  // namespace

int32_t BandRowsFor(const FrameTarget& frame, const DrawPrimitives& primitives) {
  if (!primitives.drawsInBands || !frame.HasArea()) return 0;
  const int64_t rowBytes = static_cast<int64_t>(frame.pitch) * sizeof(uint32_t);
  if (rowBytes * frame.height < MinBandedFrameBytes) return 0;
  const int64_t rows = BandBytes / rowBytes;
  return static_cast<int32_t>(rows < 1 ? 1 : rows);
}

void BeginBandedDrawing(int32_t bandRows, bool clearFirst) {
  FinishBandedDrawing();
  if (!CanDrawInBands() || bandRows <= 0 || !CurrentFrame.HasArea()) {
    if (clearFirst) CurrentFrame.Clear();
    return;
  }
  // So many rows a band that the bands stay countable on the tallest frames.
  const auto fewest =
      static_cast<int32_t>((static_cast<int64_t>(CurrentFrame.height) + MaxBands - 1) / MaxBands);
  queue.bandRows = bandRows < fewest ? fewest : bandRows;
  queue.clearPending = clearFirst;
  queue.lines.count = 0;
  queue.sprites.count = 0;
  queue.previous = SetDrawPrimitives(QueueingPrimitives);
  queue.active = true;
}

void FinishBandedDrawing() {
  if (!queue.active) return;
  DrawQueued();
  SetDrawPrimitives(queue.previous);
  queue.active = false;
}

}  // namespace orvalune
