/*
 * Moves each frame through a ring slot from Free to Drawing, Drawn, Converting, Converted,
 * Encoding and back to Free, while sound goes through a queue of its own. The counters drawn_,
 * converting_ and encoding_ only grow, and each modulo SlotCount names a slot. All stages share
 * mutex_ and the one condition variable, so every change that may unblock another stage is
 * followed by notify_all. Calls into the encoder are made with the lock released. The caller
 * alternates NextFrame and Submit, then calls Finish once.
 */
#include "media/encoding/encoding_pipeline.h"

namespace orvalune::player {

namespace {

// Stretches of sound (one per frame) that may wait for the audio encoder,
// which is far faster than the video, so the bound is rarely reached.
constexpr size_t MaxWaitingSounds = 4 * EncodingPipeline::SlotCount;

}  // namespace

// The slots get their full size before the first worker starts, since workers use them from then
// on.
EncodingPipeline::EncodingPipeline(VideoEncoder encoder, size_t pixelsPerFrame)
    : encoder_(std::move(encoder)), slots_(SlotCount) {
  for (Slot& slot : slots_) slot.pixels.resize(pixelsPerFrame);
  for (int i = 0; i < ConverterCount; ++i) workers_.emplace_back([this] { Convert(); });
  workers_.emplace_back([this] { EncodeVideo(); });
  workers_.emplace_back([this] { EncodeAudio(); });
}

// Without a Finish before it, this drops what is still queued; after Finish there are no workers
// left to join.
EncodingPipeline::~EncodingPipeline() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

std::span<uint32_t> EncodingPipeline::NextFrame() {
  std::unique_lock lock(mutex_);
  Slot& slot = slots_[drawn_ % SlotCount];
  // Frame 11 uses slot 11 % 8 = 3, so it waits until frame 3 has been encoded.
  changed_.wait(lock, [&] { return slot.state == SlotState::Free || Stopped(); });
  if (slot.state != SlotState::Free) {
    // The encoders have failed and Submit will say so; the frame is drawn
    // into a buffer that no stage reads.
    spare_.resize(slot.pixels.size());
    drawingSpare_ = true;
    return spare_;
  }
  slot.state = SlotState::Drawing;
  drawingSpare_ = false;
  return slot.pixels;
}

Status EncodingPipeline::Submit(std::span<const float> left, std::span<const float> right) {
  {
    std::lock_guard lock(mutex_);
    // Workers fail on their own threads, so a failure is reported by a later call than the one
    // that queued the frame concerned.
    if (!failure_) return failure_;
    if (!drawingSpare_) {
      slots_[drawn_ % SlotCount].state = SlotState::Drawn;
      ++drawn_;
    }
  }
  changed_.notify_all();
  return QueueAudio(left, right);
}

Status EncodingPipeline::SubmitAudio(std::span<const float> left, std::span<const float> right) {
  return QueueAudio(left, right);
}

Status EncodingPipeline::QueueAudio(std::span<const float> left, std::span<const float> right) {
  if (left.empty()) {
    std::lock_guard lock(mutex_);
    return failure_;
  }
  // The samples are copied because the audio thread reads them after this call has returned.
  Sound sound{std::vector<float>(left.begin(), left.end()),
              std::vector<float>(right.begin(), right.end())};
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return sounds_.size() < MaxWaitingSounds || Stopped(); });
    if (!failure_) return failure_;
    sounds_.push_back(std::move(sound));
  }
  changed_.notify_all();
  return Ok();
}

Status EncodingPipeline::Finish() {
  {
    std::unique_lock lock(mutex_);
    // Set under the lock, so that no worker can test its condition, miss the change and then sleep
    // through the notification.
    finishing_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  // The workers are joined, so failure_ can be read without the lock.
  if (!failure_) return failure_;
  return encoder_.Finish();
}

void EncodingPipeline::Fail(Status status) {
  // A Status is true while all is well, so only the first failure is stored.
  if (failure_) failure_ = std::move(status);
}

// Frames are taken in order, but converted side by side: each converter
// works on its own slot with its own picture.
void EncodingPipeline::Convert() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] {
      return Stopped() || converting_ < drawn_ || (finishing_ && converting_ == drawn_);
    });
    if (Stopped() || converting_ == drawn_) return;
    // The number is taken under the lock, which gives each frame to one converter. Frames may
    // finish out of order; EncodeVideo waits for its next slot in turn.
    const int index = static_cast<int>(converting_++ % SlotCount);
    Slot& slot = slots_[index];
    slot.state = SlotState::Converting;
    lock.unlock();
    Status status = encoder_.ConvertFrame(index, slot.pixels);
    lock.lock();
    if (!status) {
      Fail(std::move(status));
    } else {
      slot.state = SlotState::Converted;
    }
    changed_.notify_all();
  }
}

void EncodingPipeline::EncodeVideo() {
  std::unique_lock lock(mutex_);
  for (;;) {
    Slot* slot = nullptr;
    changed_.wait(lock, [&] {
      slot = &slots_[encoding_ % SlotCount];
      return Stopped() || slot->state == SlotState::Converted ||
             (finishing_ && encoding_ == drawn_);
    });
    // Not Converted here means that finishing_ is set and every submitted frame has been encoded.
    if (Stopped() || slot->state != SlotState::Converted) return;
    const int index = static_cast<int>(encoding_ % SlotCount);
    slot->state = SlotState::Encoding;
    lock.unlock();
    Status status = encoder_.WriteVideo(index);
    lock.lock();
    if (!status) {
      Fail(std::move(status));
    } else {
      slot->state = SlotState::Free;
      ++encoding_;
    }
    changed_.notify_all();
  }
}

void EncodingPipeline::EncodeAudio() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return Stopped() || !sounds_.empty() || finishing_; });
    // When finishing, the queue is drained first: the thread leaves only once it is empty.
    if (Stopped() || sounds_.empty()) return;
    Sound sound = std::move(sounds_.front());
    sounds_.pop_front();
    changed_.notify_all();  // room for the next stretch
    lock.unlock();
    Status status = encoder_.WriteAudio(sound.left, sound.right);
    lock.lock();
    if (!status) {
      Fail(std::move(status));
      changed_.notify_all();
    }
  }
}

}  // namespace orvalune::player
