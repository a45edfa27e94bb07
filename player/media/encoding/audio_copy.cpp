/*
 * Demuxes one audio stream and hands its packets on without decoding them. Open turns the start
 * and the length in seconds into ticks of the stream's time base, and CopyUntil compares and
 * shifts packet times in those ticks. CopyUntil may be called repeatedly with growing limits: the
 * packet read at or past a limit stays in packet_ with held_ set, and the next call resumes with
 * it. Once ended_ is set, further calls return at once.
 */
#include "media/encoding/audio_copy.h"

#include <cmath>
#include <limits>

#include "media/ffmpeg_error.h"

namespace orvalune::player {

Result<AudioCopy> AudioCopy::Open(const std::string& path, double startSeconds,
                                  std::optional<double> durationSeconds) {
  AudioCopy copy;
  copy.packet_.reset(av_packet_alloc());
  if (!copy.packet_) return Error{"out of memory"};
  // As the decoder opens it: a "file:" name, only the file protocol.
  const std::string url = "file:" + path;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* context = nullptr;
  int result = avformat_open_input(&context, url.c_str(), nullptr, &options);
  // avformat_open_input leaves the entries it did not use in the dictionary, so it is freed
  // whether or not the open worked.
  av_dict_free(&options);
  if (result < 0)
    return Error{"cannot read '" + path + "' to copy its sound: " + FfmpegErrorText(result)};
  copy.input_.reset(context);
  result = avformat_find_stream_info(context, nullptr);
  if (result < 0)
    return Error{"cannot read '" + path + "' to copy its sound: " + FfmpegErrorText(result)};
  copy.stream_ = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (copy.stream_ < 0) return Error{"'" + path + "' has no audio stream to copy"};
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    if (static_cast<int>(i) != copy.stream_) context->streams[i]->discard = AVDISCARD_ALL;
  }

  const AVStream* stream = context->streams[copy.stream_];
  const double unit = av_q2d(stream->time_base);
  // A stream's clock need not begin at 0. With a time base of 1/48000, a start_time of 1024 and
  // startSeconds of 2.5, start_ is 1024 + 120000 = 121024.
  const int64_t first = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  copy.start_ = first + std::llround(startSeconds / unit);
  if (durationSeconds) copy.end_ = copy.start_ + std::llround(*durationSeconds / unit);
  if (startSeconds > 0.0) {
    result = av_seek_frame(context, copy.stream_, copy.start_, AVSEEK_FLAG_BACKWARD);
    if (result < 0) return Error{"cannot seek in '" + path + "': " + FfmpegErrorText(result)};
  }
  return copy;
}

const AVCodecParameters* AudioCopy::parameters() const {
  return input_->streams[stream_]->codecpar;
}

AVRational AudioCopy::time_base() const { return input_->streams[stream_]->time_base; }

Status AudioCopy::CopyUntil(double untilSeconds, const std::function<Status(AVPacket*)>& sink) {
  const double unit = av_q2d(time_base());
  // An infinite untilSeconds means everything that is left; llround has no defined result for it.
  const int64_t limit =
      std::isfinite(untilSeconds) ? start_ + std::llround(untilSeconds / unit) : INT64_MAX;
  while (!ended_) {
    if (!held_) {
      const int result = av_read_frame(input_.get(), packet_.get());
      if (result == AVERROR_EOF) {
        ended_ = true;
        break;
      }
      if (result < 0) return Error{"cannot read the sound to copy: " + FfmpegErrorText(result)};
      if (packet_->stream_index != stream_) {
        av_packet_unref(packet_.get());
        continue;
      }
      held_ = true;
    }
    const int64_t pts = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
    if (pts == AV_NOPTS_VALUE || pts < start_) {
      // Before the start (the seek lands on an earlier packet), or untimed.
      av_packet_unref(packet_.get());
      held_ = false;
      continue;
    }
    if (pts >= end_) {
      av_packet_unref(packet_.get());
      held_ = false;
      ended_ = true;
      break;
    }
    if (pts >= limit) return Ok();  // kept for a later call
    // Times are shifted only as the packet leaves, so a held packet still compares with start_,
    // end_ and the next limit.
    packet_->pts = pts - start_;
    // A decoding time may lie before the start although pts does not: with start_ 48000, a dts of
    // 47000 becomes 0, not -1000.
    packet_->dts =
        packet_->dts != AV_NOPTS_VALUE ? std::max<int64_t>(0, packet_->dts - start_) : packet_->pts;
    packet_->pos = -1;
    held_ = false;
    if (auto status = sink(packet_.get()); !status) return status;
    av_packet_unref(packet_.get());
  }
  return Ok();
}

}  // namespace orvalune::player
