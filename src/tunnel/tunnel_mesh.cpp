// The tube's wall between the rings: the path frame at an along value, the
// wall radius around it, the per-frame 60 x 60 mesh and the point functions
// the overlays place their effects with.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/math_functions.h"
#include "raster/scalar_math.h"
#include "tunnel/catmull_rom_sse2.h"
#include "tunnel/mesh_slices.h"
#include "tunnel/tunnel.h"
#include "tunnel/wall_ring.h"

namespace orvalune {

namespace {

constexpr float Store(double v) { return static_cast<float>(v); }

// The visible tube spans ten ring intervals, from the camera to the newest
// ring.
constexpr double VisibleRings = 10.0;

// The last ring index at which a four-ring spline still fits in the chain.
constexpr int32_t LastSplineRing = TunnelRings - 4;

}  // namespace

namespace {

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

namespace {

// The segment and the place within it of an along value; along values of
// 0..1 keep the ring within the chain by themselves, the limit only keeps a
// stray value from reading outside it.
void PlaceOnPath(double along, float travel, TunnelPathAxes& frame) {
  const double s = VisibleRings * along + travel;
  frame.ring = ClampInt(TruncToInt(s), 0, LastSplineRing);
  frame.blend = s - frame.ring;
}

// The profile blends linearly between the ring behind the centre-line
// segment and the segment's first ring.
void BlendProfile(const TunnelSection* r, TunnelPathFrame& frame) {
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
    frame.profile[n] = Store(near * r[0].profile[n] + frame.blend * r[1].profile[n]);
  }
#endif
  for (int n = ProfileSamples; n < ProfileSamples + 3; ++n) {
    frame.profile[n] = frame.profile[n - ProfileSamples];
  }
}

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

namespace {

// The ring values the path splines, in the order of TunnelPathTerms.
using PathValues = double[TunnelPathTerms::Components];

void ReadPathValues(const TunnelSection& s, PathValues& v) {
  const float values[TunnelPathTerms::Components] = {
      s.position.x, s.position.y, s.position.z, s.radiusScale, s.up.x,
      s.up.y,       s.up.z,       s.right.x,    s.right.y,     s.right.z};
  for (int c = 0; c < TunnelPathTerms::Components; ++c) v[c] = values[c];
}

}  // namespace

TunnelPathTerms::TunnelPathTerms(const Tunnel& t) : tunnel(&t) {
  alignas(16) PathValues p[TunnelRings];
  for (int n = 0; n < TunnelRings; ++n) ReadPathValues(t.sections[n], p[n]);
  for (int segment = 0; segment < Segments; ++segment) {
    const PathValues* q = &p[segment];  // the four rings of the segment
#if defined(__SSE2__)
    // Two components at a time, each lane the scalar sequence below.
    for (int pair = 0; pair < Components / 2; ++pair) {
      const __m128d q0 = _mm_loadu_pd(&q[0][2 * pair]), q1 = _mm_loadu_pd(&q[1][2 * pair]),
                    q2 = _mm_loadu_pd(&q[2][2 * pair]), q3 = _mm_loadu_pd(&q[3][2 * pair]);
      const __m128d half = _mm_set1_pd(0.5), two = _mm_set1_pd(2.0);
      const __m128d m1 = _mm_mul_pd(_mm_sub_pd(q2, q0), half);
      const __m128d m2 = _mm_mul_pd(_mm_sub_pd(q3, q1), half);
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

TunnelPathAxes TunnelPathTerms::PathAxes(double along) const {
  TunnelPathAxes frame;
  PlaceOnPath(along, tunnel->travel, frame);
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
  Normalize(frame.up);
  frame.right = {value[7], value[8], value[9]};
  Normalize(frame.right);
  return frame;
}

TunnelPathFrame TunnelPathTerms::PathFrame(double along) const {
  TunnelPathFrame frame;
  static_cast<TunnelPathAxes&>(frame) = PathAxes(along);
  BlendProfile(&tunnel->sections[frame.ring], frame);
  return frame;
}

Vec3 Tunnel::PathForward(const TunnelPathAxes& frame) const {
  const TunnelSection* r = &sections[frame.ring];
  Vec3 forward =
      CatmullRom(r[0].forward, r[1].forward, r[2].forward, r[3].forward, Store(frame.blend));
  Normalize(forward);
  return forward;
}

namespace {

// A place around the ring in profile samples: the first of the four samples
// of its spline and the fraction between the second and the third.
struct ProfilePlace {
  int32_t first;
  float fraction;
};

ProfilePlace PlaceAround(double profilePosition) {
  const int32_t whole = TruncToInt(profilePosition);
  const int32_t first = whole % ProfileSamples;
  return {first < 0 ? first + ProfileSamples : first, Store(profilePosition - whole)};
}

double ProfileRadius(const TunnelPathFrame& frame, ProfilePlace place) {
  const float* q = &frame.profile[place.first];
  return static_cast<double>(CatmullRom(q[0], q[1], q[2], q[3], place.fraction)) * frame.scale;
}

}  // namespace

double Tunnel::WallRadius(const TunnelPathFrame& frame, double profilePosition) const {
  return ProfileRadius(frame, PlaceAround(profilePosition));
}

void Tunnel::BuildMesh(const TunnelPathTerms& path, float radiusFactor, float travelPhase) {
  MeshRingTerms rings;
  for (int j = 0; j < MeshRings; ++j) {
    const ProfilePlace place =
        PlaceAround(j * static_cast<double>(TunnelMeshStep) * ProfileSamples + 1.0);
    rings.first[j] = place.first;
    rings.fraction[j] = place.fraction;
    rings.cosine[j] = ringCos[j];
    rings.sine[j] = ringSin[j];
  }
  // Slices keep their place on the wall: the phase moves them back as fast
  // as the camera flies forward, and one that reaches the camera returns at
  // the far end.
  const auto sliceFrame = [&](int i) {
    double t = i * static_cast<double>(TunnelMeshStep) - travelPhase;
    if (t < 0.0) t += 1.0;
    return path.PathFrame(Frac(t));
  };
  const MeshSliceBuilder builder = ChosenMeshSliceBuilder;
  for (int i = 0; i < MeshSlices; i += builder.slices) {
    TunnelPathFrame frames[MostSlicesPerBuild];
    for (int n = 0; n < builder.slices; ++n) frames[n] = sliceFrame(i + n);
    builder.build(frames, rings, radiusFactor, &MeshPoints[MeshIndex(0, i)],
                  &ProjectedGrid[MeshIndex(0, i)]);
  }
}

double WallTurnOf(float angle) { return angle - MathFloor(angle); }

double CircleTurnOf(float angle) {
  double turn = angle;
  if (turn >= 1.0) turn -= 1.0;
  if (turn < 0.0) turn += 1.0;
  return turn;
}

SineCosine DirectionOfTurn(double turn) { return MathSinCos(turn * TunnelTurnRadians); }

WallAngle WallAngleOf(double turn) {
  const ProfilePlace place = PlaceAround(turn * ProfileSamples + 1.0);
  return {DirectionOfTurn(turn), place.first, place.fraction};
}

namespace {

Vec3 AroundCentreLine(const TunnelPathAxes& frame, double radius, SineCosine direction) {
  return PointInFrame(frame.centre, frame.right, frame.up, direction.cosine * radius,
                      direction.sine * radius);
}

}  // namespace

Vec3 PointOnWall(const TunnelPathFrame& frame, float radiusFactor, const WallAngle& angle) {
  const double r = ProfileRadius(frame, {angle.profileFirst, angle.profileFraction}) * radiusFactor;
  return AroundCentreLine(frame, r, angle.direction);
}

Vec3 PointOnCircle(const TunnelPathAxes& frame, float radius, SineCosine direction) {
  return AroundCentreLine(frame, radius, direction);
}

Vec3 PointAhead(Vec3 point, Vec3 forward, float ahead) {
  const double step = ahead;
  return {Store(point.x + step * forward.x), Store(point.y + step * forward.y),
          Store(point.z + step * forward.z)};
}

}  // namespace orvalune
