#include "stream_visualiser.h"

#include <algorithm>

namespace orvalune::gst {

namespace {

// The library calls its clock only from inside Render, on the thread that
// called Render; each element sets the reading on its own thread just before,
// so every library instance in the process sees its own stream's time.
thread_local uint32_t clockReading = 1;

uint32_t ClockNow() { return clockReading; }

// The millisecond counter at running time ns.  It starts at 1, as the
// player's virtual clock does, and wraps at 2^32 like the system's counter.
// The library reads 0 modulo 1000 as "no reading", so a reading that would
// be is taken 1 ms later, as the player's VirtualMilliseconds does.
uint32_t ReadingAt(int64_t ns) {
  const int64_t ms = ns >= 0 ? ns / 1'000'000 : -((-ns + 999'999) / 1'000'000);
  const auto reading = static_cast<uint32_t>(1 + ms);
  return reading % 1000 == 0 ? reading + 1 : reading;
}

}  // namespace

void PushedAudio::Push(const float* interleaved, size_t count) {
  pending_.insert(pending_.end(), interleaved, interleaved + 2 * count);
  pushed_ += count;
}

player::Result<size_t> PushedAudio::Read(size_t count, std::vector<float>& left,
                                         std::vector<float>& right) {
  const size_t available = pending_.size() / 2;
  const size_t taken = std::min(count, available);
  for (size_t i = 0; i < taken; ++i) {
    left.push_back(pending_[2 * i]);
    right.push_back(pending_[2 * i + 1]);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(2 * taken));
  return taken;
}

StreamVisualiser::StreamVisualiser(PrivateLibrary library, player::HostSpectrum spectrum)
    : library_(std::move(library)),
      spectrum_(std::move(spectrum)),
      audioFrame_(std::make_unique<OrvaluneAudioFrame>()) {}

player::Result<StreamVisualiser> StreamVisualiser::Start(PrivateLibrary library) {
  auto spectrum = player::HostSpectrum::Create();
  if (!spectrum) return spectrum.error();
  StreamVisualiser visualiser(std::move(library), std::move(spectrum).value());
  visualiser.library_.library.UseClock(&ClockNow);
  visualiser.library_.library.Initialize();
  visualiser.Restart(FramePlan{}, 0);
  return visualiser;
}

void StreamVisualiser::Restart(const FramePlan& plan, int64_t startNs) {
  plan_ = plan;
  startNs_ = startNs;
  frame_ = 0;
  nextStep_ = 0;
  window_.reset();
  audio_ = std::make_unique<PushedAudio>();
  window_ = std::make_unique<player::SampleWindow>(*audio_);
}

void StreamVisualiser::Push(const float* interleaved, size_t count) {
  audio_->Push(interleaved, count);
}

void StreamVisualiser::Step(uint64_t step, uint32_t* pixels, int width, int height, int pitch) {
  const uint64_t position = plan_.StepPosition(step);
  // Everything up to the step's time has been pushed, so this reads what
  // is pending and cannot reach the end.
  (void)window_->FillTo(position + 1);
  spectrum_.Fill(*window_, static_cast<int64_t>(position), *audioFrame_);
  clockReading = ReadingAt(startNs_ + static_cast<int64_t>(plan_.StepNanoseconds(step)));
  library_.library.Render(pixels, width, height, pitch, *audioFrame_);
}

bool StreamVisualiser::Frame(uint32_t* pixels, int width, int height, int pitch) {
  const uint64_t frame = frame_++;
  if (!plan_.Draws(frame)) return false;
  uint32_t dot = 0;
  const uint64_t shown = plan_.StepOfFrame(frame);
  for (; nextStep_ < shown; ++nextStep_) Step(nextStep_, &dot, 1, 1, 1);
  if (pixels) {
    Step(shown, pixels, width, height, pitch);
  } else {
    Step(shown, &dot, 1, 1, 1);
  }
  nextStep_ = shown + 1;
  // What no later step needs any more goes.
  const uint64_t next = plan_.StepPosition(nextStep_);
  const auto reach = static_cast<uint64_t>(spectrum_.windowSize());
  window_->DropBefore(next > reach ? next - reach : 0);
  return true;
}

}  // namespace orvalune::gst
