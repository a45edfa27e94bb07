// The trigger machines: fades, phase-locked switches, sweeps and flights.
#include <gtest/gtest.h>

#include <cmath>

#include "overlays/overlay_machine.h"

namespace orvalune {
namespace {

constexpr float kOn = 1.0f;
constexpr float kOff = 0.0f;

TEST(FadeGateTest, TriggerTogglingEveryFrameReversesTheFadeWhereItStands) {
  FadeGate gate;
  ASSERT_TRUE(gate.Update(kOn, 0.0f));
  for (int tick = 0; tick < 100; ++tick) gate.Tick(0.004f, 0.005f);
  ASSERT_EQ(gate.state, Rising);
  ASSERT_NEAR(gate.fade, 0.4f, 1e-5f);

  float previousFade = gate.fade;
  for (int frame = 0; frame < 60; ++frame) {
    const bool triggered = frame % 2 == 1;
    EXPECT_TRUE(gate.Update(triggered ? kOn : kOff, 0.0f));
    EXPECT_EQ(gate.state, triggered ? Rising : Falling) << "frame " << frame;
    // The reversal keeps the value reached: no jump to 0 or 1.
    EXPECT_FLOAT_EQ(gate.fade, previousFade) << "frame " << frame;
    for (int tick = 0; tick < 3; ++tick) gate.Tick(0.004f, 0.005f);
    EXPECT_NEAR(gate.fade, previousFade, 3 * 0.005f + 1e-6f);
    previousFade = gate.fade;
  }
}

TEST(FadeGateTest, ReleasedHalfwayFadesOutFromWhereItWas) {
  FadeGate gate;
  gate.Update(kOn, 0.0f);
  for (int tick = 0; tick < 100; ++tick) gate.Tick(0.004f, 0.005f);
  gate.Update(kOff, 0.0f);
  int ticksShown = 0;
  while (gate.state != Idle && ticksShown < 1000) {
    gate.Tick(0.004f, 0.005f);
    ++ticksShown;
  }
  EXPECT_NEAR(ticksShown, 80, 1);
  EXPECT_EQ(gate.fade, 0.0f);
  EXPECT_FALSE(gate.Update(kOff, 0.0f));
}

TEST(FadeGateTest, HeldTriggerRisesToOnAndReleaseFallsFromFull) {
  FadeGate gate;
  gate.Update(kOn, 0.0f);
  int ticks = 0;
  while (gate.state == Rising && ticks < 1000) {
    gate.Tick(0.004f, 0.005f);
    ++ticks;
  }
  EXPECT_EQ(gate.state, On);
  EXPECT_EQ(gate.fade, 1.0f);
  EXPECT_NEAR(ticks, 250, 1);
  EXPECT_TRUE(gate.Update(kOff, 0.0f));
  EXPECT_EQ(gate.state, Falling);
  EXPECT_EQ(gate.fade, 1.0f);
}

TEST(OneWayFadeTest, AFadeOnceStartedRunsToItsEnd) {
  OneWayFade gate;
  // Held for one frame only: the blocks still rise all the way.
  ASSERT_TRUE(gate.Update(kOn, 0.0f));
  int risingTicks = 0;
  while (gate.state == Rising && risingTicks < 2000) {
    EXPECT_TRUE(gate.Update(kOff, 0.0f));
    gate.Tick(0.002f, 0.001f);
    ++risingTicks;
  }
  EXPECT_EQ(gate.state, On);
  EXPECT_NEAR(risingTicks, 500, 1);

  // On stays On while the trigger holds, then falls once it is gone.
  EXPECT_TRUE(gate.Update(kOn, 0.0f));
  EXPECT_EQ(gate.state, On);
  EXPECT_TRUE(gate.Update(kOff, 0.0f));
  ASSERT_EQ(gate.state, Falling);

  // A trigger returning while it falls is ignored until it is dark.
  int fallingTicks = 0;
  while (gate.state == Falling && fallingTicks < 2000) {
    EXPECT_TRUE(gate.Update(kOn, 0.0f));
    EXPECT_EQ(gate.state, Falling);
    gate.Tick(0.002f, 0.001f);
    ++fallingTicks;
  }
  EXPECT_EQ(gate.state, Idle);
  EXPECT_NEAR(fallingTicks, 1000, 1);
  EXPECT_TRUE(gate.Update(kOn, 0.0f));
  EXPECT_EQ(gate.state, Rising);
  EXPECT_EQ(gate.fade, 0.0f);
}

// One frame of a phase-locked machine: the state it starts in, the trigger,
// the phase of the previous frame and of this one, and what must follow.
struct PhaseStep {
  int32_t before;
  float trigger;
  float previousPhase;
  float travelPhase;
  int32_t after;
  bool draws;
};

TEST(WrapGateTest, SwitchesOnlyWhenThePhaseWraps) {
  const PhaseStep steps[] = {
      {Idle, kOn, 0.5f, 0.6f, Idle, false},   // no wrap: trigger ignored
      {Idle, kOn, 0.9f, 0.1f, On, true},      // wrap with trigger
      {On, kOff, 0.2f, 0.7f, On, true},       // released between wraps
      {On, kOff, 0.98f, 0.01f, Idle, false},  // wrap without trigger
      {On, kOn, 0.3f, 0.3f, On, true},        // phase standing still
      {Idle, kOn, 0.3f, 0.3f, Idle, false},
  };
  for (const PhaseStep& step : steps) {
    WrapGate gate;
    gate.state = step.before;
    gate.previousPhase = step.previousPhase;
    EXPECT_EQ(gate.Update(step.trigger, step.travelPhase), step.draws);
    EXPECT_EQ(gate.state, step.after) << "from " << step.before << " at " << step.travelPhase;
    EXPECT_EQ(gate.previousPhase, step.travelPhase);
  }
}

TEST(HalfPhaseGateTest, CrossingTheMiddleWinsOverTheTrigger) {
  const PhaseStep steps[] = {
      {Idle, kOn, 0.4f, 0.6f, Arming, false},  // one step per frame, even at a crossing
      {Idle, kOff, 0.4f, 0.6f, Idle, false},
      {Arming, kOn, 0.1f, 0.2f, Arming, false},
      {Arming, kOff, 0.1f, 0.2f, Idle, false},  // trigger gone before the crossing
      {Arming, kOn, 0.45f, 0.55f, On, true},
      {Arming, kOff, 0.45f, 0.55f, On, true},    // trigger gone in the crossing frame
      {Arming, kOn, 0.5f, 0.5f, On, true},       // both bounds count as a crossing
      {Arming, kOn, 0.9f, 0.1f, Arming, false},  // a wrap is no crossing
      {On, kOn, 0.45f, 0.55f, On, true},
      {On, kOff, 0.1f, 0.2f, Disarming, true},
      {Disarming, kOff, 0.1f, 0.2f, Disarming, true},
      {Disarming, kOn, 0.1f, 0.2f, On, true},
      {Disarming, kOff, 0.45f, 0.55f, Idle, false},
      {Disarming, kOn, 0.45f, 0.55f, Idle, false},  // trigger back in the crossing frame
  };
  for (const PhaseStep& step : steps) {
    HalfPhaseGate gate;
    gate.state = step.before;
    gate.previousPhase = step.previousPhase;
    EXPECT_EQ(gate.Update(step.trigger, step.travelPhase), step.draws)
        << "from " << step.before << " trigger " << step.trigger;
    EXPECT_EQ(gate.state, step.after) << "from " << step.before << " trigger " << step.trigger;
    EXPECT_EQ(gate.previousPhase, step.travelPhase);
  }
}

TEST(SweepGateTest, SwitchesOneStepPerFrame) {
  const PhaseStep steps[] = {
      {Idle, kOn, 0.9f, 0.1f, Arming, false},  // arming at a wrap waits for the next one
      {Arming, kOff, 0.9f, 0.1f, Rising, true},    {Arming, kOff, 0.2f, 0.3f, Idle, false},
      {Rising, kOff, 0.2f, 0.3f, Rising, true},    {Rising, kOff, 0.9f, 0.1f, On, true},
      {On, kOff, 0.9f, 0.1f, Disarming, true},     {Disarming, kOn, 0.2f, 0.3f, On, true},
      {Disarming, kOn, 0.9f, 0.1f, Falling, true}, {Falling, kOn, 0.2f, 0.3f, Falling, true},
      {Falling, kOn, 0.9f, 0.1f, Idle, false},
  };
  for (const PhaseStep& step : steps) {
    SweepGate gate;
    gate.state = step.before;
    gate.previousPhase = step.previousPhase;
    EXPECT_EQ(gate.Update(step.trigger, step.travelPhase), step.draws);
    EXPECT_EQ(gate.state, step.after) << "from " << step.before << " trigger " << step.trigger;
  }
}

TEST(SweepGateTest, RisingAndFallingEachLastOnePhaseCycle) {
  SweepGate gate;
  const int framesPerCycle = 40;
  int frame = 0;
  auto phaseOf = [&](int f) { return std::fmod(0.013f + f * (1.0f / framesPerCycle), 1.0f); };
  auto runUntilLeaving = [&](int32_t state, float trigger) {
    int frames = 0;
    while (gate.state == state && frames < 10 * framesPerCycle) {
      gate.Update(trigger, phaseOf(frame++));
      ++frames;
    }
    return frames;
  };
  gate.previousPhase = phaseOf(frame);
  gate.Update(kOn, phaseOf(frame++));
  ASSERT_EQ(gate.state, Arming);
  runUntilLeaving(Arming, kOn);
  ASSERT_EQ(gate.state, Rising);
  EXPECT_EQ(runUntilLeaving(Rising, kOn), framesPerCycle);
  EXPECT_EQ(gate.state, On);
  gate.Update(kOff, phaseOf(frame++));
  ASSERT_EQ(gate.state, Disarming);
  runUntilLeaving(Disarming, kOff);
  ASSERT_EQ(gate.state, Falling);
  EXPECT_EQ(runUntilLeaving(Falling, kOff), framesPerCycle);
  EXPECT_EQ(gate.state, Idle);
}

TEST(SweepGateTest, PhaseStandingStillNeverStartsOrEndsADisplay) {
  SweepGate idle;
  SweepGate shown;
  shown.state = On;
  idle.previousPhase = shown.previousPhase = 0.4f;
  for (int frame = 0; frame < 20; ++frame) {
    const float trigger = frame % 3 == 0 ? kOff : kOn;
    idle.Update(trigger, 0.4f);
    shown.Update(trigger, 0.4f);
    EXPECT_TRUE(idle.state == Idle || idle.state == Arming);
    EXPECT_TRUE(shown.state == On || shown.state == Disarming);
  }
}

TEST(FlightGateTest, FliesInHoversAndFliesOut) {
  FlightGate gate;
  EXPECT_FALSE(gate.Update(kOff, 0.0f));
  EXPECT_EQ(gate.state, Idle);
  // The frame that starts a flight shows nothing yet.
  EXPECT_FALSE(gate.Update(kOn, 0.0f));
  ASSERT_EQ(gate.state, Rising);
  EXPECT_EQ(gate.progress, 0.0f);

  int flightIn = 0;
  while (gate.state == Rising && flightIn < 5000) {
    // A release during the flight in is not seen until the hover.
    EXPECT_TRUE(gate.Update(kOff, 0.0f));
    gate.Tick();
    ++flightIn;
  }
  EXPECT_EQ(gate.state, On);
  EXPECT_NEAR(flightIn, 1667, 2);
  EXPECT_GT(gate.progress, 1.0f);

  gate.Tick();  // ticks while hovering change nothing
  EXPECT_EQ(gate.state, On);
  EXPECT_TRUE(gate.Update(kOn, 0.0f));
  EXPECT_EQ(gate.state, On);
  // Released: still drawn this frame, in the hover pose of a flight out at 0.
  EXPECT_TRUE(gate.Update(kOff, 0.0f));
  EXPECT_EQ(gate.state, Falling);
  EXPECT_EQ(gate.progress, 0.0f);

  int flightOut = 0;
  while (gate.state == Falling && flightOut < 5000) {
    EXPECT_TRUE(gate.Update(kOn, 0.0f));
    gate.Tick();
    ++flightOut;
  }
  EXPECT_EQ(gate.state, Idle);
  EXPECT_NEAR(flightOut, 1667, 2);
  EXPECT_FALSE(gate.Update(kOff, 0.0f));
}

}  // namespace
}  // namespace orvalune
