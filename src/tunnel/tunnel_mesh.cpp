// The per-frame 60 x 60 mesh: each slice's path frame from the path's terms,
// handed to the slice builder chosen for the processor.
#include "raster/scalar_math.h"
#include "tunnel/mesh_slices.h"
#include "tunnel/path_places.h"
#include "tunnel/tunnel.h"

namespace orvalune {

void Tunnel::BuildMesh(const TunnelPathTerms& path, float radiusFactor, float travelPhase) {
  MeshRingTerms rings;
  for (int j = 0; j < MeshRings; ++j) {
    const ProfilePlace place =
        PlaceAround(j * static_cast<double>(MeshStep) * ProfileSamples + 1.0);
    rings.first[j] = place.first;
    rings.fraction[j] = place.fraction;
    rings.cosine[j] = ringCos[j];
    rings.sine[j] = ringSin[j];
  }
  // Slices keep their place on the wall: the phase moves them back as fast
  // as the camera flies forward, and one that reaches the camera returns at
  // the far end.
  const auto sliceFrame = [&](int i) {
    double t = i * static_cast<double>(MeshStep) - travelPhase;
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

}  // namespace orvalune
