// The tube's wall between the rings: the path frame at an along value, the
// wall radius around it, the per-frame 60 x 60 mesh and the point functions
// the overlays place their effects with.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// An AVX2 path for the mesh, chosen at run time where the processor has it.
#define ORVALUNE_MESH_AVX2 1
#endif

#include "raster/math_functions.h"
#include "raster/scalar_math.h"
#include "tunnel/tunnel.h"

namespace orvalune {

namespace {

constexpr float Store(double v) { return static_cast<float>(v); }

// The visible tube spans ten ring intervals, from the camera to the newest
// ring.
constexpr double VisibleRings = 10.0;

// The last ring index at which a four-ring spline still fits in the chain.
constexpr int32_t LastSplineRing = TunnelRings - 4;

// The point functions keep off the very ends of the tube, where the spline
// runs into the camera and into the copies that close the chain.
constexpr float NearestAlong = 0.01f;
constexpr float FarthestAlong = 0.99f;

}  // namespace

namespace {

#if defined(__SSE2__)

// CatmullRom of two lanes at once, term by term as the scalar spline
// evaluates it in double (x / 2 and x * 0.5 round alike).
__m128d SplinePd(__m128d p0, __m128d p1, __m128d p2, __m128d p3, __m128d t) {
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
  for (int n = 0; n < ProfileSamples; n += 2) {
    const __m128d a = _mm_cvtps_pd(
        _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&r[0].profile[n]))));
    const __m128d b = _mm_cvtps_pd(
        _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&r[1].profile[n]))));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&frame.profile[n]),
                     _mm_castps_si128(_mm_cvtpd_ps(
                         _mm_add_pd(_mm_mul_pd(nearWeight, a), _mm_mul_pd(farWeight, b)))));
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

namespace {

// What every slice of the mesh shares: each ring's place on the profile and
// its direction around the tube, widened once per frame.
struct MeshRingTerms {
  alignas(16) double cosine[MeshRings];
  alignas(16) double sine[MeshRings];
  alignas(16) double fraction[MeshRings];
  int32_t first[MeshRings];
};

#if defined(__SSE2__)

// Two neighbouring slices of the mesh at once, slice i in the low lane and
// i + 1 in the high one, so that each ring's two vertices, which lie side by
// side in both grids, are written together.  Every lane runs exactly the
// scalar sequence of operations of the wall radius (CatmullRom of the
// profile, then the scale and the radius factor), PointInFrame and
// ProjectPoint, in double and rounded to float where those store, so the
// vertices are the same to the bit; the tunnel mesh tests hold it to that.
void BuildSlicePair(const TunnelPathFrame& a, const TunnelPathFrame& b, const MeshRingTerms& rings,
                    double radiusFactor, Vec3* points, ProjectedVertex* projected) {
  __m128d profile[ProfileSamples + 3];
  for (int n = 0; n < ProfileSamples + 3; ++n) profile[n] = _mm_set_pd(b.profile[n], a.profile[n]);

  const __m128d scale = _mm_set_pd(b.scale, a.scale);
  const __m128d factor = _mm_set1_pd(radiusFactor);
  const __m128d cx = _mm_set_pd(b.centre.x, a.centre.x), cy = _mm_set_pd(b.centre.y, a.centre.y),
                cz = _mm_set_pd(b.centre.z, a.centre.z);
  const __m128d rx = _mm_set_pd(b.right.x, a.right.x), ry = _mm_set_pd(b.right.y, a.right.y),
                rz = _mm_set_pd(b.right.z, a.right.z);
  const __m128d ux = _mm_set_pd(b.up.x, a.up.x), uy = _mm_set_pd(b.up.y, a.up.y),
                uz = _mm_set_pd(b.up.z, a.up.z);
  const __m128d eyeDistance = _mm_set1_pd(ProjectionEyeDistance);
  const __m128d nearest = _mm_set1_pd(ProjectionNearest);
  const __m128d gainX = _mm_set1_pd(ProjectionGainX);
  const __m128d gainY = _mm_set1_pd(ProjectionGainY);

  for (int j = 0; j < MeshRings; ++j) {
    const __m128d* q = &profile[rings.first[j]];
    const __m128d cubic = SplinePd(q[0], q[1], q[2], q[3], _mm_set1_pd(rings.fraction[j]));
    const __m128d stored = _mm_cvtps_pd(_mm_cvtpd_ps(cubic));
    const __m128d r = _mm_mul_pd(_mm_mul_pd(stored, scale), factor);
    const __m128d x = _mm_mul_pd(r, _mm_set1_pd(rings.cosine[j]));
    const __m128d y = _mm_mul_pd(r, _mm_set1_pd(rings.sine[j]));
    // PointInFrame: centre + x right + y up, rounded once per component.
    const __m128 vx =
        _mm_cvtpd_ps(_mm_add_pd(_mm_add_pd(cx, _mm_mul_pd(x, rx)), _mm_mul_pd(y, ux)));
    const __m128 vy =
        _mm_cvtpd_ps(_mm_add_pd(_mm_add_pd(cy, _mm_mul_pd(x, ry)), _mm_mul_pd(y, uy)));
    const __m128 vz =
        _mm_cvtpd_ps(_mm_add_pd(_mm_add_pd(cz, _mm_mul_pd(x, rz)), _mm_mul_pd(y, uz)));
    // ProjectPoint; the limit keeps a NaN depth as it is, like the scalar
    // test d < 0.001.
    const __m128d d = _mm_max_pd(nearest, _mm_add_pd(_mm_cvtps_pd(vz), eyeDistance));
    const __m128 sx = _mm_cvtpd_ps(_mm_div_pd(_mm_mul_pd(gainX, _mm_cvtps_pd(vx)), d));
    const __m128 sy = _mm_cvtpd_ps(_mm_div_pd(_mm_mul_pd(gainY, _mm_cvtps_pd(vy)), d));

    const int k = MeshIndex(j, 0);
    const float z0 = _mm_cvtss_f32(vz);
    const float z1 = _mm_cvtss_f32(_mm_shuffle_ps(vz, vz, 1));
    const __m128 pointXY = _mm_unpacklo_ps(vx, vy);  // x0 y0 x1 y1
    const __m128 screenXY = _mm_unpacklo_ps(sx, sy);
    _mm_storel_pi(reinterpret_cast<__m64*>(&points[k].x), pointXY);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&points[k + 1].x), pointXY);
    points[k].z = z0;
    points[k + 1].z = z1;
    _mm_storel_pi(reinterpret_cast<__m64*>(&projected[k].sx), screenXY);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&projected[k + 1].sx), screenXY);
    projected[k].depth = z0;
    projected[k + 1].depth = z1;
  }
}

#endif

#if defined(ORVALUNE_MESH_AVX2)

// The same as BuildSlicePair for four neighbouring slices, i to i + 3 from
// the lowest lane up: the same operations in the same order, four lanes
// wide, so the vertices are those of the two-lane path to the bit (the
// Windows plug-in, which runs that path, must draw the same frames).
[[gnu::target("avx2")]] void BuildSliceQuad(const TunnelPathFrame (&f)[4],
                                            const MeshRingTerms& rings, double radiusFactor,
                                            Vec3* points, ProjectedVertex* projected) {
#define ORVALUNE_LANES(field) _mm256_set_pd(f[3].field, f[2].field, f[1].field, f[0].field)
  __m256d profile[ProfileSamples + 3];
  for (int n = 0; n < ProfileSamples + 3; ++n) profile[n] = ORVALUNE_LANES(profile[n]);
  const __m256d scale = ORVALUNE_LANES(scale);
  const __m256d cx = ORVALUNE_LANES(centre.x), cy = ORVALUNE_LANES(centre.y),
                cz = ORVALUNE_LANES(centre.z);
  const __m256d rx = ORVALUNE_LANES(right.x), ry = ORVALUNE_LANES(right.y),
                rz = ORVALUNE_LANES(right.z);
  const __m256d ux = ORVALUNE_LANES(up.x), uy = ORVALUNE_LANES(up.y), uz = ORVALUNE_LANES(up.z);
#undef ORVALUNE_LANES
  const __m256d factor = _mm256_set1_pd(radiusFactor);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d two = _mm256_set1_pd(2.0);
  const __m256d three = _mm256_set1_pd(3.0);
  const __m256d eyeDistance = _mm256_set1_pd(ProjectionEyeDistance);
  const __m256d nearest = _mm256_set1_pd(ProjectionNearest);
  const __m256d gainX = _mm256_set1_pd(ProjectionGainX);
  const __m256d gainY = _mm256_set1_pd(ProjectionGainY);

  for (int j = 0; j < MeshRings; ++j) {
    const __m256d* q = &profile[rings.first[j]];
    const __m256d t = _mm256_set1_pd(rings.fraction[j]);
    // SplinePd, four lanes wide.
    const __m256d m1 = _mm256_mul_pd(_mm256_sub_pd(q[2], q[0]), half);
    const __m256d m2 = _mm256_mul_pd(_mm256_sub_pd(q[3], q[1]), half);
    const __m256d c2 = _mm256_sub_pd(
        _mm256_sub_pd(_mm256_mul_pd(three, _mm256_sub_pd(q[2], q[1])), _mm256_mul_pd(two, m1)), m2);
    const __m256d c3 =
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(two, _mm256_sub_pd(q[1], q[2])), m1), m2);
    const __m256d cubic = _mm256_add_pd(
        q[1], _mm256_mul_pd(
                  t, _mm256_add_pd(m1, _mm256_mul_pd(t, _mm256_add_pd(c2, _mm256_mul_pd(t, c3))))));
    const __m256d stored = _mm256_cvtps_pd(_mm256_cvtpd_ps(cubic));
    const __m256d r = _mm256_mul_pd(_mm256_mul_pd(stored, scale), factor);
    const __m256d x = _mm256_mul_pd(r, _mm256_set1_pd(rings.cosine[j]));
    const __m256d y = _mm256_mul_pd(r, _mm256_set1_pd(rings.sine[j]));
    const __m128 vx = _mm256_cvtpd_ps(
        _mm256_add_pd(_mm256_add_pd(cx, _mm256_mul_pd(x, rx)), _mm256_mul_pd(y, ux)));
    const __m128 vy = _mm256_cvtpd_ps(
        _mm256_add_pd(_mm256_add_pd(cy, _mm256_mul_pd(x, ry)), _mm256_mul_pd(y, uy)));
    const __m128 vz = _mm256_cvtpd_ps(
        _mm256_add_pd(_mm256_add_pd(cz, _mm256_mul_pd(x, rz)), _mm256_mul_pd(y, uz)));
    const __m256d d = _mm256_max_pd(nearest, _mm256_add_pd(_mm256_cvtps_pd(vz), eyeDistance));
    const __m128 sx = _mm256_cvtpd_ps(_mm256_div_pd(_mm256_mul_pd(gainX, _mm256_cvtps_pd(vx)), d));
    const __m128 sy = _mm256_cvtpd_ps(_mm256_div_pd(_mm256_mul_pd(gainY, _mm256_cvtps_pd(vy)), d));

    // The ring's four vertices lie side by side in both grids.
    const int k = MeshIndex(j, 0);
    alignas(16) float depth[4];
    _mm_store_ps(depth, vz);
    const __m128 pointLow = _mm_unpacklo_ps(vx, vy);   // x0 y0 x1 y1
    const __m128 pointHigh = _mm_unpackhi_ps(vx, vy);  // x2 y2 x3 y3
    const __m128 screenLow = _mm_unpacklo_ps(sx, sy);
    const __m128 screenHigh = _mm_unpackhi_ps(sx, sy);
    _mm_storel_pi(reinterpret_cast<__m64*>(&points[k].x), pointLow);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&points[k + 1].x), pointLow);
    _mm_storel_pi(reinterpret_cast<__m64*>(&points[k + 2].x), pointHigh);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&points[k + 3].x), pointHigh);
    _mm_storel_pi(reinterpret_cast<__m64*>(&projected[k].sx), screenLow);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&projected[k + 1].sx), screenLow);
    _mm_storel_pi(reinterpret_cast<__m64*>(&projected[k + 2].sx), screenHigh);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&projected[k + 3].sx), screenHigh);
    for (int lane = 0; lane < 4; ++lane) {
      points[k + lane].z = depth[lane];
      projected[k + lane].depth = depth[lane];
    }
  }
}

#endif

#if !defined(__SSE2__)

void BuildSlice(const TunnelPathFrame& frame, const MeshRingTerms& rings, double radiusFactor,
                Vec3* points, ProjectedVertex* projected) {
  for (int j = 0; j < MeshRings; ++j) {
    const double r = ProfileRadius(frame, {rings.first[j], static_cast<float>(rings.fraction[j])}) *
                     radiusFactor;
    const Vec3 vertex =
        PointInFrame(frame.centre, frame.right, frame.up, r * rings.cosine[j], r * rings.sine[j]);
    const Vec3 p = ProjectPoint(vertex);
    points[MeshIndex(j, 0)] = vertex;
    projected[MeshIndex(j, 0)] = {p.x, p.y, p.z};
  }
}

#endif

}  // namespace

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
#if defined(ORVALUNE_MESH_AVX2)
  if (__builtin_cpu_supports("avx2")) {
    for (int i = 0; i < MeshSlices; i += 4) {
      const TunnelPathFrame frames[4] = {sliceFrame(i), sliceFrame(i + 1), sliceFrame(i + 2),
                                         sliceFrame(i + 3)};
      BuildSliceQuad(frames, rings, radiusFactor, &MeshPoints[MeshIndex(0, i)],
                     &ProjectedGrid[MeshIndex(0, i)]);
    }
    return;
  }
#endif
#if defined(__SSE2__)
  for (int i = 0; i < MeshSlices; i += 2) {
    BuildSlicePair(sliceFrame(i), sliceFrame(i + 1), rings, radiusFactor,
                   &MeshPoints[MeshIndex(0, i)], &ProjectedGrid[MeshIndex(0, i)]);
  }
#else
  for (int i = 0; i < MeshSlices; ++i) {
    BuildSlice(sliceFrame(i), rings, radiusFactor, &MeshPoints[MeshIndex(0, i)],
               &ProjectedGrid[MeshIndex(0, i)]);
  }
#endif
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

namespace {

float LimitAlong(float along) { return ClampFloat(along, NearestAlong, FarthestAlong); }

}  // namespace

Vec3 Tunnel::SurfacePoint(float radiusFactor, float angle, float along) const {
  return PointOnWall(PathFrame(LimitAlong(along)), radiusFactor, WallAngleOf(WallTurnOf(angle)));
}

Vec3 Tunnel::SurfacePointAhead(float radiusFactor, float angle, float along, float ahead) const {
  const TunnelPathFrame frame = PathFrame(LimitAlong(along));
  return PointAhead(PointOnWall(frame, radiusFactor, WallAngleOf(WallTurnOf(angle))),
                    PathForward(frame), ahead);
}

Vec3 Tunnel::CirclePoint(float radius, float angle, float along) const {
  return PointOnCircle(PathFrame(LimitAlong(along)), radius, DirectionOfTurn(CircleTurnOf(angle)));
}

Vec3 Tunnel::BlendedPoint(float s, float angle, float along, float w, float k) const {
  return Mix(SurfacePoint(s, angle, along),
             CirclePoint(Store(s * static_cast<double>(k)), angle, along), w);
}

namespace {

// ProfileRadius of a frame whose profile was never blended: the four
// samples the spline reads, blended as BlendProfile blends every sample.
double ProfileRadiusAt(const TunnelSection* r, const TunnelPathAxes& frame,
                       const WallAngle& angle) {
  const double near = 1.0 - frame.blend;
  float q[4];
  for (int i = 0; i < 4; ++i) {
    const int n = (angle.profileFirst + i) % ProfileSamples;
    q[i] = Store(near * r[0].profile[n] + frame.blend * r[1].profile[n]);
  }
  return static_cast<double>(CatmullRom(q[0], q[1], q[2], q[3], angle.profileFraction)) *
         frame.scale;
}

}  // namespace

Vec3 TunnelPathTerms::SurfacePoint(float radiusFactor, float angle, float along) const {
  const TunnelPathAxes frame = PathAxes(LimitAlong(along));
  const WallAngle around = WallAngleOf(WallTurnOf(angle));
  const double r = ProfileRadiusAt(&tunnel->sections[frame.ring], frame, around) * radiusFactor;
  return AroundCentreLine(frame, r, around.direction);
}

Vec3 TunnelPathTerms::BlendedPoint(float s, float angle, float along, float w, float k) const {
  const TunnelPathAxes frame = PathAxes(LimitAlong(along));
  const double wallTurn = WallTurnOf(angle);
  const double circleTurn = CircleTurnOf(angle);
  const WallAngle wall = WallAngleOf(wallTurn);
  // Within one turn both bring the angle to the same place.
  const SineCosine circle = circleTurn == wallTurn ? wall.direction : DirectionOfTurn(circleTurn);
  const double r = ProfileRadiusAt(&tunnel->sections[frame.ring], frame, wall) * s;
  return Mix(AroundCentreLine(frame, r, wall.direction),
             PointOnCircle(frame, Store(s * static_cast<double>(k)), circle), w);
}

Vec3 TunnelPathTerms::Forward(float along) const {
  TunnelPathAxes place;
  PlaceOnPath(LimitAlong(along), tunnel->travel, place);
  return tunnel->PathForward(place);
}

}  // namespace orvalune
