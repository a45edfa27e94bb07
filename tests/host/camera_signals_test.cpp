/*
 * Checks how analyser levels become the camera's roll, drive, sway and drift, and how these move
 * the frame phases and the returned controls. Most tests shape a few analyser fields by hand, run
 * one or more frames through CameraFrame and compare the state with numbers worked out from the
 * rates. Others call the helper functions for the roll envelope, the quiet sway and the ring
 * radius directly. The last test replaces the hand-made levels with a long synthetic programme
 * through the real analyser and checks after each frame that every value is finite and in range.
 */
#include "host/camera_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>

#include "raster/scalar_math.h"

namespace orvalune {
namespace {

// The camera's part of a frame, in the frame's order: roll and drive, the
// travel and shape phases that follow them, then the steering values.
TunnelControls CameraFrame(CameraSignals& camera, FramePhases& phases,
                           const SpectrumAnalyzer& analyzer, int32_t ticks, int32_t midBand,
                           int32_t overlayQuiet) {
  // The order shows in the results: the travel phase uses the drive as already moved in this
  // frame, and the shape phase slows down in the same frame in which a roll starts.
  camera.AdvanceRollAndDrive(analyzer, ticks);
  AdvanceTravelPhase(phases, camera.drive, ticks);
  AdvanceShapePhase(phases, analyzer.splitPoint[3], camera.roll, ticks);
  return camera.Steer(phases, analyzer, ticks, midBand, overlayQuiet);
}

// A camera past its warm-up, at the start of the main phase, over an
// analyser that the test shapes by hand.
struct Camera {
  CameraSignals camera;
  FramePhases phases;
  SpectrumAnalyzer analyzer;

  // NoRollDuringTheFirstNinetyFrames shows that a roll cannot start early in the warm-up, so the
  // fixture sets warmUp to its end value. Otherwise the roll tests would have to run those frames
  // first.
  Camera() {
    camera.SetStartValues();
    camera.warmUp = 1.0f;
    phases.mainPhase = 0.0f;
  }
  TunnelControls Frame(int32_t ticks, int32_t midBand = 0, int32_t overlayQuiet = 0) {
    return CameraFrame(camera, phases, analyzer, ticks, midBand, overlayQuiet);
  }
};

TEST(CameraSignals, RollStartsFromTheSideDifference) {
  struct Case {
    float level8;
    float level9;
    float roll;
    float rollKick;
  };
  // A side difference of 0.7 starts a roll without a kick, 0.9 starts one with a kick, and 0.5
  // starts none. The sign follows the louder side: positive for level[8], negative for level[9].
  for (const Case c : {Case{0.8f, 0.1f, 0.001f, 0.0f}, Case{1.0f, 0.1f, 0.001f, 1.0f},
                       Case{0.1f, 1.0f, -0.001f, 1.0f}, Case{0.05f, 0.75f, -0.001f, 0.0f},
                       Case{0.5f, 0.0f, 0.0f, 0.0f}, Case{0.0f, 0.5f, 0.0f, 0.0f}}) {
    Camera t;
    t.analyzer.level[8] = c.level8;
    t.analyzer.level[9] = c.level9;
    t.analyzer.splitPoint[3] = 0.5f;
    // Three ticks pass, yet a new roll is exactly 0.001: the frame that starts a roll does not
    // also advance it.
    const TunnelControls controls = t.Frame(3);
    const double diff = static_cast<double>(c.level8) - c.level9;
    EXPECT_EQ(t.camera.roll, c.roll) << diff;
    EXPECT_EQ(t.camera.rollKick, c.rollKick) << diff;
    // Only a kicked roll turns the rings, in the roll's direction.
    if (c.rollKick == 0.0f) {
      EXPECT_EQ(controls.rollTurn, 0.0f) << diff;
    } else {
      EXPECT_FLOAT_EQ(controls.rollTurn, 0.18f * 4.0f * c.roll) << diff;
    }
    // Every roll twists the profile and slows the shape phase to a third.
    EXPECT_FLOAT_EQ(controls.profileTwist, 0.918f + 0.5f * c.roll) << diff;
    // With splitPoint[3] at 0.5 the full step is 1.6 x 3 x 0.00018 = 0.000864, and a third of it,
    // 0.000288, while a roll runs.
    const double fullStep = (3 * 0.5 + 0.1f) * 3 * 0.00018f;
    EXPECT_FLOAT_EQ(t.phases.shapePhase, c.roll == 0.0f ? fullStep : fullStep / 3) << diff;
    EXPECT_EQ(controls.shapePhase, t.phases.shapePhase);
  }
}

TEST(CameraSignals, RollRunsItsCourseAndTheNextStartsAtOnce) {
  struct Case {
    float roll;
    int32_t ticks;
    float level8;  // level9 is 0
    float after;
  };
  // A roll moves 0.0009 per tick away from zero, so 0.001 becomes 0.0037 after three ticks. One
  // tick takes 0.9995 past 1, which ends the roll at 0, or at 0.001 if the levels call for
  // another. Without a tick the running roll stays as it is, even with a difference of 0.9.
  for (const Case c : {Case{0.001f, 3, 0.0f, 0.0037f}, Case{-0.5f, 4, 0.0f, -0.5036f},
                       Case{0.9995f, 1, 0.0f, 0.0f}, Case{0.9995f, 1, 0.9f, 0.001f},
                       Case{-0.9995f, 1, 0.0f, 0.0f}, Case{0.9995f, 0, 0.9f, 0.9995f}}) {
    Camera t;
    t.camera.roll = c.roll;
    t.camera.rollKick = 1.0f;
    t.analyzer.level[8] = c.level8;
    t.Frame(c.ticks);
    EXPECT_FLOAT_EQ(t.camera.roll, c.after) << c.roll << " + " << c.ticks << " ticks";
  }
}

TEST(CameraSignals, RollEnvelopeRampsInAndOut) {
  struct Case {
    float roll;
    float rollKick;
    float envelope;
  };
  // The envelope rises as 4 x roll up to a quarter, holds at 1 and falls as 4 x (1 - roll) from
  // three quarters: 0.1 and 0.9 both give 0.4. It carries the roll's sign, and without a kick it
  // is 0.
  for (const Case c : {Case{0.1f, 1, 0.4f}, Case{0.25f, 1, 1.0f}, Case{0.5f, 1, 1.0f},
                       Case{0.75f, 1, 1.0f}, Case{0.9f, 1, 0.4f}, Case{-0.2f, 1, -0.8f},
                       Case{-0.8f, 1, -0.8f}, Case{0.5f, 0, 0.0f}, Case{-0.5f, 0, 0.0f}}) {
    EXPECT_FLOAT_EQ(RollEnvelope(c.roll, c.rollKick), c.envelope) << c.roll << " " << c.rollKick;
  }
}

TEST(CameraSignals, NoRollDuringTheFirstNinetyFrames) {
  CameraSignals camera;
  camera.SetStartValues();
  FramePhases phases;
  SpectrumAnalyzer analyzer;
  analyzer.level[8] = 1.0f;
  // The warm-up counts calls of AdvanceWarmUp, not ticks, as the frames here have none. The strong
  // level[8] is present from the start, so frame 91 is the first that may act on it.
  for (int frame = 1; frame <= 91; ++frame) {
    camera.AdvanceWarmUp();
    CameraFrame(camera, phases, analyzer, 0, 0, 0);
    EXPECT_EQ(camera.roll, frame <= 90 ? 0.0f : 0.001f) << "frame " << frame;
  }
  // Further calls must leave warmUp at exactly 1 rather than let it grow.
  for (int frame = 0; frame < 20; ++frame) camera.AdvanceWarmUp();
  EXPECT_EQ(camera.warmUp, 1.0f);
}

TEST(CameraSignals, DriveHoldsInsideItsDeadBand) {
  // The target is s (s + 1) of 2 x splitPointAvg[2] - 0.32; 0.4909475 makes
  // it 1.1, 0.1 away from the drive: 0.01 squared is inside the band.
  Camera held;
  held.analyzer.splitPointAvg[2] = 0.4909475f;
  for (int frame = 0; frame < 20; ++frame) held.Frame(4);
  // The comparison is exact because inside the band the drive must not move at all, not even by a
  // rounding step.
  EXPECT_EQ(held.camera.drive, 1.0f);

  // Full target 2: 7 % of the distance per tick, never past it, and it rests
  // inside the band.
  Camera full;
  // 2 x 1 - 0.32 = 1.68 is capped at 1, which makes the target 1 x 2 = 2. The first tick then
  // covers 7 % of the distance from 1, giving 1.07.
  full.analyzer.splitPointAvg[2] = 1.0f;
  full.Frame(1);
  EXPECT_FLOAT_EQ(full.camera.drive, 1.07f);
  for (int frame = 0; frame < 100; ++frame) {
    full.Frame(4);
    ASSERT_LE(full.camera.drive, 2.0f);
  }
  // The band is measured on the squared distance, so the drive may rest short of 2 but no further
  // away than the root of 0.03, about 0.173.
  EXPECT_LE((2.0 - full.camera.drive) * (2.0 - full.camera.drive), 0.03);
  EXPECT_EQ(full.camera.LowDriveFlag, 0);
}

TEST(CameraSignals, LowDriveTargetRaisesTheFlagAndTheDriveFalls) {
  Camera t;
  t.analyzer.splitPointAvg[2] = 0.1f;  // 2 x 0.1 - 0.32 < 0: target 0
  for (int frame = 0; frame < 6; ++frame) t.Frame(4);
  EXPECT_EQ(t.camera.LowDriveFlag, 1);
  EXPECT_NEAR(t.camera.drive, std::pow(0.93, 24), 1e-5);  // 0.175: still outside the band
  // The band is tested for each tick, not once a frame. After 24 ticks the distance is 0.175,
  // squared 0.0307, so the first tick here still moves the drive; at 0.163, squared 0.0266, the
  // other three ticks leave it alone.
  t.Frame(4);
  EXPECT_NEAR(t.camera.drive, std::pow(0.93, 25), 1e-5);  // inside: it holds from here
  const float rested = t.camera.drive;
  for (int frame = 0; frame < 10; ++frame) t.Frame(4);
  EXPECT_EQ(t.camera.drive, rested);

  struct Case {
    float splitPointAvg2;
    int32_t flag;
  };
  // The flag goes with a low target: 0.2 gives s = 0.08 and a target of 0.0864, which raises it,
  // while 0.3 gives s = 0.28 and 0.3584, which does not.
  for (const Case c : {Case{0.1f, 1}, Case{0.2f, 1}, Case{0.3f, 0}, Case{0.5f, 0}, Case{1.0f, 0}}) {
    Camera u;
    u.analyzer.splitPointAvg[2] = c.splitPointAvg2;
    // The flag starts at the opposite value, so the frame has to set it or clear it and cannot
    // pass by leaving it untouched.
    u.camera.LowDriveFlag = 1 - c.flag;
    u.Frame(0);  // evaluated even without a tick
    EXPECT_EQ(u.camera.LowDriveFlag, c.flag) << c.splitPointAvg2;
    EXPECT_EQ(u.camera.drive, 1.0f);
  }
}

TEST(CameraSignals, QuietOverlaysKeepTheStrongerSwayDoubled) {
  struct Case {
    SwayWaves in;
    SwayWaves out;
  };
  // Strength is the magnitude, so -0.8 beats 0.5 and becomes -1.6 with its sign kept. In a tie, as
  // with -0.5 and 0.5, s9 is the one that stays.
  for (const Case c : {Case{{0.5, -0.8}, {0.0, -1.6}}, Case{{0.9, 0.2}, {1.8, 0.0}},
                       Case{{-0.5, 0.5}, {0.0, 1.0}}, Case{{0.0, 0.0}, {0.0, 0.0}}}) {
    const SwayWaves out = QuietSwayWaves(c.in);
    EXPECT_DOUBLE_EQ(out.s7, c.out.s7) << c.in.s7 << " " << c.in.s9;
    EXPECT_DOUBLE_EQ(out.s9, c.out.s9) << c.in.s7 << " " << c.in.s9;
  }

  // In the frame: one sway vanishes, the other doubles.
  Camera loud;
  Camera quiet;
  for (Camera* t : {&loud, &quiet}) {
    t->phases.mainPhase = 0.013f;
    t->analyzer.splitPointAvg[1] = 0.7f;
  }
  const TunnelControls a = loud.Frame(4);
  const TunnelControls b = quiet.Frame(4, 0, 1);
  const SwayWaves waves = SwayWavesAt(0.013f);
  // Both sways must be present in the loud frame; with a turn of 0 the doubled value would also be
  // 0 and the checks below would prove nothing.
  ASSERT_NE(a.yawTurn, 0.0f);
  ASSERT_NE(a.pitchTurn, 0.0f);
  // s7 drives the yaw and s9 the pitch. The strict comparison sends a tie to the pitch branch, as
  // QuietSwayWaves does.
  if (waves.s9 * waves.s9 < waves.s7 * waves.s7) {
    EXPECT_EQ(b.pitchTurn, 0.0f);
    EXPECT_FLOAT_EQ(b.yawTurn, 2.0f * a.yawTurn);
  } else {
    EXPECT_EQ(b.yawTurn, 0.0f);
    EXPECT_FLOAT_EQ(b.pitchTurn, 2.0f * a.pitchTurn);
  }
}

TEST(CameraSignals, MidBandLetsTheDriftDecayButNotTheSway) {
  Camera free;
  Camera mid;
  for (Camera* t : {&free, &mid}) {
    t->phases.mainPhase = 0.03f;
    t->analyzer.splitPointAvg[1] = 0.9f;
    t->camera.wobbleX = 1.0f;
    t->camera.wobbleY = -2.0f;
  }
  const TunnelControls a = free.Frame(4);
  const TunnelControls b = mid.Frame(4, 1, 0);
  // With the flag set the wobble only loses 0.1 % per tick: after four ticks 1 becomes about 0.996
  // and -2 about -1.992. The offsets are this wobble divided by the ring radius.
  EXPECT_NEAR(mid.camera.wobbleX, std::pow(0.999, 4), 1e-6);
  EXPECT_NEAR(mid.camera.wobbleY, -2.0 * std::pow(0.999, 4), 2e-6);
  EXPECT_FLOAT_EQ(b.offsetX, mid.camera.wobbleX / b.radiusScale);
  EXPECT_FLOAT_EQ(b.offsetY, mid.camera.wobbleY / b.radiusScale);
  EXPECT_EQ(a.yawTurn, b.yawTurn);
  EXPECT_EQ(a.pitchTurn, b.pitchTurn);
  EXPECT_NE(free.camera.wobbleX, mid.camera.wobbleX);  // without the flag it chases the sway
}

TEST(CameraSignals, FrameWithoutTicks) {
  Camera t;
  t.camera.drive = 0.8f;
  t.camera.wobbleX = 0.3f;
  t.camera.wobbleY = -0.4f;
  t.phases = {0.25f, 0.5f, 0.75f};
  t.analyzer.splitPointAvg[0] = 0.5f;   // 1 - Ramp2(0.65) = 0.2
  t.analyzer.splitPointAvg[1] = 0.6f;   // sways
  t.analyzer.splitPointAvg[2] = 0.05f;  // low target
  t.analyzer.levelAverage[1] = 1.0f;    // ring radius 16.8
  t.analyzer.level[9] = 0.95f;          // a roll
  // Without ticks the drive, the wobble and the phases stand still, but the low-drive flag, the
  // start of a roll and the returned controls are still worked out from the current levels. The
  // speed, for example, is 0.002 x 0.8 = 0.0016.
  const TunnelControls controls = t.Frame(0);
  EXPECT_EQ(t.camera.drive, 0.8f);
  EXPECT_EQ(t.camera.wobbleX, 0.3f);
  EXPECT_EQ(t.camera.wobbleY, -0.4f);
  EXPECT_EQ(t.phases.travelPhase, 0.5f);
  EXPECT_EQ(t.phases.shapePhase, 0.75f);
  EXPECT_EQ(t.camera.LowDriveFlag, 1);
  EXPECT_EQ(t.camera.roll, -0.001f);
  EXPECT_FLOAT_EQ(controls.shapeMix, 0.2f);
  EXPECT_FLOAT_EQ(controls.radiusScale, 16.8f);
  EXPECT_FLOAT_EQ(controls.speed, 0.0016f);
  EXPECT_EQ(controls.spacing, 42.0f);
  EXPECT_NE(controls.yawTurn, 0.0f);
  EXPECT_FLOAT_EQ(controls.offsetX, 0.3f / 16.8f);
  EXPECT_FLOAT_EQ(controls.offsetY, -0.4f / 16.8f);
}

TEST(CameraSignals, TravelPhaseFollowsTheDrive) {
  Camera t;
  t.analyzer.splitPointAvg[2] = 1.0f;  // target 2
  const TunnelControls controls = t.Frame(2);
  // The drive moves first (1 -> 1.07 -> 1.1351), then the phase advances.
  EXPECT_FLOAT_EQ(t.camera.drive, 1.1351f);
  EXPECT_FLOAT_EQ(controls.speed, 0.002f * 1.1351f);
  // Both ticks advance the phase with the final drive: 0.0024 x 1.1351 x 2 = 0.00545. Using the
  // drive of each tick in turn would give 0.00529.
  EXPECT_FLOAT_EQ(t.phases.travelPhase, 0.0024f * 1.1351f * 2);
}

TEST(CameraSignals, RingRadiusFromTheBandBalance) {
  struct Case {
    float average1;
    float average2;
    float average3;
    float radius;
  };
  // The balance decides, not the loudness: 1e-30 against two empty bands reaches 16.8 just as 1
  // does. With levelAverage[1] at 0 the radius is the smallest, 3, even when all three are 0.
  for (const Case c :
       {Case{0, 0, 0, 3.0f}, Case{0, 1, 1, 3.0f}, Case{1, 5, 5, 3.0f}, Case{1, 3, 3, 4.2f},
        Case{1, 2, 2, 4.2f}, Case{1, 1, 1, 8.4f}, Case{3, 1, 1, 12.5999994f}, Case{1, 0, 0, 16.8f},
        Case{1e-30f, 0, 0, 16.8f}}) {
    SpectrumAnalyzer analyzer;
    analyzer.levelAverage[1] = c.average1;
    analyzer.levelAverage[2] = c.average2;
    analyzer.levelAverage[3] = c.average3;
    // 4.2f x k: 12.6 is one step below 12.6f.
    EXPECT_EQ(RingRadius(analyzer), c.radius)
        << c.average1 << " " << c.average2 << " " << c.average3;
  }
}

// A long synthetic programme: stretches of quiet, loud, silent, one-sided,
// bass-only, treble-only and noisy spectra, with the overlay flags toggling,
// through the analyser and the camera signals as Render runs them.
class SyntheticMusic {
 public:
  void Next(int frame, uint8_t (&bytes)[2][SpectrumBins]) {
    // Each stretch lasts 700 frames and the cycle 5600, so the 6000 frames of the shorter run
    // still pass through all eight.
    const int stretch = (frame / 700) % 8;
    for (int ch = 0; ch < 2; ++ch) {
      for (int i = 0; i < SpectrumBins; ++i) {
        // A number is drawn for every bin, also where the stretch ignores it, so the sequence at a
        // given frame does not depend on the stretches before it.
        const uint32_t noise = Draw();
        uint32_t v = 0;
        switch (stretch) {
          case 0:
            v = noise % 4;
            break;  // quiet
          case 1:
            v = 180 + noise % 76;
            break;  // loud
          case 2:
            v = 0;
            break;  // silent
          case 3:
            v = ch == 0 ? 40 + noise % 200 : 0;
            break;  // left only
          case 4:
            v = ch == 1 ? (frame % 3 == 0 ? 255 : 5) : 0;
            break;  // right, pulsing
          case 5:
            v = i >= 12 && i <= 50 ? 100 + noise % 150 : 0;
            break;  // bass only
          case 6:
            v = i >= 102 ? noise % 256 : 0;
            break;  // treble only
          default:
            v = noise % 256;
            break;  // noise
        }
        bytes[ch][i] = static_cast<uint8_t>(v);
      }
    }
  }

 private:
  // A linear congruential generator with a fixed seed, so that a failing frame fails again on the
  // next run. The unsigned arithmetic wraps at 32 bits by design, and the upper half is returned
  // because the low bits of such a generator repeat after short periods.
  uint32_t Draw() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 16;
  }
  uint32_t state_ = 12345u;
};

// Both bounds are inclusive, and NaN and infinity fail. The bounds are doubles, so a limit that a
// float may reach has to be written as that float: 0.18f is slightly above 0.18 and would fail
// against it.
bool Within(float v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

template <size_t N>
::testing::AssertionResult AllWithin(const float (&values)[N], double lo, double hi,
                                     const char* name) {
  for (size_t i = 0; i < N; ++i) {
    if (!Within(values[i], lo, hi)) {
      return ::testing::AssertionFailure() << name << "[" << i << "] = " << values[i];
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult AnalyzerInRange(const SpectrumAnalyzer& a) {
  // rawLevel and levelAverage are held to no tighter upper limit; for them this bound only rules
  // out negative, runaway and non-finite values.
  const double huge = 1e30;
  for (const auto& r :
       {AllWithin(a.rawLevel, 0, huge, "rawLevel"), AllWithin(a.level, 0, 1, "level"),
        AllWithin(a.peak, 0, 1, "peak"), AllWithin(a.peakPower, 0, 1, "peakPower"),
        AllWithin(a.peakTrail, 0, 1, "peakTrail"),
        AllWithin(a.levelAverage, 0, huge, "levelAverage"),
        AllWithin(a.smoothness, 0, 1, "smoothness"), AllWithin(a.splitPoint, 0, 1, "splitPoint"),
        AllWithin(a.dominantBin, 0, 1, "dominantBin"),
        AllWithin(a.levelSpread, 0, 1, "levelSpread"),
        AllWithin(a.smoothnessAvg, 0, 1, "smoothnessAvg"),
        AllWithin(a.splitPointAvg, 0, 1, "splitPointAvg"),
        AllWithin(a.dominantBinAvg, 0, 1, "dominantBinAvg"),
        AllWithin(a.levelSpreadAvg, 0, 1, "levelSpreadAvg"),
        AllWithin(a.binPeak[0], 0, 255, "binPeak[0]"),
        AllWithin(a.binPeak[1], 0, 255, "binPeak[1]"),
        AllWithin(a.binRise[0], 0, 255, "binRise[0]"),
        AllWithin(a.binRise[1], 0, 255, "binRise[1]")}) {
    if (!r) return r;
  }
  if (a.silent != 0.0f && a.silent != 1.0f) return ::testing::AssertionFailure() << "silent";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult DriverInRange(const CameraSignals& c, const FramePhases& p,
                                         const TunnelControls& t) {
  // The lookup needs exactly equal floats, which is why 12.5999994f appears here as it does in
  // RingRadiusFromTheBandBalance.
  static const std::set<float> radii = {3.0f, 4.2f, 8.4f, 12.5999994f, 16.8f};
  const float phases[] = {p.mainPhase, p.travelPhase, p.shapePhase, t.shapePhase, t.profileTwist};
  for (float phase : phases) {
    // A phase lies in the half-open range from 0 to 1: it wraps before it reaches 1, so exactly 1
    // is refused although Within accepts it.
    if (!Within(phase, 0, 1) || phase == 1.0f) {
      return ::testing::AssertionFailure() << "phase " << phase;
    }
  }
  // The wobble targets are at most 60 x 16.8 x 0.42 x 2 x 0.008 across and
  // 50 x 16.8 x 0.42 x 2 x 0.015 up.
  const bool ok = Within(c.warmUp, 0, 1) && Within(c.drive, 0, 2) && Within(c.roll, -1, 1) &&
                  (c.rollKick == 0.0f || c.rollKick == 1.0f) && Within(c.wobbleX, -6.78, 6.78) &&
                  Within(c.wobbleY, -10.59, 10.59) &&
                  (c.LowDriveFlag == 0 || c.LowDriveFlag == 1) && radii.count(t.radiusScale) == 1 &&
                  Within(t.speed, 0, 0.004) && Within(t.shapeMix, 0, 1) &&
                  Within(t.rollTurn, -0.18f, 0.18f) && Within(t.yawTurn, -0.0135, 0.0135) &&
                  Within(t.pitchTurn, -0.0253, 0.0253) && t.spacing == 42.0f &&
                  Within(t.offsetX, -2.26, 2.26) && Within(t.offsetY, -3.53, 3.53);
  // The offset limits are the wobble limits over the smallest radius: 6.78 / 3 = 2.26 and 10.59 /
  // 3 = 3.53. The speed limit is 0.002 times the largest drive, 2.
  if (!ok) {
    return ::testing::AssertionFailure()
           << "warmUp " << c.warmUp << " drive " << c.drive << " roll " << c.roll << " wobble "
           << c.wobbleX << "," << c.wobbleY << " radius " << t.radiusScale << " speed " << t.speed
           << " shapeMix " << t.shapeMix << " rollTurn " << t.rollTurn << " sway " << t.yawTurn
           << "," << t.pitchTurn << " offset " << t.offsetX << "," << t.offsetY;
  }
  return ::testing::AssertionSuccess();
}

TEST(CameraSignals, LongRunStaysFiniteAndInRange) {
#ifdef NDEBUG
  constexpr int Frames = 50000;  // 200,000 ticks
#else
  constexpr int Frames = 6000;  // sanitizer and debug builds
#endif
  constexpr int TicksPerFrame = 4;
  SyntheticMusic music;
  uint8_t bytes[2][SpectrumBins];
  SpectrumAnalyzer analyzer;
  CameraSignals camera;
  camera.SetStartValues();
  FramePhases phases;
  std::set<float> radiiSeen;
  int rollFrames = 0;
  int kickedFrames = 0;
  int lowDriveFrames = 0;
  int silentFrames = 0;
  for (int frame = 0; frame < Frames; ++frame) {
    const int32_t ticks = frame == 0 ? 0 : TicksPerFrame;
    camera.AdvanceWarmUp();
    AdvanceMainPhase(phases, ticks);
    // The flags change at different periods, 900 and 1000 frames, so all four combinations occur
    // within the first 900 frames and meet different stretches later.
    const int32_t midBand = (frame / 300) % 3 == 1;
    const int32_t quiet = (frame / 500) % 2;
    const TunnelControls controls = CameraFrame(camera, phases, analyzer, ticks, midBand, quiet);
    // The new spectrum is analysed after the camera's part, so the camera steers by the levels of
    // the frame before, and in the first frame by those of a fresh analyser.
    music.Next(frame, bytes);
    analyzer.Analyze(&bytes[0][0]);
    for (int32_t t = 0; t < ticks; ++t) analyzer.Tick();

    ASSERT_TRUE(AnalyzerInRange(analyzer)) << "frame " << frame;
    ASSERT_TRUE(DriverInRange(camera, phases, controls)) << "frame " << frame;
    radiiSeen.insert(controls.radiusScale);
    rollFrames += camera.roll != 0.0f;
    kickedFrames += controls.rollTurn != 0.0f;
    lowDriveFrames += camera.LowDriveFlag;
    silentFrames += analyzer.silent == 1.0f;
  }
  // The programme reaches the interesting states, so the ranges above were
  // tested where they matter.
  EXPECT_GT(rollFrames, 0);
  EXPECT_GT(kickedFrames, 0);
  EXPECT_GT(lowDriveFrames, 0);
  // The flag must also be down in some frames, or the run would have tested a low drive only.
  EXPECT_LT(lowDriveFrames, Frames);
  EXPECT_GT(silentFrames, 0);
  EXPECT_GE(radiiSeen.size(), 3u);
}

}  // namespace
}  // namespace orvalune
