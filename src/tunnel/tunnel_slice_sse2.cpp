// The mesh's slices two at a time in SSE2 double lanes.
#if defined(__SSE2__)

#include <emmintrin.h>

#include "raster/vector_math.h"
#include "tunnel/catmull_rom_sse2.h"
#include "tunnel/mesh_slices.h"

namespace orvalune {

// Two neighbouring slices at once, slice i in the low lane and
// i + 1 in the high one, so that each ring's two vertices, which lie side by
// side in both grids, are written together.  Every lane runs exactly the
// scalar sequence of operations of the wall radius (CatmullRom of the
// profile, then the scale and the radius factor), PointInFrame and
// ProjectPoint, in double and rounded to float where those store, so the
// vertices are the same to the bit; the tunnel mesh tests hold it to that.
void BuildMeshSlicesSse2(const TunnelPathFrame* frames, const MeshRingTerms& rings,
                         double radiusFactor, Vec3* points, ProjectedVertex* projected) {
  const TunnelPathFrame& a = frames[0];
  const TunnelPathFrame& b = frames[1];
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

}  // namespace orvalune

#endif
