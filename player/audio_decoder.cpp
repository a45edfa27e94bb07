/*
 * Opens a local audio file through FFmpeg and hands out its best audio stream as separate left and
 * right float samples at SampleRate. Open builds the demuxer and the decoder, but the resampler
 * waits for the first frame, whose format it is set up for. Read pulls the data: it calls
 * DecodeMore until enough samples are pending, DecodeMore feeds packets to the decoder and passes
 * each frame to Convert, and Convert appends the resampled block to the pending vectors. At the
 * end of the file the decoder is drained first and the resampler after it, so the last samples are
 * delivered too.
 */
#include "audio_decoder.h"

#include <filesystem>
#include <system_error>

#include "ffmpeg_error.h"
#include "ffmpeg_handles.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace orvalune::player {

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class AudioFileDecoder final : public SampleSource {
 public:
  static Result<std::unique_ptr<SampleSource>> Open(const std::string& path);

  // The layout is a plain FFmpeg struct that can own a channel map on the heap, so no handle frees
  // it. A zeroed layout is accepted here as well.
  ~AudioFileDecoder() override { av_channel_layout_uninit(&inputLayout_); }

  Result<size_t> Read(size_t count, std::vector<float>& left, std::vector<float>& right) override;
  std::optional<double> DurationSeconds() const override { return duration_; }

 private:
  explicit AudioFileDecoder(std::string path) : path_(std::move(path)) {}

  // Decodes at least one more block into the pending samples, or notes
  // that everything has been delivered.
  Status DecodeMore();
  Status Convert(const AVFrame* frame);
  Status ConfigureResampler(const AVFrame& frame);
  // A file that FFmpeg cannot make sense of is told apart from one it
  // cannot read at all (permissions, I/O errors).
  Error OpenFailure(int code) const {
    if (code == AVERROR_INVALIDDATA || code == AVERROR(EINVAL) || code == AVERROR_EOF) {
      return Error{Quoted(path_) + " is not an audio file that FFmpeg can read (" +
                   FfmpegErrorText(code) + ")"};
    }
    return Failure("cannot read", code);
  }
  Error Failure(const std::string& what, int code) const {
    return Error{what + " " + Quoted(path_) + ": " + FfmpegErrorText(code)};
  }

  std::string path_;
  InputFormat format_;
  CodecContext codec_;
  Resampler resampler_;
  // One packet and one frame serve the whole file; DecodeMore unreferences them after each use.
  Packet packet_{av_packet_alloc()};
  Frame frame_{av_frame_alloc()};
  int stream_ = -1;
  std::optional<double> duration_;

  // What the resampler was set up for, so that a stream that changes its
  // format midway gets a fresh resampler.
  AVChannelLayout inputLayout_{};
  int inputRate_ = 0;
  int inputFormat_ = -1;
  bool mono_ = false;

  // Both vectors have the same length between calls. Samples before pendingStart_ have already
  // been delivered.
  std::vector<float> pendingLeft_, pendingRight_;
  size_t pendingStart_ = 0;
  // Set when the file has no more packets, though the decoder may still hold frames. finished_
  // follows only after the resampler has been flushed too.
  bool demuxerEnded_ = false;
  bool finished_ = false;
};

Result<std::unique_ptr<SampleSource>> AudioFileDecoder::Open(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return Error{"input " + Quoted(path) + " does not exist"};
  if (std::filesystem::is_directory(status)) {
    return Error{"input " + Quoted(path) + " is a folder, not an audio file"};
  }
  // FFmpeg takes an empty file for a container without streams.
  if (std::filesystem::is_regular_file(status) && std::filesystem::file_size(path, error) == 0 &&
      !error) {
    return Error{"input " + Quoted(path) + " is empty"};
  }

  // std::make_unique cannot reach the private constructor, hence the plain new.
  std::unique_ptr<AudioFileDecoder> decoder(new AudioFileDecoder(path));
  if (!decoder->packet_ || !decoder->frame_) return Error{"out of memory"};

  // The "file:" prefix and the protocol list keep FFmpeg from reading the
  // name as a URL or a protocol ("concat:", "http:", ...) and from following
  // references inside playlists to anything but local files.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* format = nullptr;
  const std::string url = "file:" + path;
  int result = avformat_open_input(&format, url.c_str(), nullptr, &options);
  // avformat_open_input leaves the options it did not use in the dictionary, so it is freed before
  // the result is looked at.
  av_dict_free(&options);
  if (result < 0) return decoder->OpenFailure(result);
  decoder->format_.reset(format);

  result = avformat_find_stream_info(format, nullptr);
  if (result < 0) return decoder->OpenFailure(result);

  const AVCodec* codec = nullptr;
  result = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (result == AVERROR_STREAM_NOT_FOUND) return Error{Quoted(path) + " has no audio stream"};
  if (result == AVERROR_DECODER_NOT_FOUND || (result >= 0 && !codec)) {
    return Error{Quoted(path) + " uses an audio codec that this FFmpeg cannot decode"};
  }
  if (result < 0) return decoder->Failure("cannot read", result);
  decoder->stream_ = result;
  const AVStream* stream = format->streams[result];

  decoder->codec_.reset(avcodec_alloc_context3(codec));
  if (!decoder->codec_) return Error{"out of memory"};
  result = avcodec_parameters_to_context(decoder->codec_.get(), stream->codecpar);
  if (result >= 0) result = avcodec_open2(decoder->codec_.get(), codec, nullptr);
  if (result < 0) return decoder->Failure("cannot decode the audio of", result);

  // The container's duration counts in units of 1/AV_TIME_BASE second, so 5000000 means 5 s. The
  // stream's own counts in its time base: 441000 at 1/44100 is 10 s. An unknown duration is
  // negative in FFmpeg and fails both tests, which leaves duration_ empty.
  if (format->duration > 0) {
    decoder->duration_ = static_cast<double>(format->duration) / AV_TIME_BASE;
  } else if (stream->duration > 0) {
    decoder->duration_ = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  }
  return std::unique_ptr<SampleSource>(std::move(decoder));
}

Result<size_t> AudioFileDecoder::Read(size_t count, std::vector<float>& left,
                                      std::vector<float>& right) {
  // A round of DecodeMore may add no samples, as the resampler can hold them back, so this loops.
  // With 128 samples left and a count of 1024, it goes on until 1024 are pending or the stream is
  // finished; only then can take fall short of count.
  while (!finished_ && pendingLeft_.size() - pendingStart_ < count) {
    if (auto status = DecodeMore(); !status) return status.error();
  }
  const size_t take = std::min(count, pendingLeft_.size() - pendingStart_);
  const auto first = static_cast<std::ptrdiff_t>(pendingStart_);
  const auto last = first + static_cast<std::ptrdiff_t>(take);
  left.insert(left.end(), pendingLeft_.begin() + first, pendingLeft_.begin() + last);
  right.insert(right.end(), pendingRight_.begin() + first, pendingRight_.begin() + last);
  pendingStart_ += take;
  if (pendingStart_ == pendingLeft_.size()) {
    pendingLeft_.clear();
    pendingRight_.clear();
    pendingStart_ = 0;
  }
  return take;
}

Status AudioFileDecoder::DecodeMore() {
  for (;;) {
    // Ask for a frame before sending input: one packet can yield several frames, and EAGAIN says
    // that the decoder has none left to give.
    int result = avcodec_receive_frame(codec_.get(), frame_.get());
    if (result >= 0) {
      Status converted = Convert(frame_.get());
      av_frame_unref(frame_.get());
      return converted;
    }
    if (result == AVERROR_EOF) {
      // The resampler may still hold a few samples of its filter delay.
      if (resampler_) {
        if (auto status = Convert(nullptr); !status) return status;
      }
      finished_ = true;
      return Ok();
    }
    if (result != AVERROR(EAGAIN)) return Failure("the audio is damaged in", result);

    // The decoder wants more input.
    if (demuxerEnded_) return Failure("cannot decode the audio of", AVERROR_EOF);
    result = av_read_frame(format_.get(), packet_.get());
    if (result == AVERROR_EOF) {
      demuxerEnded_ = true;
      // A null packet switches the decoder to draining. The next rounds receive the frames it held
      // back, then AVERROR_EOF, which ends the loop above.
      result = avcodec_send_packet(codec_.get(), nullptr);
    } else if (result < 0) {
      return Failure("cannot read", result);
    } else {
      if (packet_->stream_index == stream_)
        result = avcodec_send_packet(codec_.get(), packet_.get());
      // av_read_frame hands over a reference for packets of other streams too, such as cover art,
      // so the release does not depend on stream_index.
      av_packet_unref(packet_.get());
    }
    if (result < 0 && result != AVERROR(EAGAIN)) return Failure("the audio is damaged in", result);
  }
}

Status AudioFileDecoder::ConfigureResampler(const AVFrame& frame) {
  if (resampler_ && av_channel_layout_compare(&inputLayout_, &frame.ch_layout) == 0 &&
      inputRate_ == frame.sample_rate && inputFormat_ == frame.format) {
    return Ok();
  }
  // The old resampler's tail belongs before the first sample of the new format, and must be
  // flushed while mono_ still describes the old output. Convert does not come back here when its
  // frame is null, so the recursion ends there.
  if (resampler_) {
    if (auto status = Convert(nullptr); !status) return status;
  }
  av_channel_layout_uninit(&inputLayout_);
  AVChannelLayout layout{};
  if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
  } else if (av_channel_layout_copy(&layout, &frame.ch_layout) < 0) {
    return Error{"out of memory"};
  }
  if (layout.nb_channels < 1 || frame.sample_rate <= 0) {
    av_channel_layout_uninit(&layout);
    return Error{Quoted(path_) + " has an audio stream without channels or sample rate"};
  }

  // One channel is copied to both sides as it is; the resampler's own
  // mono-to-stereo mix would lower it by 3 dB.
  mono_ = layout.nb_channels == 1;
  AVChannelLayout output{};
  av_channel_layout_default(&output, mono_ ? 1 : 2);
  SwrContext* context = nullptr;
  int result =
      swr_alloc_set_opts2(&context, &output, AV_SAMPLE_FMT_FLTP, SampleRate, &layout,
                          static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
  // Hand the context over before the result is checked, so that it has an owner when swr_init
  // fails.
  resampler_.reset(context);
  if (result >= 0) result = swr_init(context);
  av_channel_layout_uninit(&output);
  if (result < 0) {
    av_channel_layout_uninit(&layout);
    return Failure("cannot convert the audio of", result);
  }
  // The layout as the frames name it, for the comparison above.
  av_channel_layout_uninit(&layout);
  // This keeps the frame's own layout, not the default that replaced an unspecified one. An
  // unspecified two-channel layout does not compare equal to stereo, so storing the default would
  // set up a new resampler for each frame.
  if (av_channel_layout_copy(&inputLayout_, &frame.ch_layout) < 0) return Error{"out of memory"};
  inputRate_ = frame.sample_rate;
  inputFormat_ = frame.format;
  return Ok();
}

Status AudioFileDecoder::Convert(const AVFrame* frame) {
  if (frame) {
    if (auto status = ConfigureResampler(*frame); !status) return status;
  }
  SwrContext* context = resampler_.get();
  const int inputCount = frame ? frame->nb_samples : 0;
  // An upper bound that includes what the resampler has buffered. The vectors grow by it and are
  // then cut to the real count: with 500 pending, a capacity of 1200 and 1115 converted, they go
  // to 1700 and back to 1615.
  const int capacity = swr_get_out_samples(context, inputCount);
  if (capacity < 0) return Failure("cannot convert the audio of", capacity);
  // Taken after ConfigureResampler, which may itself have appended the old resampler's tail.
  const size_t at = pendingLeft_.size();
  pendingLeft_.resize(at + static_cast<size_t>(capacity));
  pendingRight_.resize(at + static_cast<size_t>(capacity));
  // These pointers are valid only after both resizes, which may move the storage. With mono output
  // the resampler fills just the first plane.
  uint8_t* planes[2] = {reinterpret_cast<uint8_t*>(pendingLeft_.data() + at),
                        reinterpret_cast<uint8_t*>(pendingRight_.data() + at)};
  const int converted =
      swr_convert(context, planes, capacity,
                  frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inputCount);
  if (converted < 0) return Failure("cannot convert the audio of", converted);
  pendingLeft_.resize(at + static_cast<size_t>(converted));
  pendingRight_.resize(at + static_cast<size_t>(converted));
  if (mono_) {
    std::copy(pendingLeft_.begin() + static_cast<std::ptrdiff_t>(at), pendingLeft_.end(),
              pendingRight_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return Ok();
}

}  // namespace

Result<std::unique_ptr<SampleSource>> OpenAudioFile(const std::string& path) {
  return AudioFileDecoder::Open(path);
}

}  // namespace orvalune::player
