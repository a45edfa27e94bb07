// The tunnel: a chain of control rings the camera flies through, grown and
// steered per tick, sampled once per frame into a projected 60 x 60 mesh.
// The chain is kept in the camera's own frame: camera at the origin, looking
// along +z.
#pragma once

#include "raster/mesh_layout.h"
#include "raster/vector_math.h"

namespace orvalune {

inline constexpr int ProfileSamples = 24;
inline constexpr int TunnelRings = 14;

struct TunnelSection {
  Vec3 position;  // centre of the ring
  Vec3 up;        // unit vectors of the ring's frame
  Vec3 right;
  Vec3 forward;                        // where the tube continues
  float profile[ProfileSamples] = {};  // radius multipliers around the ring
  float radiusScale = 0.0f;            // ring radius before the profile
  float offsetX = 0.0f;                // camera offset from the centre line along
  float offsetY = 0.0f;                //   right and up, in radiusScale units
};

// The steering values of one tick, computed once per frame by the driver.
struct TunnelControls {
  float speed = 0.0f;         // travel grows by 12 x speed per tick
  float radiusScale = 0.0f;   // radius of rings grown this tick
  float shapePhase = 0.0f;    // 0..1: which profiles the new ring blends
  float shapeMix = 0.0f;      // 0..1: weight of the second profile set
  float rollTurn = 0.0f;      // new ring's turn about forward: 2.5 x rollTurn rad
  float yawTurn = 0.0f;       //   about up
  float pitchTurn = 0.0f;     //   about right
  float spacing = 0.0f;       // distance to the new ring: 2.5 x spacing
  float profileTwist = 0.0f;  // 0..1 turn of the new ring's profile
  float offsetX = 0.0f;       // camera offset along right, radiusScale units
  float offsetY = 0.0f;       // camera offset along up
};

// One projected mesh vertex: normalised screen x and y, camera-space depth.
struct ProjectedVertex {
  float sx = 0.0f;
  float sy = 0.0f;
  float depth = 0.0f;
};

struct Tunnel {
  TunnelSection sections[TunnelRings];  // 0 nearest; 11 newest; 12, 13 copies of 11
  float ringSin[MeshRings] = {};
  float ringCos[MeshRings] = {};
  float travel = 0.0f;  // camera's place between sections 1 and 2

  // The mesh of the current frame, ring-major (MeshIndex), rewritten by every
  // BuildMesh and read-only for everyone else.
  Vec3 MeshPoints[MeshVertices];
  ProjectedVertex ProjectedGrid[MeshVertices];

  Tunnel();

  void Tick(const TunnelControls& controls);
  void BuildMesh(float radiusFactor, float travelPhase);

  // Points on the tube at an angle (turns) and an along value (0 = camera,
  // 1 = far end), in camera space.
  Vec3 SurfacePoint(float radiusFactor, float angle, float along) const;
  Vec3 SurfacePointAhead(float radiusFactor, float angle, float along, float ahead) const;
  Vec3 CirclePoint(float radius, float angle, float along) const;
  Vec3 BlendedPoint(float s, float angle, float along, float w, float k) const;
};

// Fills a new ring's profile and radius scale from the steering values.
void BuildSectionProfile(TunnelSection& section, float radiusScale, float shapePhase,
                         float shapeMix, float profileTwist);

}  // namespace orvalune
