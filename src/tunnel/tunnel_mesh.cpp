// The tube's wall between the rings: the path frame at an along value, the
// wall radius around it, the per-frame 60 x 60 mesh and the point functions
// the overlays place their effects with.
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

TunnelPathFrame Tunnel::PathFrame(double along) const {
  const double s = VisibleRings * along + travel;
  TunnelPathFrame frame;
  // Along values of 0..1 keep the ring within the chain by themselves; the
  // limit only keeps a stray value from reading outside it.
  frame.ring = ClampInt(TruncToInt(s), 0, LastSplineRing);
  frame.blend = s - frame.ring;
  const TunnelSection* r = &sections[frame.ring];
  const float f = Store(frame.blend);
  frame.centre = CatmullRom(r[0].position, r[1].position, r[2].position, r[3].position, f);
  frame.up = CatmullRom(r[0].up, r[1].up, r[2].up, r[3].up, f);
  Normalize(frame.up);
  frame.right = CatmullRom(r[0].right, r[1].right, r[2].right, r[3].right, f);
  Normalize(frame.right);
  frame.scale =
      CatmullRom(r[0].radiusScale, r[1].radiusScale, r[2].radiusScale, r[3].radiusScale, f);
  // The profile blends linearly between the ring behind the centre-line
  // segment and the segment's first ring.
  for (int n = 0; n < ProfileSamples + 3; ++n) {
    const int sample = n % ProfileSamples;
    frame.profile[n] =
        Store((1.0 - frame.blend) * r[0].profile[sample] + frame.blend * r[1].profile[sample]);
  }
  return frame;
}

Vec3 Tunnel::PathForward(const TunnelPathFrame& frame) const {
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
  return {((whole % ProfileSamples) + ProfileSamples) % ProfileSamples,
          Store(profilePosition - whole)};
}

double ProfileRadius(const TunnelPathFrame& frame, ProfilePlace place) {
  const float* q = &frame.profile[place.first];
  return static_cast<double>(CatmullRom(q[0], q[1], q[2], q[3], place.fraction)) * frame.scale;
}

}  // namespace

double Tunnel::WallRadius(const TunnelPathFrame& frame, double profilePosition) const {
  return ProfileRadius(frame, PlaceAround(profilePosition));
}

void Tunnel::BuildMesh(float radiusFactor, float travelPhase) {
  ProfilePlace ringPlaces[MeshRings];
  for (int j = 0; j < MeshRings; ++j) {
    ringPlaces[j] = PlaceAround(j * static_cast<double>(TunnelMeshStep) * ProfileSamples + 1.0);
  }
  for (int i = 0; i < MeshSlices; ++i) {
    // Slices keep their place on the wall: the phase moves them back as fast
    // as the camera flies forward, and one that reaches the camera returns
    // at the far end.
    double t = i * static_cast<double>(TunnelMeshStep) - travelPhase;
    if (t < 0.0) t += 1.0;
    t = Frac(t);
    const TunnelPathFrame frame = PathFrame(t);
    for (int j = 0; j < MeshRings; ++j) {
      const double r = ProfileRadius(frame, ringPlaces[j]) * radiusFactor;
      const Vec3 vertex =
          PointInFrame(frame.centre, frame.right, frame.up, r * ringCos[j], r * ringSin[j]);
      const Vec3 projected = ProjectPoint(vertex);
      MeshPoints[MeshIndex(j, i)] = vertex;
      ProjectedGrid[MeshIndex(j, i)] = {projected.x, projected.y, projected.z};
    }
  }
}

namespace {

float LimitAlong(float along) { return ClampFloat(along, NearestAlong, FarthestAlong); }

// The point on the wall of a path frame at a fraction of a turn 0..1.
Vec3 WallPoint(const Tunnel& tunnel, const TunnelPathFrame& frame, float radiusFactor,
               double turn) {
  const double r = tunnel.WallRadius(frame, turn * ProfileSamples + 1.0) * radiusFactor;
  const double angle = turn * TunnelTurnRadians;
  return PointInFrame(frame.centre, frame.right, frame.up, MathCos(angle) * r, MathSin(angle) * r);
}

double FractionOfTurn(float angle) { return angle - MathFloor(angle); }

}  // namespace

Vec3 Tunnel::SurfacePoint(float radiusFactor, float angle, float along) const {
  return WallPoint(*this, PathFrame(LimitAlong(along)), radiusFactor, FractionOfTurn(angle));
}

Vec3 Tunnel::SurfacePointAhead(float radiusFactor, float angle, float along, float ahead) const {
  const TunnelPathFrame frame = PathFrame(LimitAlong(along));
  const Vec3 point = WallPoint(*this, frame, radiusFactor, FractionOfTurn(angle));
  const Vec3 forward = PathForward(frame);
  const double step = ahead;
  return {Store(point.x + step * forward.x), Store(point.y + step * forward.y),
          Store(point.z + step * forward.z)};
}

Vec3 Tunnel::CirclePoint(float radius, float angle, float along) const {
  const TunnelPathFrame frame = PathFrame(LimitAlong(along));
  double turn = angle;
  if (turn >= 1.0) turn -= 1.0;
  if (turn < 0.0) turn += 1.0;
  const double x = turn * TunnelTurnRadians;
  return PointInFrame(frame.centre, frame.right, frame.up, MathCos(x) * radius,
                      MathSin(x) * radius);
}

Vec3 Tunnel::BlendedPoint(float s, float angle, float along, float w, float k) const {
  return Mix(SurfacePoint(s, angle, along),
             CirclePoint(Store(s * static_cast<double>(k)), angle, along), w);
}

}  // namespace orvalune
