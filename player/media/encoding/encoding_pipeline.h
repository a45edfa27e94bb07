// The video encoding as a pipeline beside the plug-in: the caller draws
// frame after frame on its own thread while converter threads turn earlier
// frames into YUV pictures, one thread feeds them to the video encoder in
// order and another encodes the sound.  A fixed ring of frame slots bounds
// how far the stages drift apart, so memory stays flat however long the
// video: the caller waits when every slot is still on its way.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "common/result.h"
#include "media/encoding/video_encoder.h"

namespace orvalune::player {

class EncodingPipeline {
 public:
  // Frames that can be on their way at once (drawn, converting, converted
  // and waiting, encoding), and the threads that convert them.
  static constexpr int SlotCount = 8;
  static constexpr int ConverterCount = 4;

  // encoder: opened with SlotCount pictures.  pixelsPerFrame: width x
  // height of the frames to come.
  EncodingPipeline(VideoEncoder encoder, size_t pixelsPerFrame);
  ~EncodingPipeline();
  EncodingPipeline(const EncodingPipeline&) = delete;
  EncodingPipeline& operator=(const EncodingPipeline&) = delete;

  // A buffer to draw the next frame into; waits while its slot still holds
  // an earlier frame.
  std::span<uint32_t> NextFrame();

  // Queues the frame last handed out by NextFrame, followed by the audio up
  // to the next frame's time.  Fails with the encoders' first failure, if
  // they have had one.
  Status Submit(std::span<const float> left, std::span<const float> right);

  // Queues audio with no frame (what follows the last frame's time).
  Status SubmitAudio(std::span<const float> left, std::span<const float> right);

  // Waits until everything queued is encoded and completes the file.
  Status Finish();

  // Seconds spent in each stage, summed over its threads; totals once
  // Finish has returned.
  double conversion_seconds() const { return encoder_.conversion_seconds(); }
  double video_seconds() const { return encoder_.video_seconds(); }
  double audio_seconds() const { return encoder_.audio_seconds(); }

 private:
  enum class SlotState { Free, Drawing, Drawn, Converting, Converted, Encoding };
  struct Slot {
    std::vector<uint32_t> pixels;
    SlotState state = SlotState::Free;
  };
  struct Sound {
    std::vector<float> left, right;
  };

  Status QueueAudio(std::span<const float> left, std::span<const float> right);
  void Convert();
  void EncodeVideo();
  void EncodeAudio();
  // Records the first failure and stops every stage; the lock is held.
  void Fail(Status status);
  // The stages stop: at once when closing_ or failed, else once their
  // work is done when finishing_.
  bool Stopped() const { return closing_ || !failure_; }

  VideoEncoder encoder_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> spare_;  // drawn into after a failure, never encoded
  bool drawingSpare_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t drawn_ = 0;       // frames submitted so far
  uint64_t converting_ = 0;  // the next frame a converter takes
  uint64_t encoding_ = 0;    // the next frame the video encoder takes
  std::deque<Sound> sounds_;
  bool finishing_ = false, closing_ = false;
  Status failure_ = Ok();
  std::vector<std::thread> workers_;
};

}  // namespace orvalune::player
