// The path's cubic terms, formed once from the rings as they stand, and the
// path frames taken from them.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/vector_math.h"
#include "tunnel/path_places.h"
#include "tunnel/tunnel.h"

namespace orvalune {

namespace {

constexpr float Store(double v) { return static_cast<float>(v); }

// The ring values the path splines, in the order of TunnelPathTerms.
using PathValues = double[TunnelPathTerms::Components];

// Lays a ring out as five pairs of lanes: position x and y, position z with radiusScale, then up
// and right. PathAxes unpacks its values by the same indices, so the two orders must change
// together. The count must stay even, because the loops over pairs take Components / 2 of them.
void ReadPathValues(const TunnelSection& s, PathValues& v) {
  const float values[TunnelPathTerms::Components] = {
      s.position.x, s.position.y, s.position.z, s.radiusScale, s.up.x,
      s.up.y,       s.up.z,       s.right.x,    s.right.y,     s.right.z};
  for (int c = 0; c < TunnelPathTerms::Components; ++c) v[c] = values[c];
}

}  // namespace

// Copies the rings' values into cubic terms but keeps only a pointer to the tunnel. The tunnel
// must outlive this object, and the terms must be formed anew when its rings change: travel and
// the profiles are read from the tunnel at each call, while the terms stay as they were.
TunnelPathTerms::TunnelPathTerms(const Tunnel& t) : tunnel(&t) {
  alignas(16) PathValues p[TunnelRings];
  for (int n = 0; n < TunnelRings; ++n) ReadPathValues(t.sections[n], p[n]);
  for (int segment = 0; segment < Segments; ++segment) {
    // The cubic runs from q[1] to q[2], with q[0] and q[3] only shaping the tangents. The last
    // segment reads ring Segments + 2, which must still lie in the chain.
    const PathValues* q = &p[segment];  // the four rings of the segment
#if defined(__SSE2__)
    // Two components at a time, each lane the scalar sequence below.
    for (int pair = 0; pair < Components / 2; ++pair) {
      const __m128d q0 = _mm_loadu_pd(&q[0][2 * pair]), q1 = _mm_loadu_pd(&q[1][2 * pair]),
                    q2 = _mm_loadu_pd(&q[2][2 * pair]), q3 = _mm_loadu_pd(&q[3][2 * pair]);
      const __m128d half = _mm_set1_pd(0.5), two = _mm_set1_pd(2.0);
      const __m128d m1 = _mm_mul_pd(_mm_sub_pd(q2, q0), half);
      const __m128d m2 = _mm_mul_pd(_mm_sub_pd(q3, q1), half);
      // Indexed by power of t, then lane. Ring values 0, 1, 3, 4 give the terms 1, 1.5, 1.5, -1,
      // which evaluate to 1 at t = 0, 2 at t = 0.5 and 3 at t = 1.
      auto& term = terms[segment][pair];
      _mm_storeu_pd(term[0], q1);
      _mm_storeu_pd(term[1], m1);
      _mm_storeu_pd(term[2], _mm_sub_pd(_mm_sub_pd(_mm_mul_pd(_mm_set1_pd(3.0), _mm_sub_pd(q2, q1)),
                                                   _mm_mul_pd(two, m1)),
                                        m2));
      _mm_storeu_pd(term[3], _mm_add_pd(_mm_add_pd(_mm_mul_pd(two, _mm_sub_pd(q1, q2)), m1), m2));
    }
#else
    for (int c = 0; c < Components; ++c) {
      // The Catmull-Rom cubic's terms exactly as CatmullRom forms them.
      const double m1 = (q[2][c] - q[0][c]) / 2.0;
      const double m2 = (q[3][c] - q[1][c]) / 2.0;
      // Component 3, radiusScale, lands in pair 1, lane 1, where the two-lane code also puts it.
      auto& term = terms[segment][c / 2];
      const int lane = c % 2;
      term[0][lane] = q[1][c];
      term[1][lane] = m1;
      term[2][lane] = 3.0 * (q[2][c] - q[1][c]) - 2.0 * m1 - m2;
      term[3][lane] = 2.0 * (q[1][c] - q[2][c]) + m1 + m2;
    }
#endif
  }
}

// Finds the segment, evaluates its ten cubics by nested multiplication and rounds each once to
// float, as CatmullRom would, but without forming the tangents again for each along value.
TunnelPathAxes TunnelPathTerms::PathAxes(double along) const {
  TunnelPathAxes frame;
  PlaceOnPath(along, tunnel->travel, frame);
  // Rounded to float and widened again because CatmullRom takes t as a float; the unrounded blend
  // could change the last bit of a result. frame.blend itself is left as it was for BlendProfile.
  const double t = Store(frame.blend);
  float value[Components];
  for (int pair = 0; pair < Components / 2; ++pair) {
    const auto& term = terms[frame.ring][pair];
#if defined(__SSE2__)
    // Both components of the pair at once, each lane exactly the scalar
    // sequence below.
    const __m128d tt = _mm_set1_pd(t);
    const __m128d v = _mm_add_pd(
        _mm_loadu_pd(term[0]),
        _mm_mul_pd(tt,
                   _mm_add_pd(_mm_loadu_pd(term[1]),
                              _mm_mul_pd(tt, _mm_add_pd(_mm_loadu_pd(term[2]),
                                                        _mm_mul_pd(tt, _mm_loadu_pd(term[3])))))));
    // Writes just the two floats of this pair; a full four-float store would run past the end of
    // value on the last pair.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&value[2 * pair]),
                     _mm_castps_si128(_mm_cvtpd_ps(v)));
#else
    for (int lane = 0; lane < 2; ++lane) {
      value[2 * pair + lane] =
          Store(term[0][lane] + t * (term[1][lane] + t * (term[2][lane] + t * term[3][lane])));
    }
#endif
  }
  frame.centre = {value[0], value[1], value[2]};
  frame.scale = value[3];
  frame.up = {value[4], value[5], value[6]};
  // A spline through directions does not keep their length between rings, so up and right are each
  // scaled back to unit length.
  Normalize(frame.up);
  frame.right = {value[7], value[8], value[9]};
  Normalize(frame.right);
  return frame;
}

TunnelPathFrame TunnelPathTerms::PathFrame(double along) const {
  TunnelPathFrame frame;
  // Fills only the axes part of the frame. It has to come before BlendProfile, which reads ring
  // and blend from it to choose and weight the two profiles.
  static_cast<TunnelPathAxes&>(frame) = PathAxes(along);
  BlendProfile(&tunnel->sections[frame.ring], frame);
  return frame;
}

}  // namespace orvalune
