// The six trigger machines.
//
// The two fades apply their steps in sequence within one update, so a
// trigger that returns in the very frame a fade is released reverses it at
// once.  The phase-locked machines react once per frame from the state they
// had when the frame began: a sweep that arms at a wrap starts rising only
// at the next wrap, so rising and falling each take exactly one travel cycle.
#include "overlays/overlay_machine.h"

namespace orvalune {

namespace {

// The director hands over exactly 1.0 or 0.0.
bool IsTriggered(float trigger) { return trigger == 1.0f; }

// Whether the travel phase has wrapped from just below 1 to just above 0
// since the previous frame.
bool Wrapped(float previousPhase, float travelPhase) { return travelPhase < previousPhase; }

// Whether the travel phase has crossed its middle since the previous frame.
bool CrossedMiddle(float previousPhase, float travelPhase) {
  return travelPhase >= 0.5f && previousPhase <= 0.5f;
}

// Shared by both fades: rising until full, falling until dark.
void AdvanceFade(int32_t& state, float& fade, float rise, float fall) {
  if (state == Rising) {
    fade = static_cast<float>(static_cast<double>(fade) + rise);
    if (fade > 1.0f) {
      fade = 1.0f;
      state = On;
    }
  }
  if (state == Falling) {
    fade = static_cast<float>(static_cast<double>(fade) - fall);
    if (fade < 0.0f) {
      fade = 0.0f;
      state = Idle;
    }
  }
}

// The first step of both fades: start rising from dark, or start falling
// from full.
void StartFade(int32_t& state, float& fade, bool triggered) {
  if (state == Idle && triggered) {
    state = Rising;
    fade = 0.0f;
  } else if (state == On && !triggered) {
    state = Falling;
    fade = 1.0f;
  }
}

}  // namespace

bool FadeGate::Update(float trigger, float /*travelPhase*/) {
  const bool triggered = IsTriggered(trigger);
  StartFade(state, fade, triggered);
  // A fade under way turns round at the value it has reached.
  if (state == Rising && !triggered) state = Falling;
  if (state == Falling && triggered) state = Rising;
  return state != Idle;
}

void FadeGate::Tick(float rise, float fall) { AdvanceFade(state, fade, rise, fall); }

bool OneWayFade::Update(float trigger, float /*travelPhase*/) {
  StartFade(state, fade, IsTriggered(trigger));
  return state != Idle;
}

void OneWayFade::Tick(float rise, float fall) { AdvanceFade(state, fade, rise, fall); }

bool WrapGate::Update(float trigger, float travelPhase) {
  if (Wrapped(previousPhase, travelPhase)) state = IsTriggered(trigger) ? On : Idle;
  previousPhase = travelPhase;
  return state == On;
}

bool HalfPhaseGate::Update(float trigger, float travelPhase) {
  const bool triggered = IsTriggered(trigger);
  const bool crossing = CrossedMiddle(previousPhase, travelPhase);
  switch (state) {
    case Idle:
      if (triggered) state = Arming;
      break;
    case Arming:
      if (!triggered) state = Idle;
      if (crossing) state = On;  // the crossing wins over a dropped trigger
      break;
    case On:
      if (!triggered) state = Disarming;
      break;
    case Disarming:
      if (triggered) state = On;
      if (crossing) state = Idle;  // the crossing wins over a returned trigger
      break;
    default:
      break;
  }
  previousPhase = travelPhase;
  return state == On || state == Disarming;
}

bool SweepGate::Update(float trigger, float travelPhase) {
  const bool triggered = IsTriggered(trigger);
  const bool wrap = Wrapped(previousPhase, travelPhase);
  switch (state) {
    case Idle:
      if (triggered) state = Arming;
      break;
    case Arming:
      if (!triggered) state = Idle;
      if (wrap) state = Rising;
      break;
    case Rising:
      if (wrap) state = On;
      break;
    case On:
      if (!triggered) state = Disarming;
      break;
    case Disarming:
      if (triggered) state = On;
      if (wrap) state = Falling;
      break;
    case Falling:
      if (wrap) state = Idle;
      break;
    default:
      break;
  }
  previousPhase = travelPhase;
  return state == Rising || state == On || state == Disarming || state == Falling;
}

bool FlightGate::Update(float trigger, float /*travelPhase*/) {
  const bool triggered = IsTriggered(trigger);
  switch (state) {
    case On:
      // The flight out starts next tick; this frame still shows the hover,
      // which is also the pose of a flight out at progress 0.
      if (!triggered) {
        state = Falling;
        progress = 0.0f;
      }
      return true;
    case Rising:
    case Falling:
      return true;
    default:
      // Nothing to show until the first tick has moved the flight in.
      if (triggered) {
        state = Rising;
        progress = 0.0f;
      }
      return false;
  }
}

void FlightGate::Tick() {
  if (state != Rising && state != Falling) return;
  progress = static_cast<float>(static_cast<double>(progress) + 0.0006f);
  if (progress > 1.0f) state = state == Rising ? On : Idle;
}

}  // namespace orvalune
