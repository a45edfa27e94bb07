// A soak run: hours of simulated play at 60 frames per second on a virtual
// clock, with synthetic music that keeps changing character, drawing into a
// tiny frame.  Every so often every component's record is walked and each
// value checked to be finite and within the range its component promises;
// throughout, the phases are checked to move by what each tick asks of them;
// and at the end the last stretch of play must still move (phases, mesh,
// pattern and scheme choices, overlay states) as the first did.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/module_info.h"

namespace orvalune::soak {

// The character of a stretch of synthetic music.
enum class Passage {
  Quiet,
  Loud,
  BassHeavy,
  TrebleHeavy,
  LeftOnly,
  RightOnly,
  Noisy,
  Tonal,
  Silence,
};
inline constexpr int PassageKinds = 9;

const char* PassageName(Passage passage);

// Synthetic music: passages of every kind in a shuffled order, each cycle of
// nine a new shuffle, 8 to 40 seconds each (silences 3 to 8), so that the
// long-run band balance, the smoothness of the spectrum and the onsets all
// swing far enough to move every choice the visualiser makes.
class SyntheticMusic {
 public:
  explicit SyntheticMusic(uint64_t seed = 0x6f7276616c756e65ull);

  // The spectrum of the next frame; frames come at 60 per second.
  void NextFrame(AudioFrame& frame);

  Passage passage() const { return order_[current_]; }

 private:
  void StartPassage();
  double Uniform();  // 0..1

  uint64_t state_;
  Passage order_[PassageKinds];
  int current_ = PassageKinds;  // a new shuffle on the first frame
  int64_t framesLeft_ = 0;
  int64_t frameInPassage_ = 0;
  double pitch_[4] = {};
  // Below bin 50 and from there up, drawn apart: the pattern's two table
  // axes read the smoothness of the low bins and of most of the spectrum.
  double roughness_[2] = {};
};

// Collects values that are not finite or leave their range.
class RangeCheck {
 public:
  void Range(const char* name, int index, double value, double lo, double hi);
  void Range(const char* name, double value, double lo, double hi) {
    Range(name, -1, value, lo, hi);
  }
  void Finite(const char* name, int index, double value);
  void OneOf(const char* name, int index, int32_t value, int32_t count);  // 0..count-1
  void Holds(const char* name, bool ok, const char* expected);

  int64_t frame = 0;
  int64_t violations = 0;
  std::vector<std::string> firstFindings;  // the first few, for the report

 private:
  void Report(const char* name, int index, double value, const char* expected);
};

// Walks the records of every component wired into Render.
void CheckComponents(RangeCheck& check);

// How far a phase moved in a frame against how far its ticks asked it to,
// as a fraction of a turn whichever way it wraps.
struct MotionError {
  double worst = 0.0;
  int64_t frames = 0;
  void Add(double before, double after, double expected);
};

// What moved within one stretch of the run.
struct Window {
  int64_t frames = 0;
  int64_t meshChecks = 0;
  int64_t meshChanges = 0;
  int64_t litFrames = 0;  // frames with at least one pixel lit
  int64_t patternChanges = 0;
  int64_t schemeChanges = 0;
  std::vector<int64_t> overlayChanges;
  double travelMotion = 0.0, mainMotion = 0.0, shapeMotion = 0.0;
  MotionError mainPhase, travelPhase;
  std::vector<MotionError> overlayPhases;
};

struct Options {
  double hours = 48.0;
  double reportEveryHours = 1.0;
  int checkEveryFrames = 60;
  int width = 8;
  int height = 6;
};

struct Result {
  int64_t frames = 0;
  int64_t violations = 0;
  std::vector<std::string> problems;  // range findings and anything that stopped
  double realSeconds = 0.0;
  Window first, last;
  int patternsShown = 0;  // distinct wire patterns chosen over the run
  int schemesShown = 0;   // distinct colour schemes chosen
};

// The named overlay phases whose per-tick motion is checked, and the
// overlays whose state changes are counted, in the order Window holds them.
std::vector<std::string> OverlayPhaseNames();
std::vector<std::string> OverlayNames();

// Runs the soak from Initialize on; report (may be null) gets a line per
// report interval.  Call once per process: the library's state is static.
Result Run(const Options& options, std::FILE* report);

// Whether the last window still moves like the first; appends what does not.
void CheckStillMoving(const Window& first, const Window& last, std::vector<std::string>& problems);

// The most a phase may stray from its ticks' motion in one frame: a few
// roundings of a value below 1.
inline constexpr double MotionTolerance = 1e-6;

}  // namespace orvalune::soak
