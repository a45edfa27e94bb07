// The chain of rings: construction, growth of new rings ahead of the camera
// and the camera's move along the chain, after which the whole chain is
// re-expressed in the camera's frame.
#include "raster/math_functions.h"
#include "raster/scalar_math.h"
#include "tunnel/tunnel.h"

namespace orvalune {

namespace {

constexpr float Store(double v) { return static_cast<float>(v); }

// Each control of a tick acts 2.5-fold on the ring it grows.
constexpr double GrowthGain = 2.5;

// Rings grown in one tick beyond the twelve the chain holds are shifted out
// again within the same tick, and each ring is placed relative to the one
// before, so growing more only moves the whole chain rigidly, which the
// camera re-expression removes.  The limit keeps an enormous speed from
// turning the tick into an endless loop (a float travel of 2^24 or more no
// longer drops when 1 is taken away).
constexpr int MaxRingsPerTick = 64;

enum FrameAxis { UpAxis, RightAxis, ForwardAxis };

// The turns of a new ring, in the order they apply; each turns the frame
// that the previous ones left.
struct RingTurn {
  FrameAxis axis;
  float TunnelControls::*amount;
};
constexpr RingTurn RingTurns[] = {
    {UpAxis, &TunnelControls::yawTurn},
    {RightAxis, &TunnelControls::pitchTurn},
    {ForwardAxis, &TunnelControls::rollTurn},
};

void Reexpress(TunnelSection& section, const Mat3& basis) {
  section.position = Transform(section.position, basis);
  section.up = Transform(section.up, basis);
  section.right = Transform(section.right, basis);
  section.forward = Transform(section.forward, basis);
}

double Lerp(double from, double to, double f) { return f * to + (1.0 - f) * from; }

// Shifts the chain down by one and grows a new far ring from the previous
// far ring P, steered by this tick's controls.
void GrowRing(TunnelSection (&sections)[TunnelRings], const TunnelControls& controls) {
  for (int i = 0; i < NewestRing; ++i) sections[i] = sections[i + 1];
  const TunnelSection previous = sections[NewestRing];
  TunnelSection& ring = sections[NewestRing];

  BuildSectionProfile(ring, controls.radiusScale, controls.shapePhase, controls.shapeMix,
                      controls.profileTwist);

  // The step follows the old forward, before any turn.
  const double step = GrowthGain * controls.spacing;
  ring.position = {Store(previous.position.x + previous.forward.x * step),
                   Store(previous.position.y + previous.forward.y * step),
                   Store(previous.position.z + previous.forward.z * step)};

  Vec3 frame[] = {previous.up, previous.right, previous.forward};
  for (const RingTurn& turn : RingTurns) {
    const Mat3 rotation =
        RotationMatrix(frame[turn.axis], Store(GrowthGain * (controls.*turn.amount)));
    for (Vec3& v : frame) v = Transform(v, rotation);
  }
  for (Vec3& v : frame) Normalize(v);
  ring.up = frame[UpAxis];
  ring.right = frame[RightAxis];
  ring.forward = frame[ForwardAxis];

  ring.offsetX = controls.offsetX;
  ring.offsetY = controls.offsetY;
}

}  // namespace

Tunnel::Tunnel() {
  for (TunnelSection& section : sections) {
    section.position = {0, 0, 0};
    section.up = {0, 1, 0};
    section.right = {1, 0, 0};
    section.forward = {0, 0, 1};
    // Radius 0 until the warm-up regrows every ring.
    for (float& sample : section.profile) sample = 0.5f;
  }
  for (int k = 0; k < MeshRings; ++k) {
    const double angle = k * static_cast<double>(MeshStep) * TunnelTurnRadians;
    ringSin[k] = Store(MathSin(angle));
    ringCos[k] = Store(MathCos(angle));
  }
  travel = 0.0f;
}

void Tunnel::Tick(const TunnelControls& controls) {
  travel = Store(travel + 12.0 * controls.speed);
  if (travel >= 1.0f) {
    const double passes = MathFloor(travel);
    const int grown = passes < MaxRingsPerTick ? TruncToInt(passes) : MaxRingsPerTick;
    for (int n = 0; n < grown; ++n) GrowRing(sections, controls);
    // Exactly what taking 1 away once per pass leaves.
    travel = Store(Frac(travel));
  }

  // The camera's orientation comes from the spline segment one ring further
  // along than its position, so the view turns into a bend slightly before
  // the camera reaches it.
  const float f = travel;
  Vec3 up = CatmullRom(sections[1].up, sections[2].up, sections[3].up, sections[4].up, f);
  Vec3 right =
      CatmullRom(sections[1].right, sections[2].right, sections[3].right, sections[4].right, f);
  Vec3 side;
  Orthogonalize(up, right, side);
  Normalize(up);
  Normalize(right);
  Normalize(side);
  const Vec3 forward = {-side.x, -side.y, -side.z};

  Mat3 basis;
  const Vec3 rows[] = {right, up, forward};
  for (int r = 0; r < 3; ++r) {
    basis.m[r][0] = rows[r].x;
    basis.m[r][1] = rows[r].y;
    basis.m[r][2] = rows[r].z;
  }
  for (int i = 0; i <= NewestRing; ++i) Reexpress(sections[i], basis);

  // The offset is applied along the camera's axes before re-expression.
  const Vec3 centre = CatmullRom(sections[0].position, sections[1].position, sections[2].position,
                                 sections[3].position, f);
  const TunnelSection& near = sections[1];
  const TunnelSection& far = sections[2];
  const double radius = Lerp(near.radiusScale, far.radiusScale, f);
  const Vec3 camera = PointInFrame(centre, right, up, radius * Lerp(near.offsetX, far.offsetX, f),
                                   radius * Lerp(near.offsetY, far.offsetY, f));
  for (int i = 0; i <= NewestRing; ++i) sections[i].position = sections[i].position - camera;

  sections[NewestRing + 1] = sections[NewestRing];
  sections[NewestRing + 2] = sections[NewestRing];
}

}  // namespace orvalune
