// Where an along value falls among the rings and an angle among the profile
// samples, and the blend and the spline that read them there: what the path
// frame, the path's terms, the mesh and the wall points share.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/scalar_math.h"
#include "raster/vector_math.h"
#include "tunnel/tunnel.h"

namespace orvalune {

// The visible tube spans ten ring intervals, from the camera to the newest
// ring.
inline constexpr double VisibleRings = 10.0;

// The last ring index at which a four-ring spline still fits in the chain.
inline constexpr int32_t LastSplineRing = TunnelRings - 4;

// The segment and the place within it of an along value; along values of
// 0..1 keep the ring within the chain by themselves, the limit only keeps a
// stray value from reading outside it.
inline void PlaceOnPath(double along, float travel, TunnelPathAxes& frame) {
  const double s = VisibleRings * along + travel;
  frame.ring = ClampInt(TruncToInt(s), 0, LastSplineRing);
  frame.blend = s - frame.ring;
}

// The profile blends linearly between the ring behind the centre-line
// segment and the segment's first ring (r[0] and r[1]), at the frame's blend.
// Inline: every path frame blends a whole profile.
inline void BlendProfile(const TunnelSection* r, TunnelPathFrame& frame) {
  const double near = 1.0 - frame.blend;
#if defined(__SSE2__)
  const __m128d nearWeight = _mm_set1_pd(near);
  const __m128d farWeight = _mm_set1_pd(frame.blend);
  // Four samples at a time, two in each pair of lanes.
  const auto blend = [&](__m128 a, __m128 b) {
    return _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(nearWeight, _mm_cvtps_pd(a)),
                                   _mm_mul_pd(farWeight, _mm_cvtps_pd(b))));
  };
  for (int n = 0; n < ProfileSamples; n += 4) {
    const __m128 a = _mm_loadu_ps(&r[0].profile[n]);
    const __m128 b = _mm_loadu_ps(&r[1].profile[n]);
    _mm_storeu_ps(&frame.profile[n],
                  _mm_movelh_ps(blend(a, b), blend(_mm_movehl_ps(a, a), _mm_movehl_ps(b, b))));
  }
#else
  for (int n = 0; n < ProfileSamples; ++n) {
    frame.profile[n] = static_cast<float>(near * r[0].profile[n] + frame.blend * r[1].profile[n]);
  }
#endif
  for (int n = ProfileSamples; n < ProfileSamples + 3; ++n) {
    frame.profile[n] = frame.profile[n - ProfileSamples];
  }
}

// A place around the ring in profile samples: the first of the four samples
// of its spline and the fraction between the second and the third.
struct ProfilePlace {
  int32_t first;
  float fraction;
};

inline ProfilePlace PlaceAround(double profilePosition) {
  const int32_t whole = TruncToInt(profilePosition);
  const int32_t first = whole % ProfileSamples;
  return {first < 0 ? first + ProfileSamples : first, static_cast<float>(profilePosition - whole)};
}

inline double ProfileRadius(const TunnelPathFrame& frame, ProfilePlace place) {
  const float* q = &frame.profile[place.first];
  return static_cast<double>(CatmullRom(q[0], q[1], q[2], q[3], place.fraction)) * frame.scale;
}

}  // namespace orvalune
