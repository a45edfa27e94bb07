// Audio as the player uses it: 44.1 kHz stereo float samples, read in order
// from a decoded file or the synthesised demo track.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/result.h"

namespace orvalune::player {

inline constexpr int SampleRate = 44100;

// What a source left out because its file was damaged: stretches that could
// not be read or decoded were skipped, and what came after them was handed
// out as if they had not been there.
struct AudioDamage {
  int places = 0;             // separate stretches skipped
  double firstSeconds = 0.0;  // where the first lies, in the file's own time
  double lostSeconds = 0.0;   // their length together, as far as the file tells
  bool lengthKnown = true;    // false when some stretch's length could not be told
  // Where the audio ended, when that is well short of the length the file
  // states for itself (statedSeconds): a file cut short.
  std::optional<double> endedSeconds;
  double statedSeconds = 0.0;
};

class SampleSource {
 public:
  virtual ~SampleSource() = default;

  // Appends up to count more samples per channel to left and right and
  // returns how many it appended; 0 means the audio has ended.
  virtual Result<size_t> Read(size_t count, std::vector<float>& left,
                              std::vector<float>& right) = 0;

  // Passes over up to count samples without handing them out and returns
  // how many it passed.  Sources that can jump override it.
  virtual Result<uint64_t> Skip(uint64_t count);

  // The length as far as it is known, for the progress display; a source
  // may drop it (nothing) once reading shows it false.  The audio itself
  // decides where the video ends.
  virtual std::optional<double> DurationSeconds() const = 0;

  // What has been skipped as damaged in the audio read so far; nothing when
  // all of it was whole.  Asked on the thread that reads.
  virtual std::optional<AudioDamage> Damage() const { return std::nullopt; }
};

// A sliding view of a source by absolute sample position: the frame loop
// asks for the samples around each frame's time, and what no later frame
// or the audio encoder needs any more is dropped, so a long file never sits
// in memory whole.
class SampleWindow {
 public:
  explicit SampleWindow(SampleSource& source) : source_(source) {}

  // Reads until the samples before position end are held or the source
  // has ended.  Returns whether position end - 1 exists.
  Result<bool> FillTo(uint64_t end);

  // Copies count samples of one channel (0 left, 1 right) starting at
  // from, which may be negative; positions before the track's start or
  // past its end read as silence.  Positions dropped already must not be
  // asked for.
  void Copy(int channel, int64_t from, float* out, size_t count) const;

  // Starts an empty window at position, passing over what comes before it.
  // Positions before it read as silence.
  Status SkipTo(uint64_t position);

  // Forgets everything before position.
  void DropBefore(uint64_t position);

  uint64_t held_end() const { return base_ + left_.size(); }
  bool ended() const { return ended_; }

 private:
  SampleSource& source_;
  uint64_t base_ = 0;  // absolute position of left_[0]
  std::vector<float> left_, right_;
  bool ended_ = false;
};

}  // namespace orvalune::player
