// CatmullRom of two double lanes at once, for the tunnel's SSE2 code.
#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>

namespace orvalune {

// Term by term as the scalar spline evaluates it in double (x / 2 and
// x * 0.5 round alike).
inline __m128d SplinePd(__m128d p0, __m128d p1, __m128d p2, __m128d p3, __m128d t) {
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d two = _mm_set1_pd(2.0);
  const __m128d m1 = _mm_mul_pd(_mm_sub_pd(p2, p0), half);
  const __m128d m2 = _mm_mul_pd(_mm_sub_pd(p3, p1), half);
  const __m128d c2 = _mm_sub_pd(
      _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(3.0), _mm_sub_pd(p2, p1)), _mm_mul_pd(two, m1)), m2);
  const __m128d c3 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(two, _mm_sub_pd(p1, p2)), m1), m2);
  return _mm_add_pd(
      p1, _mm_mul_pd(t, _mm_add_pd(m1, _mm_mul_pd(t, _mm_add_pd(c2, _mm_mul_pd(t, c3))))));
}

}  // namespace orvalune

#endif
