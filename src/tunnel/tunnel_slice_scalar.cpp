// The mesh's slices one at a time, in plain arithmetic: the wall point of
// each ring's angle on the slice's frame, projected.  Built on every target.
#include "raster/vector_math.h"
#include "tunnel/mesh_slices.h"
#include "tunnel/wall_ring.h"

namespace orvalune {

void BuildMeshSliceScalar(const TunnelPathFrame* frames, const MeshRingTerms& rings,
                          double radiusFactor, Vec3* points, ProjectedVertex* projected) {
  const TunnelPathFrame& frame = frames[0];
  for (int j = 0; j < MeshRings; ++j) {
    const WallAngle angle{
        {rings.sine[j], rings.cosine[j]}, rings.first[j], static_cast<float>(rings.fraction[j])};
    const Vec3 vertex = PointOnWall(frame, static_cast<float>(radiusFactor), angle);
    const Vec3 p = ProjectPoint(vertex);
    points[MeshIndex(j, 0)] = vertex;
    projected[MeshIndex(j, 0)] = {p.x, p.y, p.z};
  }
}

}  // namespace orvalune
