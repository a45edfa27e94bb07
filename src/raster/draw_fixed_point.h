// Conversions shared by the plans of lines and sprites.
#pragma once

#include <cstdint>

namespace orvalune {

// Truncation toward zero into 64 bits that is defined for every double: NaN
// gives 0 and the result is limited to +-2^40.  That is far beyond any frame
// coordinate (frames are at most 16384 pixels across), so every value that
// can land in a frame converts exactly, and a plan's sums of a few products
// of such values stay far from overflow.
constexpr int64_t TruncToInt64(double v) {
  constexpr double limit = 1099511627776.0;  // 2^40
  if (!(v == v)) return 0;
  if (v >= limit) return static_cast<int64_t>(limit);
  if (v <= -limit) return -static_cast<int64_t>(limit);
  return static_cast<int64_t>(v);
}

// What a packed saturating narrowing to signed 16 bits makes of a value.
constexpr int16_t SaturateToInt16(int64_t v) {
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(v);
}

}  // namespace orvalune
