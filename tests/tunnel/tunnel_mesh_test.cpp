#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "raster/scalar_math.h"
#include "simd_levels.h"
#include "tunnel/mesh_slices.h"
#include "tunnel/tunnel.h"
#include "tunnel/wall_ring.h"
#include "tunnel_fixtures.h"

namespace orvalune {
namespace {

using testing::Distance;
using testing::IsFinite;
using testing::WarmedUpTunnel;

// Points as the overlays take them: one place along the path, from the
// terms of the rings as they stand, then the points around it.
WallRing Ring(const Tunnel& tunnel, float along) { return {TunnelPathTerms(tunnel), along}; }

Vec3 Ahead(const Tunnel& tunnel, float radiusFactor, float angle, float along, float ahead) {
  const WallRing ring = Ring(tunnel, along);
  return PointAhead(ring.SurfacePoint(radiusFactor, angle), ring.Forward(), ahead);
}

// Where slice i sits along the tube for a travel phase.
double SliceAlong(int slice, float travelPhase) {
  double t = slice * static_cast<double>(0.016666668f) - travelPhase;
  if (t < 0) t += 1;
  return Frac(t);
}

TEST(TunnelMesh, WarmUpSlicesLieOnTheWallAtTheirDepth) {
  auto tunnel = WarmedUpTunnel();
  for (float travelPhase : {0.0f, 0.1f, 0.5f, 0.99f}) {
    tunnel->BuildMesh(TunnelPathTerms(*tunnel), 1.0f, travelPhase);
    for (int i = 0; i < MeshSlices; ++i) {
      const double along = SliceAlong(i, travelPhase);
      const Vec3 centre = tunnel->PathFrame(along).centre;
      // Ring 1 is at the camera, rings 25 apart and ten intervals visible;
      // in the last interval the copies of the newest ring bend the spline.
      if (along <= 0.9) {
        EXPECT_NEAR(centre.z, 250.0 * along, 1e-3) << i;
      }
      for (int j = 0; j < MeshRings; ++j) {
        const Vec3 vertex = tunnel->MeshPoints[MeshIndex(j, i)];
        EXPECT_NEAR(vertex.z, centre.z, 1e-3) << "ring " << j << " slice " << i;
        // Off the rings the separately normalised up and right are only
        // nearly perpendicular.
        EXPECT_NEAR(Distance(vertex, centre), 20.0, 0.05) << "ring " << j << " slice " << i;
        const Vec3 projected = ProjectPoint(vertex);
        const ProjectedVertex& p = tunnel->ProjectedGrid[MeshIndex(j, i)];
        ASSERT_EQ(p.sx, projected.x);
        ASSERT_EQ(p.sy, projected.y);
        ASSERT_EQ(p.depth, vertex.z);
      }
    }
  }
}

TEST(TunnelMesh, SlicesOnRingsAreExactlyOnTheWallAndSliceZeroIsAtTheCamera) {
  auto tunnel = WarmedUpTunnel();
  tunnel->BuildMesh(TunnelPathTerms(*tunnel), 1.0f, 0.0f);
  for (int i = 0; i < MeshSlices; i += 6) {
    const Vec3 centre = tunnel->PathFrame(SliceAlong(i, 0.0f)).centre;
    for (int j = 0; j < MeshRings; ++j) {
      EXPECT_NEAR(Distance(tunnel->MeshPoints[MeshIndex(j, i)], centre), 20.0, 1e-3)
          << "ring " << j << " slice " << i;
    }
  }
  for (int j = 0; j < MeshRings; ++j) {
    const ProjectedVertex& p = tunnel->ProjectedGrid[MeshIndex(j, 0)];
    EXPECT_NEAR(p.depth, 0.0, 1e-5) << j;
    // 16.5 x 20 / 10.5 across, with y stretched by 1.33.
    EXPECT_NEAR(std::hypot(p.sx, p.sy / 1.33), 31.43, 0.01) << j;
  }
  // Ring j is at j / 60 of a turn from +x, a quarter turn towards +y.
  const Vec3 c = tunnel->PathFrame(SliceAlong(30, 0.0f)).centre;
  const auto direction = [&](int j) {
    const Vec3 d = tunnel->MeshPoints[MeshIndex(j, 30)] - c;
    return MathAtan2(d.y, d.x);
  };
  // At slice 30 (ring 6) the frame is rolled by -0.8 rad from ring 2's.
  for (int j : {0, 10, 15, 40}) {
    EXPECT_NEAR(std::remainder(direction(j) - direction(0) - j / 60.0 * 6.2832, 6.2832), 0.0, 1e-4)
        << j;
  }
  EXPECT_NEAR(std::remainder(direction(0) + 0.8, 6.2832), 0.0, 1e-4);
}

TEST(TunnelMesh, RadiusFactorScalesTheWallTowardsTheCentreLine) {
  auto tunnel = WarmedUpTunnel();
  tunnel->BuildMesh(TunnelPathTerms(*tunnel), 0.5f, 0.0f);
  const Vec3 centre = tunnel->PathFrame(SliceAlong(12, 0.0f)).centre;
  for (int j = 0; j < MeshRings; ++j) {
    EXPECT_NEAR(Distance(tunnel->MeshPoints[MeshIndex(j, 12)], centre), 10.0, 1e-3) << j;
  }
}

TEST(TunnelMesh, SlicesStayOnTheirPlaceOnTheWallAsTheCameraFlies) {
  // A straight, unrolled tube of a lobed profile: a vertex that stays on the
  // wall only comes nearer by the distance flown.
  TunnelControls straight = testing::WarmUpControls;
  straight.rollTurn = 0.0f;
  straight.shapePhase = 0.25f;
  auto tunnel = WarmedUpTunnel(straight);
  tunnel->BuildMesh(TunnelPathTerms(*tunnel), 1.0f, 0.0f);
  const Tunnel before = *tunnel;

  // The frame driver advances the phase by a tenth of the travel: 100 ticks
  // of 0.001 pass 1.2 rings, 30 units.
  straight.speed = 0.001f;
  for (int tick = 0; tick < 100; ++tick) tunnel->Tick(straight);
  tunnel->BuildMesh(TunnelPathTerms(*tunnel), 1.0f, 0.12f);
  for (int i = 0; i < MeshSlices; ++i) {
    // Leave out slices that came back at the far end, and the last ring
    // interval, which changes as new rings replace the copies.
    const double along = SliceAlong(i, 0.0f);
    if (along < 0.125 || along > 0.85) continue;
    for (int j = 0; j < MeshRings; ++j) {
      const Vec3 moved = before.MeshPoints[MeshIndex(j, i)] - Vec3(0, 0, 30);
      EXPECT_LT(Distance(tunnel->MeshPoints[MeshIndex(j, i)], moved), 2e-3)
          << "ring " << j << " slice " << i;
    }
  }
}

// Every vertex of the mesh is the wall point of its slice's path frame at
// its ring's angle, projected, to the bit, with the slice builder of every
// SIMD level: the mesh evaluates many vertices at once and must round
// exactly as the point functions do.  A bending, rolling flight with both
// profile sets blended and the camera off the centre line gives every term
// of the evaluation a value of its own.
TEST(TunnelMesh, EveryVertexIsTheWallPointOfItsSliceToTheBitAtEveryLevel) {
  const auto same = [](float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
  };
  const TunnelControls flying{0.004f,  8.4f,  0.37f, 0.6f, 0.05f, 0.02f,
                              -0.015f, 42.0f, 0.3f,  0.2f, -0.1f};
  for (const SimdLevel level : testing::ProcessLevels()) {
    SCOPED_TRACE(SimdLevelName(level));
    ASSERT_EQ(SelectMeshSliceBuilder(level), level);
    auto tunnel = WarmedUpTunnel();
    int mismatches = 0;
    for (int frame = 0; frame < 24; ++frame) {
      for (int tick = 0; tick < 37; ++tick) tunnel->Tick(flying);
      const float travelPhase = static_cast<float>(Frac(0.137 * frame));
      const float radiusFactor = frame % 3 == 0 ? 1.0f : (frame % 3 == 1 ? 0.55f : 1.3f);
      tunnel->BuildMesh(TunnelPathTerms(*tunnel), radiusFactor, travelPhase);
      for (int i = 0; i < MeshSlices; ++i) {
        const TunnelPathFrame path = tunnel->PathFrame(SliceAlong(i, travelPhase));
        for (int j = 0; j < MeshRings; ++j) {
          const double r =
              tunnel->WallRadius(path, j * static_cast<double>(MeshStep) * ProfileSamples + 1.0) *
              radiusFactor;
          const Vec3 vertex = PointInFrame(path.centre, path.right, path.up, r * tunnel->ringCos[j],
                                           r * tunnel->ringSin[j]);
          const Vec3 projected = ProjectPoint(vertex);
          const Vec3 v = tunnel->MeshPoints[MeshIndex(j, i)];
          const ProjectedVertex& p = tunnel->ProjectedGrid[MeshIndex(j, i)];
          const bool exact = same(v.x, vertex.x) && same(v.y, vertex.y) && same(v.z, vertex.z) &&
                             same(p.sx, projected.x) && same(p.sy, projected.y) &&
                             same(p.depth, projected.z);
          if (!exact && ++mismatches <= 5) {
            ADD_FAILURE() << "frame " << frame << " ring " << j << " slice " << i;
          }
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
  SelectMeshSliceBuilder(ProcessSimdLevel());
}

// The path frame is the splines of the four rings around it and the blend
// of two profiles, to the bit, at along values across the tube and beyond
// its ends: it evaluates several components at once, and the frame from the
// path's terms (what the mesh and the overlays use) forms each cubic's terms
// ahead of time; both must round exactly as CatmullRom and the plain blend
// do.
TEST(TunnelWall, PathFrameIsTheSplineOfItsRingsToTheBit) {
  auto tunnel = WarmedUpTunnel();
  const TunnelControls flying{0.004f,  8.4f,  0.37f, 0.6f, 0.05f, 0.02f,
                              -0.015f, 42.0f, 0.3f,  0.2f, -0.1f};
  for (int tick = 0; tick < 700; ++tick) tunnel->Tick(flying);
  const auto same = [](float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
  };
  const auto sameVec = [&](Vec3 a, Vec3 b) {
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
  };
  const TunnelPathTerms terms(*tunnel);
  for (int k = -40; k <= 260; ++k) {
    const double along = k * 0.00937 * 0.5;
    SCOPED_TRACE(k % 2 == 0 ? "from the rings" : "from the terms");
    const TunnelPathFrame frame = k % 2 == 0 ? tunnel->PathFrame(along) : terms.PathFrame(along);
    const double s = 10.0 * along + tunnel->travel;
    const int ring = ClampInt(TruncToInt(s), 0, TunnelRings - 4);
    const double blend = s - ring;
    const float f = static_cast<float>(blend);
    const TunnelSection* r = &tunnel->sections[ring];
    Vec3 up = CatmullRom(r[0].up, r[1].up, r[2].up, r[3].up, f);
    Normalize(up);
    Vec3 right = CatmullRom(r[0].right, r[1].right, r[2].right, r[3].right, f);
    Normalize(right);
    EXPECT_EQ(frame.ring, ring) << along;
    EXPECT_EQ(frame.blend, blend) << along;
    EXPECT_TRUE(sameVec(frame.centre,
                        CatmullRom(r[0].position, r[1].position, r[2].position, r[3].position, f)))
        << along;
    EXPECT_TRUE(sameVec(frame.up, up)) << along;
    EXPECT_TRUE(sameVec(frame.right, right)) << along;
    EXPECT_TRUE(same(frame.scale, CatmullRom(r[0].radiusScale, r[1].radiusScale, r[2].radiusScale,
                                             r[3].radiusScale, f)))
        << along;
    for (int n = 0; n < ProfileSamples + 3; ++n) {
      const int sample = n % ProfileSamples;
      const auto expected =
          static_cast<float>((1.0 - blend) * r[0].profile[sample] + blend * r[1].profile[sample]);
      EXPECT_TRUE(same(frame.profile[n], expected)) << along << " sample " << n;
    }
  }
}

// A tube of profile A2 all along (shapePhase 2/9 with a notch of 0).
std::unique_ptr<Tunnel> ProfiledTunnel() {
  TunnelControls warmUp = testing::WarmUpControls;
  warmUp.shapePhase = 0.25f;
  warmUp.rollTurn = 0.0f;
  return WarmedUpTunnel(warmUp);
}

TEST(TunnelWall, ProfileSamplesLieATwentyFourthOfATurnApart) {
  // Angle a reads the profile at 24a + 2: the spline runs between the second
  // and third of four samples starting at trunc(24a + 1).
  auto tunnel = ProfiledTunnel();
  const Vec3 centre = tunnel->PathFrame(0.5).centre;
  for (int n = 0; n < ProfileSamples; ++n) {
    const Vec3 p = Ring(*tunnel, 0.5f).SurfacePoint(1.0f, n / 24.0f);
    EXPECT_NEAR(Distance(p, centre), 20.0 * ProfileSetA.profile[2][(n + 2) % 24], 1e-3) << n;
  }
  // The mesh samples the same wall.
  tunnel->BuildMesh(TunnelPathTerms(*tunnel), 1.0f, 0.0f);
  for (int j = 0; j < MeshRings; j += 5) {
    const Vec3 p = Ring(*tunnel, 0.5f).SurfacePoint(1.0f, j / 60.0f);
    EXPECT_LT(Distance(tunnel->MeshPoints[MeshIndex(j, 30)], p), 1e-3) << j;
  }
}

TEST(TunnelWall, ProfileBlendsBetweenTheRingBehindTheSegmentAndItsFirstRing) {
  // Along 0.45 is s = 4.5: the centre line between rings 5 and 6, the
  // profile halfway from ring 4 to ring 5.
  auto tunnel = ProfiledTunnel();
  for (float& sample : tunnel->sections[5].profile) sample = 1.5f;
  const TunnelPathFrame frame = tunnel->PathFrame(0.45);
  ASSERT_EQ(frame.ring, 4);
  for (int n = 0; n < ProfileSamples; n += 5) {
    const Vec3 p = Ring(*tunnel, 0.45f).SurfacePoint(1.0f, n / 24.0f);
    const double expected = 20.0 * (0.5 * ProfileSetA.profile[2][(n + 2) % 24] + 0.5 * 1.5);
    EXPECT_NEAR(Distance(p, frame.centre), expected, 1e-3) << n;
  }
  // From s = 6 on, ring 5 no longer shapes the wall.
  const TunnelPathFrame later = tunnel->PathFrame(0.6);
  EXPECT_NEAR(Distance(Ring(*tunnel, 0.6f).SurfacePoint(1.0f, 0.0f), later.centre),
              20.0 * ProfileSetA.profile[2][2], 1e-3);
}

// A bent, twisted, profiled chain so that the point functions' limits are
// checked where the wall is not symmetric.
std::unique_ptr<Tunnel> BentTunnel() {
  auto tunnel = WarmedUpTunnel();
  for (int tick = 0; tick < 400; ++tick) {
    tunnel->Tick({0.003f, 8.4f, 0.4f, 0.7f, 0.05f, 0.02f, -0.015f, 42.0f, 0.3f, 0.2f, -0.1f});
  }
  return tunnel;
}

TEST(TunnelPoints, OnlyTheFractionOfTheTurnCounts) {
  auto tunnel = BentTunnel();
  for (float along : {0.2f, 0.65f}) {
    const Vec3 quarter = Ring(*tunnel, along).SurfacePoint(1.0f, 0.25f);
    EXPECT_EQ(Ring(*tunnel, along).SurfacePoint(1.0f, 1.25f), quarter);
    EXPECT_EQ(Ring(*tunnel, along).SurfacePoint(1.0f, -0.75f), quarter);
    EXPECT_EQ(Ahead(*tunnel, 1.0f, -0.75f, along, 3.0f), Ahead(*tunnel, 1.0f, 0.25f, along, 3.0f));
  }
}

TEST(TunnelPoints, AlongValuesKeepOffTheEndsOfTheTube) {
  auto tunnel = BentTunnel();
  struct Case {
    float along;
    float limited;
  };
  for (const Case c :
       {Case{0.0f, 0.01f}, Case{-3.0f, 0.01f}, Case{1.0f, 0.99f}, Case{7.5f, 0.99f}}) {
    EXPECT_EQ(Ring(*tunnel, c.along).SurfacePoint(0.8f, 0.3f),
              Ring(*tunnel, c.limited).SurfacePoint(0.8f, 0.3f))
        << c.along;
    EXPECT_EQ(Ring(*tunnel, c.along).CirclePoint(4.0f, 0.3f),
              Ring(*tunnel, c.limited).CirclePoint(4.0f, 0.3f))
        << c.along;
  }
  EXPECT_NE(Ring(*tunnel, 0.02f).SurfacePoint(0.8f, 0.3f),
            Ring(*tunnel, 0.01f).SurfacePoint(0.8f, 0.3f));
}

TEST(TunnelPoints, CirclePointIgnoresTheProfileAndWrapsTheAngleOnce) {
  auto tunnel = BentTunnel();
  const TunnelPathFrame frame = tunnel->PathFrame(0.4f);
  for (float angle : {0.0f, 0.3f, 0.75f}) {
    EXPECT_NEAR(Distance(Ring(*tunnel, 0.4f).CirclePoint(5.0f, angle), frame.centre), 5.0, 1e-3);
  }
  EXPECT_EQ(Ring(*tunnel, 0.4f).CirclePoint(5.0f, 1.5f),
            Ring(*tunnel, 0.4f).CirclePoint(5.0f, 0.5f));
  EXPECT_EQ(Ring(*tunnel, 0.4f).CirclePoint(5.0f, -0.25f),
            Ring(*tunnel, 0.4f).CirclePoint(5.0f, 0.75f));
}

TEST(TunnelPoints, BlendedPointWeighsTheWallAgainstTheCircle) {
  auto tunnel = BentTunnel();
  const float s = 0.9f, angle = 0.37f, along = 0.55f, k = 6.0f;
  const Vec3 wall = Ring(*tunnel, along).SurfacePoint(s, angle);
  const Vec3 circle = Ring(*tunnel, along).CirclePoint(s * k, angle);
  EXPECT_EQ(Ring(*tunnel, along).BlendedPoint(s, angle, 1.0f, k), wall);
  EXPECT_EQ(Ring(*tunnel, along).BlendedPoint(s, angle, 0.0f, k), circle);
  EXPECT_LT(Distance(Ring(*tunnel, along).BlendedPoint(s, angle, 0.25f, k),
                     0.25f * wall + 0.75f * circle),
            1e-3);
}

TEST(TunnelPoints, AheadMovesAlongTheTubeAtThatPlace) {
  auto straight = WarmedUpTunnel();
  const Vec3 p = Ring(*straight, 0.5f).SurfacePoint(1.0f, 0.3f);
  EXPECT_LT(Distance(Ahead(*straight, 1.0f, 0.3f, 0.5f, 7.0f), p + Vec3(0, 0, 7)), 1e-4);

  auto bent = BentTunnel();
  const TunnelPathFrame frame = bent->PathFrame(0.7f);
  const Vec3 moved =
      Ahead(*bent, 1.0f, 0.6f, 0.7f, -4.0f) - Ring(*bent, 0.7f).SurfacePoint(1.0f, 0.6f);
  EXPECT_LT(Distance(moved, -4.0f * bent->PathForward(frame)), 1e-4);
}

TEST(TunnelPoints, StrayInputsStayInsideTheChain) {
  auto tunnel = BentTunnel();
  for (double along : {-4.0, 1.5, 3e9, -3e9}) {
    const TunnelPathFrame frame = tunnel->PathFrame(along);
    EXPECT_GE(frame.ring, 0);
    EXPECT_LE(frame.ring, TunnelRings - 4);
    EXPECT_TRUE(IsFinite(frame.centre)) << along;
  }
  for (float travelPhase : {-3.2f, 5.5f, 1e20f}) {
    tunnel->BuildMesh(TunnelPathTerms(*tunnel), 1.0f, travelPhase);
    for (const Vec3& v : tunnel->MeshPoints) ASSERT_TRUE(IsFinite(v)) << travelPhase;
  }
  tunnel->BuildMesh(TunnelPathTerms(*tunnel), 1.0f, NAN);
  tunnel->PathFrame(NAN);
  TunnelPathTerms(*tunnel).PathFrame(NAN);
  Ring(*tunnel, NAN).SurfacePoint(1.0f, NAN);
  Ring(*tunnel, 0.5f).SurfacePoint(1.0f, INFINITY);
  EXPECT_TRUE(IsFinite(Ring(*tunnel, 0.5f).SurfacePoint(1.0f, 3e9f)));
}

}  // namespace
}  // namespace orvalune
