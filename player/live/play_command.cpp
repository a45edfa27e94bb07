// orvalune play: a track through the sound card, with the visualiser in a
// window.  The library runs on its own millisecond counter, as in any host
// player; each frame's spectrum comes from the samples being heard at that
// moment, by the sound card's progress rather than the decoder's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "commands.h"
#include "common/output_file.h"
#include "live/live_loop.h"
#include "live/live_window.h"
#include "live/seek_worker.h"
#include "live/sound_card/audio_playback.h"
#include "live/sound_card/playback_clock.h"
#include "live/sound_card/playback_feed.h"
#include "live/sound_card/quiet_sound_library.h"
#include "media/input/audio_decoder.h"
#include "media/input/track_title.h"
#include "media/spectrum/host_spectrum.h"

namespace orvalune::player {

namespace {

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Where a seek takes the track: feed moved there, or the track opened anew
// when there is no feed or the target lies before what it keeps.
Result<std::unique_ptr<PlaybackFeed>> MoveFeed(const PlayOptions& options,
                                               std::unique_ptr<PlaybackFeed> feed, uint64_t target,
                                               const StopCheck& stop) {
  if (feed) {
    auto moved = feed->MoveTo(target, stop);
    if (!moved) return moved.error();
    if (!*moved) feed.reset();
  }
  if (!feed) {
    auto opened = PlaybackFeed::Open(options.input, options.demo, target, stop);
    if (!opened) return opened.error();
    feed = std::move(opened).value();
  }
  if (auto ahead = feed->ReadAhead(stop); !ahead) return ahead.error();
  return feed;
}

class PlayedTrack final : public LiveAudio {
 public:
  PlayedTrack(const PlayOptions& options, AudioPlayback& playback,
              std::unique_ptr<PlaybackFeed> feed, HostSpectrum& spectrum)
      : playback_(playback),
        feed_(std::move(feed)),
        spectrum_(spectrum),
        seeker_([&options](std::unique_ptr<PlaybackFeed> moved, uint64_t target,
                           const StopCheck& stop) {
          return MoveFeed(options, std::move(moved), target, stop);
        }) {}

  // Queues the first stretch and lets the sound start.
  Status Start() {
    const int64_t heard = static_cast<int64_t>(feed_->start()) - playback_.buffer_samples();
    clock_.Reset(static_cast<double>(heard));
    if (auto queued = feed_->TopUp(playback_, heard, true); !queued) return queued;
    playback_.SetPaused(false);
    return Ok();
  }

  Result<bool> Advance(OrvaluneAudioFrame& frame) override {
    if (playback_.Lost()) return Error{"the sound card stopped playing (was it disconnected?)"};
    if (seeker_.busy()) {
      auto moved = seeker_.TakeResult();
      if (!moved) {
        // Silent until the seek is done; the window goes on.
        ++framesSeeking_;
        std::memset(frame.spectrum, 0, sizeof frame.spectrum);
        return true;
      }
      if (!*moved) return moved->error();
      feed_ = std::move(*moved).value();
      if (auto resumed = Resume(); !resumed) return resumed.error();
    }
    const double now = SteadySeconds();
    // The device plays what it has taken about one buffer later.
    const double reported = static_cast<double>(feed_->start() + playback_.Taken()) -
                            static_cast<double>(playback_.buffer_samples());
    double heard = clock_.Update(now, reported, !paused_);
    heard = std::min(heard, static_cast<double>(feed_->queued_end()));
    const auto position = static_cast<int64_t>(heard);

    if (auto queued = feed_->TopUp(playback_, position); !queued) return queued.error();
    WarnOfDamage();
    if (paused_) {
      // Nothing is heard while paused.
      std::memset(frame.spectrum, 0, sizeof frame.spectrum);
    } else {
      feed_->FillSpectrum(spectrum_, position, frame);
    }

    // The end: all queued, the queue drained, and the device's last buffer
    // given time to sound.
    if (feed_->AllQueued() && playback_.Waiting() == 0 && !paused_) {
      if (drainedAt_ < 0.0) drainedAt_ = now;
      const double tail = static_cast<double>(playback_.buffer_samples()) / SampleRate + 0.1;
      if (now - drainedAt_ > tail) return false;
    } else {
      drainedAt_ = -1.0;
    }
    return true;
  }

  void TogglePause() override {
    paused_ = !paused_;
    playback_.SetPaused(paused_);
  }

  // Seeks from where the last seek still under way is going, else from
  // what is heard: each press moves on from the one before.
  Status Seek(double seconds) override {
    const bool seeking = seeker_.busy();
    const double from = seeking ? static_cast<double>(seeker_.target()) : clock_.position();
    const auto target = static_cast<uint64_t>(std::max(0.0, from + seconds * SampleRate));
    if (seeking) {
      seeker_.Retarget(target);
      return Ok();
    }
    // Nothing more is heard from the old position.
    playback_.Clear();
    drainedAt_ = -1.0;
    framesSeeking_ = 0;
    seeker_.Start(std::move(feed_), target);
    return Ok();
  }

  std::string TakeNotice() override { return std::exchange(notice_, std::string()); }

  Status DeviceRemoved(SDL_AudioDeviceID id, bool capture) override {
    if (capture || id != playback_.id()) return Ok();
    return Error{"the sound card was disconnected"};
  }

  std::string Summary() const override {
    char line[64];
    // Just before the start the position is a buffer's length below 0.
    std::snprintf(line, sizeof line, "stopped at %.2f s",
                  std::max(0.0, clock_.position()) / SampleRate);
    return line;
  }

 private:
  // Plays on from the feed a seek has moved.
  Status Resume() {
    playback_.Clear();
    drainedAt_ = -1.0;
    const int64_t heard = static_cast<int64_t>(feed_->start()) - playback_.buffer_samples();
    clock_.Reset(static_cast<double>(heard));
    char line[96];
    std::snprintf(line, sizeof line, "seeked to %.2f s, %llu frames drawn meanwhile",
                  static_cast<double>(feed_->start()) / SampleRate,
                  static_cast<unsigned long long>(framesSeeking_));
    notice_ = line;
    return feed_->TopUp(playback_, heard, true);
  }

  // Once, as soon as damage is found; playing goes on past it.
  void WarnOfDamage() {
    if (warned_) return;
    if (auto damage = feed_->damage()) {
      std::fprintf(stderr, "orvalune: warning: %s\n",
                   DescribeDamage(feed_->name(), *damage).c_str());
      warned_ = true;
    }
  }

  AudioPlayback& playback_;
  std::unique_ptr<PlaybackFeed> feed_;
  HostSpectrum& spectrum_;
  PlaybackClock clock_;
  bool paused_ = false;
  double drainedAt_ = -1.0;     // when the queue ran dry at the end of the track
  uint64_t framesSeeking_ = 0;  // frames drawn while the seek under way reads
  std::string notice_;          // for --stats: how the last seek went
  bool warned_ = false;         // the file's damage has been told
  // Last, so that it stops before anything it may use goes.
  SeekWorker<PlaybackFeed> seeker_;
};

}  // namespace

Status RunPlay(const PlayOptions& options) {
  // What can go wrong with the input is told before any window opens.
  auto feed = PlaybackFeed::Open(options.input, options.demo, 0);
  if (!feed) return feed.error();
  // A screenshot that could not be written is told now, not when playing ends.
  if (!options.window.screenshot.empty()) {
    if (auto writable = CheckOutputPath({options.window.screenshot, options.window.input,
                                         options.window.force, OutputKind::Image});
        !writable) {
      return writable;
    }
  }
  const std::string track = options.demo ? "The demo track" : TrackTitle(options.input);
  auto plugin = PluginLibrary::Load(FindPluginPath());
  if (!plugin) return plugin.error();
  auto spectrum = HostSpectrum::Create();
  if (!spectrum) return spectrum.error();

  // Ctrl-C is watched for by the frame loop; SDL's own handler would turn
  // it into a window close.
  const SdlShutdown shutdown;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  QuietenSoundLibrary();
  SDL_SetHint(SDL_HINT_APP_NAME, "Orvalune");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, track.c_str());
  auto video = LiveWindow::StartVideo();
  if (!video) return video.error();
  auto sound = SdlSubsystems::Start(SDL_INIT_AUDIO, "cannot play sound");
  if (!sound) return sound.error();

  auto window = LiveWindow::Open(track + " \u2014 Orvalune", options.window.width,
                                 options.window.height, options.window.fullscreen);
  if (!window) return window.error();
  auto playback = AudioPlayback::Open();
  if (!playback) return playback.error();

  // The library keeps its own clock, as under any host player.
  plugin->Initialize();
  PlayedTrack played(options, *playback, std::move(feed).value(), *spectrum);
  if (auto started = played.Start(); !started) return started;
  return RunFrameLoop(*window, *plugin, played, options.window);
}

}  // namespace orvalune::player
