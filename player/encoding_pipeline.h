// The encoder on a thread of its own, so that the next frame is drawn while
// the last one is being compressed: the plug-in stays on the caller's
// thread, FFmpeg's encoders and muxer on the worker's.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "result.h"
#include "video_encoder.h"

namespace orvalune::player {

class EncodingPipeline {
 public:
  // pixelsPerFrame: width x height of the frames to come.
  EncodingPipeline(VideoEncoder encoder, size_t pixelsPerFrame);
  ~EncodingPipeline();
  EncodingPipeline(const EncodingPipeline&) = delete;
  EncodingPipeline& operator=(const EncodingPipeline&) = delete;

  // A buffer to draw the next frame into; waits while every buffer is
  // still queued for the encoder.
  std::span<uint32_t> NextFrame();

  // Queues the frame last handed out by NextFrame, followed by the audio up
  // to the next frame's time.  Fails with the encoder's first failure, if
  // it has had one.
  Status Submit(std::span<const float> left, std::span<const float> right);

  // Queues audio with no frame (what follows the last frame's time).
  Status SubmitAudio(std::span<const float> left, std::span<const float> right);

  // Waits until everything queued is written and completes the file.
  Status Finish();

  // Seconds the worker spent in the encoders; total when Finish returned.
  double video_seconds() const { return encoder_.video_seconds(); }
  double audio_seconds() const { return encoder_.audio_seconds(); }

 private:
  struct Job {
    int frame = -1;  // index into buffers_, -1 for audio alone
    std::vector<float> left, right;
  };

  Status Queue(int frame, std::span<const float> left, std::span<const float> right);
  void Work();
  // Forgets the queued jobs and frees their buffers; the lock is held.
  void DropJobs();

  VideoEncoder encoder_;
  std::vector<std::vector<uint32_t>> buffers_;
  std::vector<bool> bufferBusy_;
  int drawing_ = -1;  // the buffer NextFrame handed out

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  bool closing_ = false;
  Status failure_ = Ok();
  std::thread worker_;
};

}  // namespace orvalune::player
