// Large frames drawn one band of rows at a time.
//
// A frame far larger than the core's cache, drawn call after call, keeps
// fetching its pixels from memory: wires and glows land all over it, and a
// big glow sweeps the whole frame through the cache each time.  While a
// frame is drawn in bands, DrawLine and DrawSprite only plan their calls
// and queue the plans; then each band of rows is cleared (when asked) and
// every queued call that reaches it adds its pixels there, while the band
// stays in cache.
//
// Adding light saturates each channel and never takes any away, so a
// pixel's result does not depend on the order in which the calls reach it:
// the banded frame is exactly the frame drawn call by call.
#pragma once

#include <cstdint>

#include "raster/draw_primitives.h"
#include "raster/frame_target.h"

namespace orvalune {

// Rows per band for a frame drawn by the given primitives, or 0 where
// drawing call by call is the way: primitives that do not draw in bands, and
// frames that fit the cache anyway, where it is as fast.
int32_t BandRowsFor(const FrameTarget& frame, const DrawPrimitives& primitives);

// Starts queueing DrawLine and DrawSprite calls into CurrentFrame, to be
// drawn in bands of bandRows rows; with clearFirst, each band is blackened
// just before its calls (as FrameTarget::Clear would have done first).
// With no rows (or no SIMD plan runners) it draws at once instead, after
// clearing the whole frame first when asked.
void BeginBandedDrawing(int32_t bandRows, bool clearFirst);

// Draws everything still queued and puts back the primitives that were
// installed before.  A full queue is drawn on its own in between.
void FinishBandedDrawing();

}  // namespace orvalune
