// The tunnel: a chain of control rings the camera flies through, grown and
// steered per tick, sampled once per frame into a projected 60 x 60 mesh.
// The chain is kept in the camera's own frame: camera at the origin, looking
// along +z.
#pragma once

#include <cstdint>

#include "raster/math_functions.h"
#include "raster/mesh_layout.h"
#include "raster/vector_math.h"

namespace orvalune {

inline constexpr int ProfileSamples = 24;
inline constexpr int ProfilesPerSet = 9;
inline constexpr int TunnelRings = 14;

// The newest ring; the two after it are copies that close the spline.
inline constexpr int NewestRing = 11;

// The turn in radians the ring angles are taken of (MeshStep, mesh_layout.h,
// is the step between them).
inline constexpr float TunnelTurnRadians = 6.2832f;

// Nine cross-section profiles of radius multipliers around a ring.
struct ProfileSet {
  float profile[ProfilesPerSet][ProfileSamples];
};

// The two shapes a new ring blends between, each profile scaled to mean 1 so
// that the blend changes the ring's shape and never its size.
extern const ProfileSet ProfileSetA;
extern const ProfileSet ProfileSetB;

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

// The tube's centre line and orientation at one along value.  The centre
// line runs from ring + 1 (blend 0) to ring + 2 (blend 1).
struct TunnelPathAxes {
  int32_t ring = 0;    // first of the four rings of the spline, 0..10
  double blend = 0.0;  // place within the segment, 0..1
  Vec3 centre;
  Vec3 up;  // each normalised on its own, so only nearly perpendicular
  Vec3 right;
  float scale = 0.0f;  // ring radius before the profile
};

// The axes with the cross-section, blended between ring and ring + 1.
struct TunnelPathFrame : TunnelPathAxes {
  // The blended profile, its first three samples repeated at the end so that
  // a four-sample spline from any sample reads on without wrapping.
  float profile[ProfileSamples + 3] = {};
};

struct TunnelPathTerms;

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
  // The mesh from the path terms of this tunnel's rings as they stand.
  void BuildMesh(const TunnelPathTerms& path, float radiusFactor, float travelPhase);

  // The path frame at an along value (0 = camera, 1 = far end), splined from
  // the rings themselves: what TunnelPathTerms gives to the bit.  along is
  // not limited here; WallRing limits it, the mesh does not.
  TunnelPathFrame PathFrame(double along) const;
  Vec3 PathForward(const TunnelPathAxes& frame) const;
  // The wall's distance from the centre line at a place around the ring
  // given in profile samples plus one (angle x 24 + 1).
  double WallRadius(const TunnelPathFrame& frame, double profilePosition) const;
};

// The centre line, the frame vectors and the ring radius as cubic terms for
// every segment of the chain, taken from the rings as they stand.  A path
// frame from them costs a few multiply-adds where the spline from the rings
// costs several times that.  Render builds them once a frame, after the
// tunnel's ticks, for the mesh and every overlay; they hold while the rings
// stay as they are.
struct TunnelPathTerms {
  static constexpr int Segments = TunnelRings - 3;
  static constexpr int Components = 10;  // centre x y z, scale, up x y z, right x y z

  const Tunnel* tunnel;
  // p1, m1, c2 and c3 of the cubic p1 + t (m1 + t (c2 + t c3)) of each,
  // components paired for two-lane arithmetic: [segment][pair][term][lane].
  alignas(16) double terms[Segments][Components / 2][4][2];

  explicit TunnelPathTerms(const Tunnel& tunnel);
  // Tunnel::PathFrame, bit for bit, and the same without the profile.
  TunnelPathFrame PathFrame(double along) const;
  TunnelPathAxes PathAxes(double along) const;
};

// Fills a new ring's profile and radius scale from the steering values.
void BuildSectionProfile(TunnelSection& section, float radiusScale, float shapePhase,
                         float shapeMix, float profileTwist);

// centre + x right + y up, evaluated wide and rounded once per component.
// Inline: the overlays set thousands of wall points a frame, and the call
// with its vector result in memory cost as much as the sum.
inline Vec3 PointInFrame(Vec3 centre, Vec3 right, Vec3 up, double x, double y) {
  return {static_cast<float>(centre.x + x * right.x + y * up.x),
          static_cast<float>(centre.y + x * right.y + y * up.y),
          static_cast<float>(centre.z + x * right.z + y * up.z)};
}

}  // namespace orvalune
