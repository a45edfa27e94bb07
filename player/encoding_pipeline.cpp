/*
 * Hands drawn frames and audio from the caller's thread to one worker that feeds the encoder in
 * the order queued. NextFrame lends a buffer, Submit passes it on, and the worker frees it once
 * written. One mutex guards the jobs, busy flags and failure, and one condition variable announces
 * each change to both sides. After the first failure queued work is dropped and later submissions
 * return that failure.
 */
#include "encoding_pipeline.h"

namespace orvalune::player {

namespace {

// Three buffers: one being drawn, one being encoded, one in between, which
// absorbs the frames where either side is briefly slower.
constexpr int BufferCount = 3;

}  // namespace

// The worker starts last, when the members it uses are already constructed.
EncodingPipeline::EncodingPipeline(VideoEncoder encoder, size_t pixelsPerFrame)
    : encoder_(std::move(encoder)),
      buffers_(BufferCount, std::vector<uint32_t>(pixelsPerFrame)),
      bufferBusy_(BufferCount, false),
      worker_([this] { Work(); }) {}

// Without a prior Finish, queued jobs are discarded; only the one being encoded is waited for.
EncodingPipeline::~EncodingPipeline() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    DropJobs();
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

// Each buffer must go back through Submit before the next call, as drawing_ remembers only one and
// a forgotten buffer would stay busy.
std::span<uint32_t> EncodingPipeline::NextFrame() {
  std::unique_lock lock(mutex_);
  for (;;) {
    for (int i = 0; i < BufferCount; ++i) {
      if (!bufferBusy_[i]) {
        bufferBusy_[i] = true;
        drawing_ = i;
        return buffers_[i];
      }
    }
    changed_.wait(lock);
  }
}

Status EncodingPipeline::Queue(int frame, std::span<const float> left,
                               std::span<const float> right) {
  Job job{frame, std::vector<float>(left.begin(), left.end()),
          std::vector<float>(right.begin(), right.end())};
  {
    std::lock_guard lock(mutex_);
    if (!failure_) {
      // No worker will see this job, so its buffer is freed here.
      if (frame >= 0) bufferBusy_[frame] = false;
      return failure_;
    }
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
  return Ok();
}

Status EncodingPipeline::Submit(std::span<const float> left, std::span<const float> right) {
  const int frame = drawing_;
  drawing_ = -1;
  return Queue(frame, left, right);
}

Status EncodingPipeline::SubmitAudio(std::span<const float> left, std::span<const float> right) {
  return Queue(-1, left, right);
}

Status EncodingPipeline::Finish() {
  {
    std::unique_lock lock(mutex_);
    // An empty queue may still leave the last job being written; the join below waits for that.
    changed_.wait(lock, [this] { return jobs_.empty() || !failure_; });
    closing_ = true;
  }
  changed_.notify_all();
  worker_.join();
  if (!failure_) return failure_;
  return encoder_.Finish();
}

void EncodingPipeline::DropJobs() {
  for (const Job& job : jobs_) {
    if (job.frame >= 0) bufferBusy_[job.frame] = false;
  }
  jobs_.clear();
}

void EncodingPipeline::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    Status status = Ok();
    // Encoding runs without the lock, so the caller can go on queuing; the busy flag alone keeps
    // this buffer from being redrawn meanwhile.
    if (job.frame >= 0) status = encoder_.WriteFrame(buffers_[job.frame]);
    if (status && !job.left.empty()) status = encoder_.WriteAudio(job.left, job.right);
    {
      std::lock_guard lock(mutex_);
      if (job.frame >= 0) bufferBusy_[job.frame] = false;
      if (!status && failure_) {
        failure_ = status;
        DropJobs();
      }
    }
    changed_.notify_all();
  }
}

}  // namespace orvalune::player
