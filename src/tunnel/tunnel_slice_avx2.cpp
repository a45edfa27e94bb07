// The mesh's slices four at a time in AVX2 double lanes.  Built with the
// AVX2 flags, so it calls no inline function of a shared header: the
// linker keeps one copy of such a function for every file, and it could
// be this file's, built for AVX2.
#if defined(__AVX2__)

#include <immintrin.h>

#include "tunnel/mesh_slices.h"

namespace orvalune {

// The same as the SSE2 builder for four neighbouring slices, i to i + 3 from
// the lowest lane up: the same operations in the same order, four lanes
// wide, so the vertices are those of the two-lane path to the bit (the
// Windows plug-in, which runs that path, must draw the same frames).
void BuildMeshSlicesAvx2(const TunnelPathFrame* f, const MeshRingTerms& rings, double radiusFactor,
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

}  // namespace orvalune

#endif
