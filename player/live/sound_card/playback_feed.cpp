#include "live/sound_card/playback_feed.h"

#include <algorithm>

#include "plugin/visualiser_session.h"

namespace orvalune::player {

namespace {

// One step of reading: 46 ms of sound, about a millisecond of work.
constexpr size_t StepSamples = 2048;
// Steps per frame: at 60 frames a second this reads eleven times faster
// than the sound is played, so the queue refills quickly after a seek.
constexpr int StepsPerTopUp = 4;

// What reading gives up with once a stop check says so.
Error Stopped() { return Error{"reading was given up"}; }

}  // namespace

// A source that hands out at most one step per read, so that the window,
// which asks for a second at a time, reads in steps; and that passes over
// audio in steps too, asking the stop check in force between them.
class PlaybackFeed::SteppedSource final : public SampleSource {
 public:
  explicit SteppedSource(std::unique_ptr<SampleSource> inner) : inner_(std::move(inner)) {}

  Result<size_t> Read(size_t count, std::vector<float>& left, std::vector<float>& right) override {
    if (StopRequested()) return Stopped();
    return inner_->Read(std::min(count, StepSamples), left, right);
  }
  Result<uint64_t> Skip(uint64_t count) override {
    uint64_t skipped = 0;
    while (skipped < count) {
      if (StopRequested()) return Stopped();
      auto step = inner_->Skip(std::min<uint64_t>(count - skipped, SkipStepSamples));
      if (!step) return step.error();
      if (*step == 0) break;
      skipped += *step;
    }
    return skipped;
  }
  std::optional<double> DurationSeconds() const override { return inner_->DurationSeconds(); }
  std::optional<AudioDamage> Damage() const override { return inner_->Damage(); }

  // The check asked while stop is in force; none once it ends.
  class StopScope {
   public:
    StopScope(SteppedSource& source, const StopCheck& stop) : source_(source) {
      source_.stop_ = stop ? &stop : nullptr;
    }
    ~StopScope() { source_.stop_ = nullptr; }
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

   private:
    SteppedSource& source_;
  };

 private:
  // Passing over a second of audio takes a few milliseconds of decoding.
  static constexpr uint64_t SkipStepSamples = SampleRate;

  bool StopRequested() const { return stop_ && (*stop_)(); }

  std::unique_ptr<SampleSource> inner_;
  const StopCheck* stop_ = nullptr;
};

PlaybackFeed::PlaybackFeed(std::unique_ptr<SteppedSource> source, std::string name, uint64_t start)
    : source_(std::move(source)),
      window_(*source_),
      name_(std::move(name)),
      start_(start),
      queuedEnd_(start),
      keptFrom_(start > SpectrumWindowSize ? start - SpectrumWindowSize : 0) {}

PlaybackFeed::~PlaybackFeed() = default;

std::optional<AudioDamage> PlaybackFeed::damage() const { return source_->Damage(); }

Result<std::unique_ptr<PlaybackFeed>> PlaybackFeed::Open(const std::string& path, bool demo,
                                                         uint64_t start, const StopCheck& stop) {
  auto input = OpenAudioInput(path, demo);
  if (!input) return input.error();
  std::unique_ptr<PlaybackFeed> feed(new PlaybackFeed(
      std::make_unique<SteppedSource>(std::move(input->source)), std::move(input->name), start));
  const SteppedSource::StopScope scope(*feed->source_, stop);
  // The spectrum of the first moments reaches back before start.
  if (auto skipped = feed->window_.SkipTo(feed->keptFrom_); !skipped) return skipped.error();
  if (auto first = feed->window_.FillTo(start + 1); !first) return first.error();
  return feed;
}

Status PlaybackFeed::TopUp(AudioPlayback& output, int64_t heard, bool fill) {
  const auto wanted = heard + static_cast<int64_t>(LeadSamples);
  int steps = StepsPerTopUp;
  while (static_cast<int64_t>(queuedEnd_) < wanted && (fill || steps-- > 0)) {
    if (window_.held_end() <= queuedEnd_) {
      if (window_.ended()) break;
      auto more = window_.FillTo(window_.held_end() + 1);
      if (!more) return more.error();
      if (window_.held_end() <= queuedEnd_) break;
    }
    const auto count = static_cast<size_t>(window_.held_end() - queuedEnd_);
    std::vector<float> left(count), right(count);
    window_.Copy(0, static_cast<int64_t>(queuedEnd_), left.data(), count);
    window_.Copy(1, static_cast<int64_t>(queuedEnd_), right.data(), count);
    interleaved_.resize(2 * count);
    for (size_t i = 0; i < count; ++i) {
      interleaved_[2 * i] = left[i];
      interleaved_[2 * i + 1] = right[i];
    }
    if (auto queued = output.Queue(interleaved_); !queued) return queued.error();
    queuedEnd_ += count;
  }

  // What lies well behind the heard position is needed no more.
  const int64_t keep = heard - SpectrumWindowSize - static_cast<int64_t>(HistorySamples);
  if (keep > static_cast<int64_t>(keptFrom_)) {
    keptFrom_ = static_cast<uint64_t>(keep);
    window_.DropBefore(keptFrom_);
  }
  return Ok();
}

Result<bool> PlaybackFeed::MoveTo(uint64_t position, const StopCheck& stop) {
  const SteppedSource::StopScope scope(*source_, stop);
  const uint64_t earliest = keptFrom_ == 0 ? 0 : keptFrom_ + SpectrumWindowSize;
  if (position < earliest) return false;
  if (position > window_.held_end()) {
    // Ahead of what has been read: read through to it, keeping the window
    // the spectrum needs before it.
    const uint64_t from = position - SpectrumWindowSize;
    if (from > window_.held_end()) {
      if (auto skipped = window_.SkipTo(from); !skipped) return skipped.error();
      keptFrom_ = from;
    }
    if (auto read = window_.FillTo(position + 1); !read) return read.error();
  }
  start_ = position;
  queuedEnd_ = position;
  return true;
}

Status PlaybackFeed::ReadAhead(const StopCheck& stop) {
  const SteppedSource::StopScope scope(*source_, stop);
  if (auto read = window_.FillTo(start_ + LeadSamples); !read) return read.error();
  return Ok();
}

void PlaybackFeed::FillSpectrum(HostSpectrum& spectrum, int64_t heard, OrvaluneAudioFrame& frame) {
  // Never ask for what has been dropped; past the end reads as silence.
  int64_t end = heard;
  if (keptFrom_ > 0) end = std::max(end, static_cast<int64_t>(keptFrom_) + SpectrumWindowSize);
  spectrum.Fill(window_, end, frame);
}

}  // namespace orvalune::player
