// The tube's path frame at an along value, splined from the four rings
// around it with the profile blended between two of them, and the path's
// forward direction there.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/vector_math.h"
#include "tunnel/catmull_rom_sse2.h"
#include "tunnel/path_places.h"
#include "tunnel/tunnel.h"

namespace orvalune {

namespace {

constexpr float Store(double v) { return static_cast<float>(v); }

#if defined(__SSE2__)

__m128d LoadXY(const Vec3& v) {
  return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v))));
}

// CatmullRom of a vector: x and y in one pair of lanes, z with the ring
// radius in the other, each rounded to float as the scalar spline stores.
struct SplinedFrame {
  Vec3 value;
  float scalar;
};

SplinedFrame SplineWithScalar(const TunnelSection* r, Vec3 TunnelSection::*member, float f) {
  const __m128d t = _mm_set1_pd(f);
  const __m128d xy = SplinePd(LoadXY(r[0].*member), LoadXY(r[1].*member), LoadXY(r[2].*member),
                              LoadXY(r[3].*member), t);
  const __m128d zs = SplinePd(_mm_set_pd(r[0].radiusScale, (r[0].*member).z),
                              _mm_set_pd(r[1].radiusScale, (r[1].*member).z),
                              _mm_set_pd(r[2].radiusScale, (r[2].*member).z),
                              _mm_set_pd(r[3].radiusScale, (r[3].*member).z), t);
  alignas(16) float out[2][4];
  _mm_store_ps(out[0], _mm_cvtpd_ps(xy));
  _mm_store_ps(out[1], _mm_cvtpd_ps(zs));
  return {{out[0][0], out[0][1], out[1][0]}, out[1][1]};
}

Vec3 SplineVec3(const TunnelSection* r, Vec3 TunnelSection::*member, float f) {
  return SplineWithScalar(r, member, f).value;
}

#endif

}  // namespace

TunnelPathFrame Tunnel::PathFrame(double along) const {
  TunnelPathFrame frame;
  PlaceOnPath(along, travel, frame);
  const TunnelSection* r = &sections[frame.ring];
  const float f = Store(frame.blend);
#if defined(__SSE2__)
  const SplinedFrame centre = SplineWithScalar(r, &TunnelSection::position, f);
  frame.centre = centre.value;
  frame.scale = centre.scalar;
  frame.up = SplineVec3(r, &TunnelSection::up, f);
  Normalize(frame.up);
  frame.right = SplineVec3(r, &TunnelSection::right, f);
  Normalize(frame.right);
#else
  frame.centre = CatmullRom(r[0].position, r[1].position, r[2].position, r[3].position, f);
  frame.up = CatmullRom(r[0].up, r[1].up, r[2].up, r[3].up, f);
  Normalize(frame.up);
  frame.right = CatmullRom(r[0].right, r[1].right, r[2].right, r[3].right, f);
  Normalize(frame.right);
  frame.scale =
      CatmullRom(r[0].radiusScale, r[1].radiusScale, r[2].radiusScale, r[3].radiusScale, f);
#endif
  BlendProfile(r, frame);
  return frame;
}

Vec3 Tunnel::PathForward(const TunnelPathAxes& frame) const {
  const TunnelSection* r = &sections[frame.ring];
  Vec3 forward =
      CatmullRom(r[0].forward, r[1].forward, r[2].forward, r[3].forward, Store(frame.blend));
  Normalize(forward);
  return forward;
}

}  // namespace orvalune
