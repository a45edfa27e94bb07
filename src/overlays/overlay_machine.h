// The six trigger machines that turn an overlay's on/off condition into a
// state and, for most, a 0..1 fade.
//
// Each machine's Update runs once per frame, in the overlay's Draw, with the
// trigger (exactly 1.0 or 0.0) and the frame's travel phase, and says whether
// the overlay draws this frame.  The fades and the flight progress advance
// per tick in the overlay director's Tick.
#pragma once

#include <cstdint>

namespace orvalune {

enum OverlayState : int32_t {
  Idle = 0,
  Arming = 1,
  Rising = 2,
  On = 3,
  Disarming = 4,
  Falling = 5,
};

// Fades in while triggered and out when released, reversing at the value it
// has reached.
struct FadeGate {
  int32_t state = Idle;
  float fade = 0.0f;

  bool Update(float trigger, float travelPhase);
  void Tick(float rise, float fall);
};

// Like FadeGate, but a fade that has started always runs to its end.
struct OneWayFade {
  int32_t state = Idle;
  float fade = 0.0f;

  bool Update(float trigger, float travelPhase);
  void Tick(float rise, float fall);
};

// Switches only when the travel phase wraps.
struct WrapGate {
  int32_t state = Idle;
  float previousPhase = 0.0f;

  bool Update(float trigger, float travelPhase);
};

// Switches only when the travel phase crosses its middle.
struct HalfPhaseGate {
  int32_t state = Idle;
  float previousPhase = 0.0f;

  bool Update(float trigger, float travelPhase);
};

// Arms on the trigger, then grows in over one travel cycle, stays, and
// shrinks away over one cycle after release.
struct SweepGate {
  int32_t state = Idle;
  float previousPhase = 0.0f;

  bool Update(float trigger, float travelPhase);
};

// Flies its objects in and out on a timer of progress 0..1.
struct FlightGate {
  int32_t state = Idle;
  float progress = 0.0f;

  bool Update(float trigger, float travelPhase);
  void Tick();
};

}  // namespace orvalune
