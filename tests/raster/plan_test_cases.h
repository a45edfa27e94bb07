// What the plan tests share: a random stream per case, frame shapes,
// floats nudged off exact values, and the saturating truncation their
// step-by-step definitions use (a copy of its own, so that a change to the
// library's helper cannot move those definitions along with it).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace orvalune::rastertest {

constexpr int64_t Trunc64(double v) {
  constexpr double limit = 1099511627776.0;  // 2^40
  if (!(v == v)) return 0;
  if (v >= limit) return static_cast<int64_t>(limit);
  if (v <= -limit) return -static_cast<int64_t>(limit);
  return static_cast<int64_t>(v);
}

class CaseRandom {  // splitmix64: every case draws from its own stream
 public:
  explicit CaseRandom(uint64_t seed)
      : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int32_t Int(int32_t lo, int32_t hi) {  // lo..hi inclusive
    return static_cast<int32_t>(
        lo + static_cast<int64_t>(Next() % (static_cast<uint64_t>(int64_t{hi} - lo + 1))));
  }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  bool OneIn(int n) { return Int(0, n - 1) == 0; }

 private:
  uint64_t state_;
};

struct FrameShape {
  int32_t width, height;
};

// A float next to value, up to two steps either way.
inline float Nudge(CaseRandom& r, float value) {
  const float toward =
      r.OneIn(2) ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  for (int k = r.Int(0, 2); k > 0; --k) value = std::nextafter(value, toward);
  return value;
}

}  // namespace orvalune::rastertest
