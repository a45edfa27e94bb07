// Where an along value falls among the rings and an angle among the profile
// samples, and the blend and the spline that read them there: what the path
// frame, the path's terms, the mesh and the wall points share.
#pragma once

#include <cstdint>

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
void BlendProfile(const TunnelSection* r, TunnelPathFrame& frame);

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
