#include "media/input/audio_decoder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/interruption.h"
#include "media/ffmpeg_error.h"
#include "media/ffmpeg_handles.h"
#include "media/input/claimed_duration.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace orvalune::player {

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A hole in the timestamps longer than this is audio the demuxer passed
// over: longer than any packet lasts, and than containers' rounding.
constexpr double MaxTimestampGap = 0.1;

class AudioFileDecoder final : public SampleSource {
 public:
  static Result<std::unique_ptr<SampleSource>> Open(const std::string& path);

  ~AudioFileDecoder() override { av_channel_layout_uninit(&inputLayout_); }

  Result<size_t> Read(size_t count, std::vector<float>& left, std::vector<float>& right) override;
  std::optional<double> DurationSeconds() const override { return duration_; }
  std::optional<AudioDamage> Damage() const override {
    if (damage_.places == 0 && !damage_.endedSeconds) return std::nullopt;
    return damage_;
  }

 private:
  explicit AudioFileDecoder(std::string path) : path_(std::move(path)) {}

  // Decodes at least one more block into the pending samples, or notes
  // that everything has been delivered.
  Status DecodeMore();
  // Sends the packet just read to the decoder, or notes it as skipped when
  // the decoder rejects it.
  Status SendPacket();
  void SkipFailedPacket();
  // After the demuxer failed: a read error ends with an error, damage in
  // the container is noted and read past where FFmpeg can find its way.
  Status ContainerFailure(int code);
  // A stretch at seconds (in the file's time; unknown: where the samples
  // handed out have got to) of length seconds (unknown: not told) skipped.
  void NoteSkipped(std::optional<double> at, std::optional<double> length);
  // Notes a damaged file that ends well short of the length it states.
  void NoteEnd();
  // A read error of the file itself (EIO, a permission lost), as against
  // damage in what was read.
  std::optional<int> ReadError() const;
  std::optional<double> StreamSeconds(int64_t timestamp) const;
  std::optional<double> StreamLength(int64_t duration) const;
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

  // The header's length is dropped once reading shows it false.
  void CheckDuration();
  int64_t dataStart_ = 0, dataEnd_ = 0;  // the file's bytes after its headers
  uint64_t delivered_ = 0;               // samples handed out so far

  std::vector<float> pendingLeft_, pendingRight_;
  size_t pendingStart_ = 0;
  uint64_t converted_ = 0;  // samples converted so far, whether handed out or pending
  bool demuxerEnded_ = false;
  bool finished_ = false;

  AudioDamage damage_;
  bool inDamage_ = false;  // nothing was decoded since the last stretch skipped
  // The last packet sent: where it lies, for a frame the decoder then fails on.
  std::optional<double> sentAt_, sentLength_;
  std::optional<double> decodedEnd_;  // where the last frame decoded ends
  // Where the packet after the last one sent should start, in the stream's
  // time base, so that the length of what the demuxer skipped is told.
  int64_t expectedTimestamp_ = AV_NOPTS_VALUE;
  bool resyncing_ = false;   // the demuxer failed since the last packet
  int64_t failedAt_ = -1;    // the file position of the demuxer's last failure
  int decoderFailures_ = 0;  // failures in a row with no packet sent between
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

  std::unique_ptr<AudioFileDecoder> decoder(new AudioFileDecoder(path));
  if (!decoder->packet_ || !decoder->frame_) return Error{"out of memory"};

  // The "file:" prefix and the protocol list keep FFmpeg from reading the
  // name as a URL or a protocol ("concat:", "http:", ...) and from following
  // references inside playlists to anything but local files.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  // A stop asked while the open waits (on a FIFO nobody writes) or reads
  // makes it give up.
  AVFormatContext* format = avformat_alloc_context();
  if (!format) return Error{"out of memory"};
  format->interrupt_callback = AVIOInterruptCB{&InterruptionCallback, nullptr};
  const std::string url = "file:" + path;
  int result = avformat_open_input(&format, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (result < 0 && InterruptionRequested()) return InterruptedError("the input was not read");
  if (result < 0) return decoder->OpenFailure(result);
  decoder->format_.reset(format);

  result = avformat_find_stream_info(format, nullptr);
  if (result < 0 && InterruptionRequested()) return InterruptedError("the input was not read");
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

  if (format->duration > 0) {
    decoder->duration_ = static_cast<double>(format->duration) / AV_TIME_BASE;
  } else if (stream->duration > 0) {
    decoder->duration_ = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  }
  if (format->pb) {
    decoder->dataStart_ = avio_tell(format->pb);
    decoder->dataEnd_ = avio_size(format->pb);
  }
  return std::unique_ptr<SampleSource>(std::move(decoder));
}

Result<size_t> AudioFileDecoder::Read(size_t count, std::vector<float>& left,
                                      std::vector<float>& right) {
  while (!finished_ && pendingLeft_.size() - pendingStart_ < count) {
    if (auto status = DecodeMore(); !status) return status.error();
  }
  const size_t take = std::min(count, pendingLeft_.size() - pendingStart_);
  const auto first = static_cast<std::ptrdiff_t>(pendingStart_);
  const auto last = first + static_cast<std::ptrdiff_t>(take);
  left.insert(left.end(), pendingLeft_.begin() + first, pendingLeft_.begin() + last);
  right.insert(right.end(), pendingRight_.begin() + first, pendingRight_.begin() + last);
  pendingStart_ += take;
  delivered_ += take;
  CheckDuration();
  if (pendingStart_ == pendingLeft_.size()) {
    pendingLeft_.clear();
    pendingRight_.clear();
    pendingStart_ = 0;
  }
  return take;
}

void AudioFileDecoder::CheckDuration() {
  if (!duration_) return;
  double shareRead = -1.0;
  if (format_->pb && dataEnd_ > dataStart_) {
    shareRead = static_cast<double>(avio_tell(format_->pb) - dataStart_) /
                static_cast<double>(dataEnd_ - dataStart_);
  }
  if (!ClaimedDurationHolds(*duration_, static_cast<double>(delivered_) / SampleRate, shareRead)) {
    duration_.reset();
  }
}

// Damage is skipped rather than fatal: what can be decoded of a file is
// worth more to its owner than an error, as every other player treats it.
// What was skipped is told once, by whoever reads the source.
Status AudioFileDecoder::DecodeMore() {
  for (;;) {
    int result = avcodec_receive_frame(codec_.get(), frame_.get());
    if (result >= 0) {
      inDamage_ = false;
      decoderFailures_ = 0;
      if (const auto at = StreamSeconds(frame_->best_effort_timestamp);
          at && frame_->sample_rate > 0) {
        decodedEnd_ = *at + static_cast<double>(frame_->nb_samples) / frame_->sample_rate;
      }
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
      NoteEnd();
      return Ok();
    }
    if (result == AVERROR(ENOMEM)) return Error{"out of memory"};
    if (result != AVERROR(EAGAIN)) {
      // The decoder failed on what it was given and has dropped it.  One
      // that keeps failing without new input is not going to recover.
      SkipFailedPacket();
      if (++decoderFailures_ > 16) {
        damage_.lengthKnown = false;
        finished_ = true;
        NoteEnd();
        return Ok();
      }
      continue;
    }

    // The decoder wants more input.
    if (demuxerEnded_) return Failure("cannot decode the audio of", AVERROR_EOF);
    result = av_read_frame(format_.get(), packet_.get());
    if (result == AVERROR_EOF) {
      // FFmpeg's reader takes a failed read for the end of the file.
      if (auto code = ReadError()) return Failure("cannot read", *code);
      // After a failure of the demuxer that it never got past, what was
      // lost has no length to tell.
      if (resyncing_) damage_.lengthKnown = false;
      demuxerEnded_ = true;
      result = avcodec_send_packet(codec_.get(), nullptr);
      if (result < 0 && result != AVERROR_EOF) return Failure("cannot decode the audio of", result);
    } else if (result < 0) {
      if (auto status = ContainerFailure(result); !status) return status;
    } else {
      Status sent = packet_->stream_index == stream_ ? SendPacket() : Ok();
      av_packet_unref(packet_.get());
      if (!sent) return sent;
    }
  }
}

Status AudioFileDecoder::SendPacket() {
  decoderFailures_ = 0;
  const AVPacket& packet = *packet_;
  const int64_t timestamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
  sentAt_ = StreamSeconds(timestamp);
  sentLength_ = StreamLength(packet.duration);
  const bool timed = timestamp != AV_NOPTS_VALUE && expectedTimestamp_ != AV_NOPTS_VALUE;
  const double gap =
      timed ? StreamLength(std::max<int64_t>(timestamp - expectedTimestamp_, 0)).value_or(0.0)
            : 0.0;
  if (resyncing_) {
    // The demuxer found its way again: the timestamps tell what it passed.
    resyncing_ = false;
    if (timed) {
      damage_.lostSeconds += gap;
    } else {
      damage_.lengthKnown = false;
    }
  } else if (gap > MaxTimestampGap) {
    // A demuxer that passed damage on its own, without a word, leaves a
    // hole in the timestamps.
    NoteSkipped(StreamSeconds(expectedTimestamp_), gap);
  }
  if (timestamp != AV_NOPTS_VALUE && packet.duration > 0) {
    expectedTimestamp_ = timestamp + packet.duration;
  } else {
    expectedTimestamp_ = AV_NOPTS_VALUE;
  }

  const int result = avcodec_send_packet(codec_.get(), packet_.get());
  if (result >= 0 || result == AVERROR(EAGAIN)) return Ok();
  if (result == AVERROR(ENOMEM)) return Error{"out of memory"};
  SkipFailedPacket();
  return Ok();
}

void AudioFileDecoder::SkipFailedPacket() {
  // The decoder may have made some of the packet's samples before it
  // failed (a whole block and a part of one): what is skipped is the rest.
  std::optional<double> at = sentAt_, length = sentLength_;
  if (at && length && decodedEnd_ && *decodedEnd_ > *at) {
    length = std::max(0.0, *at + *length - *decodedEnd_);
    at = decodedEnd_;
  }
  NoteSkipped(at, length);
  sentLength_.reset();
}

Status AudioFileDecoder::ContainerFailure(int code) {
  if (auto read = ReadError()) return Failure("cannot read", *read);
  if (code == AVERROR(ENOMEM)) return Error{"out of memory"};
  // A demuxer that fails again where it failed last cannot get past the
  // damage: the audio ends there.
  AVIOContext* io = format_->pb;
  const int64_t position = io ? avio_tell(io) : -1;
  const bool stuck = position < 0 || position == failedAt_;
  failedAt_ = position;
  if (!resyncing_) {
    // Its length is told by the next packet's timestamp, if one comes.
    const bool told = expectedTimestamp_ != AV_NOPTS_VALUE;
    NoteSkipped(StreamSeconds(expectedTimestamp_), told ? std::optional(0.0) : std::nullopt);
    resyncing_ = true;
  }
  if (stuck) {
    damage_.lengthKnown = false;
    demuxerEnded_ = true;
    const int result = avcodec_send_packet(codec_.get(), nullptr);
    if (result < 0 && result != AVERROR_EOF) return Failure("cannot decode the audio of", result);
  }
  return Ok();
}

void AudioFileDecoder::NoteSkipped(std::optional<double> at, std::optional<double> length) {
  if (!inDamage_) {
    inDamage_ = true;
    if (damage_.places++ == 0) {
      damage_.firstSeconds = at.value_or(static_cast<double>(converted_) / SampleRate);
    }
  }
  if (length) {
    damage_.lostSeconds += *length;
  } else {
    damage_.lengthKnown = false;
  }
}

void AudioFileDecoder::NoteEnd() {
  // The audio stream's own length, as the file states it; one guessed from
  // the bit rate says nothing about what is missing.
  const AVStream& stream = *format_->streams[stream_];
  const auto stated = StreamLength(stream.duration);
  if (!stated || format_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return;
  const double ended = static_cast<double>(converted_) / SampleRate;
  if (*stated - ended > 0.5) {
    // A file that breaks off in one place is told as that alone.
    if (inDamage_ && damage_.places == 1) damage_ = AudioDamage{};
    damage_.endedSeconds = ended;
    damage_.statedSeconds = *stated;
  }
}

std::optional<int> AudioFileDecoder::ReadError() const {
  const AVIOContext* io = format_->pb;
  if (io && io->error < 0 && io->error != AVERROR_EOF) return io->error;
  return std::nullopt;
}

std::optional<double> AudioFileDecoder::StreamSeconds(int64_t timestamp) const {
  if (timestamp == AV_NOPTS_VALUE) return std::nullopt;
  const AVStream& stream = *format_->streams[stream_];
  if (stream.start_time != AV_NOPTS_VALUE) timestamp -= stream.start_time;
  return std::max(0.0, static_cast<double>(timestamp) * av_q2d(stream.time_base));
}

std::optional<double> AudioFileDecoder::StreamLength(int64_t duration) const {
  if (duration <= 0) return std::nullopt;
  return static_cast<double>(duration) * av_q2d(format_->streams[stream_]->time_base);
}

Status AudioFileDecoder::ConfigureResampler(const AVFrame& frame) {
  if (resampler_ && av_channel_layout_compare(&inputLayout_, &frame.ch_layout) == 0 &&
      inputRate_ == frame.sample_rate && inputFormat_ == frame.format) {
    return Ok();
  }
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
  resampler_.reset(context);
  if (result >= 0) result = swr_init(context);
  av_channel_layout_uninit(&output);
  if (result < 0) {
    av_channel_layout_uninit(&layout);
    return Failure("cannot convert the audio of", result);
  }
  // The layout as the frames name it, for the comparison above.
  av_channel_layout_uninit(&layout);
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
  const int capacity = swr_get_out_samples(context, inputCount);
  if (capacity < 0) return Failure("cannot convert the audio of", capacity);
  const size_t at = pendingLeft_.size();
  pendingLeft_.resize(at + static_cast<size_t>(capacity));
  pendingRight_.resize(at + static_cast<size_t>(capacity));
  uint8_t* planes[2] = {reinterpret_cast<uint8_t*>(pendingLeft_.data() + at),
                        reinterpret_cast<uint8_t*>(pendingRight_.data() + at)};
  const int converted =
      swr_convert(context, planes, capacity,
                  frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inputCount);
  if (converted < 0) return Failure("cannot convert the audio of", converted);
  pendingLeft_.resize(at + static_cast<size_t>(converted));
  pendingRight_.resize(at + static_cast<size_t>(converted));
  converted_ += static_cast<uint64_t>(converted);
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

std::string DescribeDamage(const std::string& name, const AudioDamage& damage) {
  std::string line = name + " is damaged: ";
  char text[128];
  if (damage.places > 0) {
    if (!damage.lengthKnown) {
      std::snprintf(text, sizeof text, "some audio");
    } else if (damage.lostSeconds < 0.005) {
      std::snprintf(text, sizeof text, "less than 0.01 s of audio");
    } else {
      std::snprintf(text, sizeof text, "%.2f s of audio", damage.lostSeconds);
    }
    line += text;
    if (damage.places == 1) {
      std::snprintf(text, sizeof text, " at %.2f s", damage.firstSeconds);
    } else {
      std::snprintf(text, sizeof text, " in %d places from %.2f s on", damage.places,
                    damage.firstSeconds);
    }
    line += text;
    line += " could not be decoded and was skipped";
    if (damage.endedSeconds) line += "; ";
  }
  if (damage.endedSeconds) {
    std::snprintf(text, sizeof text, "nothing after %.2f s of its %.2f s could be decoded",
                  *damage.endedSeconds, damage.statedSeconds);
    line += text;
  }
  return line;
}

}  // namespace orvalune::player
