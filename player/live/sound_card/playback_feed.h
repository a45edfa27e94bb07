// The track as it is played: read a little ahead of what is heard, queued
// to the sound card, and held around the heard position for the spectrum.
//
// Reading is done in small steps, a few per frame, so that neither decoding
// nor the demo track's synthesis (about 20 ms per second of sound) ever
// holds a frame up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "live/sound_card/audio_playback.h"
#include "media/input/sample_source.h"
#include "media/spectrum/host_spectrum.h"

namespace orvalune::player {

// Asked between steps of reading during a seek: true to give it up, as when
// a newer seek or quitting has made it pointless.
using StopCheck = std::function<bool()>;

class PlaybackFeed {
 public:
  // How far ahead of the heard position the queue is kept: enough to ride
  // out a slow frame or two.
  static constexpr uint64_t LeadSamples = SampleRate / 4;
  // How much of what has been heard is kept, so that a step back (the Left
  // key) needs no decoding from the start of the track: 30 s, 10 MB.
  static constexpr uint64_t HistorySamples = 30 * SampleRate;

  // The track from path (or the demo track), from sample position start on.
  // With stop, the reading up to start is given up (an error) once stop
  // says so.
  static Result<std::unique_ptr<PlaybackFeed>> Open(const std::string& path, bool demo,
                                                    uint64_t start, const StopCheck& stop = {});
  ~PlaybackFeed();

  // Reads and queues until LeadSamples lie queued beyond heard, or the track
  // has ended, reading at most a few steps per call unless fill is set.
  Status TopUp(AudioPlayback& output, int64_t heard, bool fill = false);

  // Moves playing to position without opening the track again: anywhere
  // from HistorySamples before what is heard now to any point ahead (which
  // is read through).  Returns false when position lies further back; the
  // track must then be opened anew.  Whatever was queued is the caller's
  // to clear.  With stop, reading through is given up once stop says so;
  // the feed is then of no further use.
  Result<bool> MoveTo(uint64_t position, const StopCheck& stop = {});

  // Reads what the first moments after start need, so that the queue can
  // be filled at once after a seek; with stop as in MoveTo.
  Status ReadAhead(const StopCheck& stop = {});

  // Both channels of the spectrum of what is heard at position heard.
  void FillSpectrum(HostSpectrum& spectrum, int64_t heard, OrvaluneAudioFrame& frame);

  // Whether everything in the track has been queued.
  bool AllQueued() const { return window_.ended() && queuedEnd_ >= window_.held_end(); }
  uint64_t start() const { return start_; }
  uint64_t queued_end() const { return queuedEnd_; }
  const std::string& name() const { return name_; }
  // What of the track was skipped as damaged, as far as it has been read.
  std::optional<AudioDamage> damage() const;

 private:
  class SteppedSource;
  PlaybackFeed(std::unique_ptr<SteppedSource> source, std::string name, uint64_t start);

  std::unique_ptr<SteppedSource> source_;
  SampleWindow window_;
  std::string name_;
  uint64_t start_;
  uint64_t queuedEnd_;  // the position after the last sample queued
  uint64_t keptFrom_;   // nothing before this is held any more
  std::vector<float> interleaved_;
};

}  // namespace orvalune::player
