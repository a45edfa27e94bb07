#include "host/camera_signals.h"

#include "raster/math_functions.h"
#include "raster/scalar_math.h"

namespace orvalune {

namespace {

constexpr float TwoPi = 6.2832f;

float Limit01(double v) { return ClampFloat(static_cast<float>(v), 0.0f, 1.0f); }

// A roll starts from a clear imbalance between the onsets of the two
// channels; a stronger one also turns the new rings.
void StartRoll(CameraSignals& camera, const SpectrumAnalyzer& analyzer) {
  camera.rollKick = 0.0f;
  const double diff = static_cast<double>(analyzer.level[8]) - analyzer.level[9];
  if (diff > 0.6f) camera.roll = 0.001f;
  if (-diff > 0.6f) camera.roll = -0.001f;
  if (diff > 0.8f || -diff > 0.8f) camera.rollKick = 1.0f;
}

void AdvanceRoll(CameraSignals& camera, const SpectrumAnalyzer& analyzer, double ticks) {
  if (camera.roll < 0.0f) {
    camera.roll = static_cast<float>(camera.roll - 0.0009f * ticks);
  } else if (camera.roll > 0.0f) {
    camera.roll = static_cast<float>(camera.roll + 0.0009f * ticks);
  }
  // A roll that has run its course ends, and the next may start at once.
  if (camera.roll > 1.0f || camera.roll < -1.0f) camera.roll = 0.0f;
  if (camera.roll == 0.0f) StartRoll(camera, analyzer);
  if (camera.warmUp < 0.9f) camera.roll = 0.0f;
}

// The drive chases its target only when it is well off it, so small wobbles
// of the split point do not make the speed twitch.
float DriveTarget(const SpectrumAnalyzer& analyzer) {
  const double s = Limit01(2.0 * analyzer.splitPointAvg[2] - 0.32f);
  return static_cast<float>(s * (s + 1.0));
}

void AdvanceDrive(CameraSignals& camera, float target, int32_t ticks) {
  for (int32_t t = 0; t < ticks; ++t) {
    const double e = static_cast<double>(target) - camera.drive;
    if (e * e > 0.03f) camera.drive = static_cast<float>(camera.drive + 0.07f * e);
  }
  camera.LowDriveFlag = target < 0.3f ? 1 : 0;
}

}  // namespace

void CameraSignals::SetStartValues() {
  drive = 1.0f;
  warmUp = 0.0f;
  roll = 0.0f;
}

void CameraSignals::AdvanceWarmUp() {
  const double next = warmUp + 0.01f;
  warmUp = next < 1.0 ? static_cast<float>(next) : 1.0f;
}

float RollEnvelope(float roll, float rollKick) {
  if (rollKick == 0.0f) return 0.0f;
  const double x = roll < 0.0f ? -static_cast<double>(roll) : roll;
  double envelope = 1.0;
  if (x < 0.25) {
    envelope = 4.0 * x;
  } else if (x > 0.75) {
    envelope = 4.0 * (1.0 - x);
  }
  return static_cast<float>(roll < 0.0f ? -envelope : envelope);
}

float RingRadius(const SpectrumAnalyzer& analyzer) {
  const double lowMid = 2.0 * analyzer.levelAverage[1];
  const double total = lowMid + analyzer.levelAverage[3] + analyzer.levelAverage[2];
  // Before any sound has reached the averages the balance is undefined; the
  // smallest radius stands for it.
  const double r = total > 0.0 ? lowMid / total : 0.0;
  const int32_t k = TruncToInt(5.0 * r - 0.1f);
  const double radius = static_cast<double>(4.2f) * k;
  if (radius > 25.0) return 25.0f;
  return radius < 3.0 ? 3.0f : static_cast<float>(radius);
}

SwayWaves SwayWavesAt(float mainPhase) {
  return {MathSin(TwoPi * 7.0 * mainPhase), MathSin(TwoPi * 9.0 * mainPhase)};
}

SwayWaves QuietSwayWaves(SwayWaves waves) {
  if (waves.s9 * waves.s9 < waves.s7 * waves.s7) {
    waves.s9 = 0.0;
  } else {
    waves.s7 = 0.0;
  }
  return {2.0 * waves.s7, 2.0 * waves.s9};
}

void CameraSignals::AdvanceRollAndDrive(const SpectrumAnalyzer& analyzer, int32_t ticks) {
  AdvanceRoll(*this, analyzer, ticks);
  AdvanceDrive(*this, DriveTarget(analyzer), ticks);
}

TunnelControls CameraSignals::Steer(const FramePhases& phases, const SpectrumAnalyzer& analyzer,
                                    int32_t ticks, int32_t midBandFlag, int32_t overlayQuietFlag) {
  TunnelControls controls;

  const float rollEnvelope = RollEnvelope(roll, rollKick);
  controls.profileTwist = static_cast<float>(Frac(0.5 * roll + 0.918f));
  controls.speed = static_cast<float>(drive * static_cast<double>(0.002f));
  controls.shapePhase = phases.shapePhase;

  controls.shapeMix = static_cast<float>(
      1.0 - Ramp2(static_cast<float>(static_cast<double>(1.3f) * analyzer.splitPointAvg[0])));
  const float ringRadius = RingRadius(analyzer);
  controls.radiusScale = ringRadius;

  SwayWaves waves = SwayWavesAt(phases.mainPhase);
  if (overlayQuietFlag != 0) waves = QuietSwayWaves(waves);
  const double q = static_cast<double>(0.42f) * analyzer.splitPointAvg[1];
  const auto swayP = static_cast<float>(q * waves.s7 * 0.008f);
  const auto swayQ = static_cast<float>(q * waves.s9 * 0.015f);
  controls.rollTurn = static_cast<float>(0.18f * static_cast<double>(rollEnvelope));

  // The wobble drifts the camera off the centre line, away from the sway;
  // while the mid band dominates it settles back to the centre.
  const double targetX = midBandFlag != 0 ? 0.0 : -60.0 * ringRadius * swayP;
  const double targetY = midBandFlag != 0 ? 0.0 : 50.0 * ringRadius * swayQ;
  for (int32_t t = 0; t < ticks; ++t) {
    wobbleX = static_cast<float>(wobbleX + 0.001f * (targetX - wobbleX));
    wobbleY = static_cast<float>(wobbleY + 0.001f * (targetY - wobbleY));
  }

  // The flash pulses the sway 24 times per turn of the main phase, more
  // deeply the higher the low-mid split point.
  const double k2 = Limit01(static_cast<double>(1.8f) * analyzer.splitPointAvg[1] - 0.5);
  const auto flash =
      static_cast<float>((1.0 - k2) + k2 * (1.0 - MathCos(TwoPi * Frac(24.0 * phases.mainPhase))));
  controls.yawTurn = static_cast<float>(static_cast<double>(flash) * swayP);
  controls.pitchTurn = static_cast<float>(static_cast<double>(flash) * swayQ);
  controls.spacing = 42.0f;
  controls.offsetX = static_cast<float>(static_cast<double>(wobbleX) / ringRadius);
  controls.offsetY = static_cast<float>(static_cast<double>(wobbleY) / ringRadius);
  return controls;
}

}  // namespace orvalune
