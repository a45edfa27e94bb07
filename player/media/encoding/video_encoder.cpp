#include "media/encoding/video_encoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "media/encoding/codec_settings.h"
#include "media/encoding/frame_converter.h"
#include "media/ffmpeg_error.h"
#include "media/ffmpeg_handles.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace orvalune::player {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct OutputFormatCloser {
  void operator()(AVFormatContext* context) const {
    if (context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};
using OutputFormat = std::unique_ptr<AVFormatContext, OutputFormatCloser>;

Error Failure(const std::string& what, int code) {
  return Error{what + ": " + FfmpegErrorText(code)};
}

struct AudioFifoFreer {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

// Planar float where the encoder takes it (AAC), else interleaved (Opus).
AVSampleFormat SampleFormatFor(const AVCodec* codec) {
  for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
    if (*f == AV_SAMPLE_FMT_FLTP) return AV_SAMPLE_FMT_FLTP;
  }
  return AV_SAMPLE_FMT_FLT;
}

// The input's rate where the encoder takes it, else the closest higher one
// it has (Opus: 48 kHz).
int SampleRateFor(const AVCodec* codec, int rate) {
  if (!codec->supported_samplerates) return rate;
  int best = 0;
  for (const int* r = codec->supported_samplerates; *r; ++r) {
    if (*r == rate) return rate;
    if (*r > rate && (best == 0 || *r < best)) best = *r;
    if (best == 0 && *r > best) best = *r;
  }
  return best;
}

// Opens the chosen encoder or, for the default H.264 without libx264, the
// first that works of any other H.264 encoder (hardware ones usually fail
// to open without a device, and are skipped), then MPEG-4 Part 2 as a last
// resort.
Result<CodecContext> OpenVideoCodec(const VideoFormat& format, const EncodingChoice& choice,
                                    const MediaFormat& media, bool globalHeader,
                                    std::string& notice) {
  std::vector<const AVCodec*> candidates;
  size_t preferredCount = 1;
  if (media.video) {
    candidates.push_back(media.video);
  } else {
    void* iterator = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iterator)) {
      if (av_codec_is_encoder(codec) && codec->id == AV_CODEC_ID_H264) candidates.push_back(codec);
    }
    preferredCount = candidates.size();
    if (const AVCodec* mpeg4 = avcodec_find_encoder(AV_CODEC_ID_MPEG4)) candidates.push_back(mpeg4);
  }

  // Hardware encoders log their failures to open; that is expected here.
  const int logLevel = av_log_get_level();
  av_log_set_level(AV_LOG_FATAL);
  CodecContext opened;
  int failure = 0;
  for (size_t i = 0; i < candidates.size() && !opened; ++i) {
    const AVCodec* codec = candidates[i];
    CodecContext context(avcodec_alloc_context3(codec));
    if (!context) break;
    context->width = format.width;
    context->height = format.height;
    const auto num = static_cast<int>(format.fps.num), den = static_cast<int>(format.fps.den);
    context->time_base = AVRational{den, num};
    context->framerate = AVRational{num, den};
    context->pix_fmt = media.pixels;
    // A key frame every two seconds, for seeking.
    context->gop_size = std::max(1, static_cast<int>(std::lround(2.0 * format.fps.value())));
    context->color_range = AVCOL_RANGE_MPEG;
    context->colorspace = AVCOL_SPC_BT709;
    context->color_primaries = AVCOL_PRI_BT709;
    context->color_trc = AVCOL_TRC_BT709;
    if (globalHeader) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    TuneVideoEncoder(context.get(), codec, choice);
    failure = avcodec_open2(context.get(), codec, nullptr);
    if (failure >= 0) {
      if (i >= preferredCount) {
        notice = "no H.264 encoder is available; writing MPEG-4 Part 2 video instead";
      }
      opened = std::move(context);
    }
  }
  av_log_set_level(logLevel);
  if (!opened && media.video) {
    return Failure(std::string("cannot open the ") + media.video->name + " encoder", failure);
  }
  if (!opened) return Error{"no video encoder of this FFmpeg can be opened"};
  return opened;
}

// The two streams' packets on their way into the file.  A packet is written
// once the other stream has one at least as late waiting (or has ended), so
// the file holds the packets in time-stamp order however the two encoding
// threads happen to run.
class PacketMerger {
 public:
  enum { VideoStream, AudioStream, StreamCount };

  explicit PacketMerger(AVFormatContext* output) : output_(output) {}

  // Takes over the content of packet, whose time stamps are in its stream's
  // time base, and writes whatever can go out.
  Status Add(int stream, AVPacket* packet) {
    std::lock_guard lock(mutex_);
    Packet held(av_packet_alloc());
    if (!held) return Error{"out of memory"};
    av_packet_move_ref(held.get(), packet);
    waiting_[stream].push_back(std::move(held));
    return Drain();
  }

  // Writes everything left; no packets follow.
  Status End() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    return Drain();
  }

 private:
  // The stream whose first waiting packet comes next, or -1 when it cannot
  // be known yet.  Equal times go video first.
  int Next() const {
    const auto& video = waiting_[VideoStream];
    const auto& audio = waiting_[AudioStream];
    if (video.empty() || audio.empty()) {
      if (!ended_) return -1;
      return video.empty() ? (audio.empty() ? -1 : AudioStream) : VideoStream;
    }
    const AVRational videoBase = output_->streams[VideoStream]->time_base;
    const AVRational audioBase = output_->streams[AudioStream]->time_base;
    return av_compare_ts(audio.front()->dts, audioBase, video.front()->dts, videoBase) < 0
               ? AudioStream
               : VideoStream;
  }

  Status Drain() {
    for (int stream = Next(); stream >= 0; stream = Next()) {
      Packet packet = std::move(waiting_[stream].front());
      waiting_[stream].pop_front();
      const int result = av_interleaved_write_frame(output_, packet.get());
      if (result < 0) return Failure("cannot write the video", result);
    }
    return Ok();
  }

  AVFormatContext* output_;
  std::mutex mutex_;
  std::deque<Packet> waiting_[StreamCount];
  bool ended_ = false;
};

}  // namespace

struct VideoEncoder::State {
  OutputFormat output;
  CodecContext video, audio;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  std::unique_ptr<PacketMerger> merger;
  // Per picture: the converted frame, its own conversion context (so that
  // pictures convert in parallel) and the time its conversions took.
  std::vector<Frame> pictures;
  std::vector<FrameConverter> converters;
  std::vector<double> conversionSeconds;
  Frame sound{av_frame_alloc()};
  // The sound on its way to the encoder: resampled to a rate and sample
  // layout that it takes, then cut into its blocks.
  Resampler resampler;
  std::unique_ptr<AVAudioFifo, AudioFifoFreer> fifo;
  std::vector<float> converted[2];
  // Or the input's own sound, copied up to the samples seen so far.
  std::optional<AudioCopy> copy;
  uint64_t samplesSeen = 0;
  int inputRate = 44100;
  Status CopySound(double untilSeconds);
  Packet videoPacket{av_packet_alloc()}, audioPacket{av_packet_alloc()};
  int width = 0, height = 0;
  int64_t videoPts = 0, audioPts = 0;
  double videoSeconds = 0.0, audioSeconds = 0.0;

  // Sends one frame (or nullptr to drain) and passes on what comes out.
  Status Encode(AVCodecContext* codec, AVStream* stream, AVPacket* packet, const AVFrame* frame);
  // Resamples samples (count of them, both sides; nullptr to drain) into
  // the queue and encodes every whole block.
  Status QueueSound(const float* left, const float* right, int count);
  // Takes count samples from the queue into one block, padded with
  // silence to the encoder's block size unless it takes a short last one.
  Status EncodeBlock(int count);
  // Encodes what is left in the queue as a last, shorter or padded, block.
  Status FlushSound();
};

Status VideoEncoder::State::Encode(AVCodecContext* codec, AVStream* stream, AVPacket* packet,
                                   const AVFrame* frame) {
  int result = avcodec_send_frame(codec, frame);
  if (result < 0) return Failure("cannot encode", result);
  for (;;) {
    result = avcodec_receive_packet(codec, packet);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return Ok();
    if (result < 0) return Failure("cannot encode", result);
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    if (auto status = merger->Add(stream->index, packet); !status) return status;
  }
}

Status VideoEncoder::State::QueueSound(const float* left, const float* right, int count) {
  const int room = swr_get_out_samples(resampler.get(), count);
  if (room < 0) return Failure("cannot resample the sound", room);
  int result = 0;
  if (room > 0) {
    // Planar float out of the resampler; the encoder's own layout comes
    // from the frame's conversion below when it differs.
    for (auto& side : converted) side.resize(static_cast<size_t>(room));
    uint8_t* out[] = {reinterpret_cast<uint8_t*>(converted[0].data()),
                      reinterpret_cast<uint8_t*>(converted[1].data())};
    const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(left),
                           reinterpret_cast<const uint8_t*>(right)};
    result = swr_convert(resampler.get(), out, room, left ? in : nullptr, count);
    if (result < 0) return Failure("cannot resample the sound", result);
    void* planes[] = {converted[0].data(), converted[1].data()};
    if (result > 0 && av_audio_fifo_write(fifo.get(), planes, result) < result) {
      return Error{"out of memory"};
    }
  }
  while (av_audio_fifo_size(fifo.get()) >= audio->frame_size) {
    if (auto status = EncodeBlock(audio->frame_size); !status) return status;
  }
  return Ok();
}

Status VideoEncoder::State::EncodeBlock(int count) {
  int result = av_frame_make_writable(sound.get());
  if (result < 0) return Failure("cannot encode", result);
  const bool smallLast = audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
  const int length = count < audio->frame_size && smallLast ? count : audio->frame_size;
  // The queue holds planar float; the frame is in the encoder's layout.
  for (auto& side : converted) side.assign(static_cast<size_t>(length), 0.0f);
  void* planes[] = {converted[0].data(), converted[1].data()};
  if (av_audio_fifo_read(fifo.get(), planes, count) < count) return Error{"out of memory"};
  if (sound->format == AV_SAMPLE_FMT_FLTP) {
    for (int channel = 0; channel < 2; ++channel) {
      std::memcpy(sound->data[channel], converted[channel].data(), length * sizeof(float));
    }
  } else {
    auto* interleaved = reinterpret_cast<float*>(sound->data[0]);
    for (int i = 0; i < length; ++i) {
      interleaved[2 * i] = converted[0][i];
      interleaved[2 * i + 1] = converted[1][i];
    }
  }
  sound->nb_samples = length;
  sound->pts = audioPts;
  audioPts += count;
  return Encode(audio.get(), audioStream, audioPacket.get(), sound.get());
}

Status VideoEncoder::State::CopySound(double untilSeconds) {
  const AVRational from = copy->time_base();
  return copy->CopyUntil(untilSeconds, [&](AVPacket* packet) {
    av_packet_rescale_ts(packet, from, audioStream->time_base);
    packet->stream_index = audioStream->index;
    return merger->Add(audioStream->index, packet);
  });
}

Status VideoEncoder::State::FlushSound() {
  if (auto status = QueueSound(nullptr, nullptr, 0); !status) return status;
  const int left = av_audio_fifo_size(fifo.get());
  if (left == 0) return Ok();
  return EncodeBlock(left);
}

VideoEncoder::VideoEncoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
VideoEncoder::VideoEncoder(VideoEncoder&&) noexcept = default;
VideoEncoder& VideoEncoder::operator=(VideoEncoder&&) noexcept = default;
VideoEncoder::~VideoEncoder() = default;

Result<VideoEncoder> VideoEncoder::Open(const std::string& path, const VideoFormat& format,
                                        const EncodingChoice& choice, const MediaFormat& media,
                                        int pictures, std::string& notice,
                                        std::optional<AudioCopy> copy) {
  auto state = std::make_unique<State>();
  if (!state->sound || !state->videoPacket || !state->audioPacket) return Error{"out of memory"};
  state->width = format.width;
  state->height = format.height;
  state->inputRate = format.sampleRate;

  // "file:" keeps the name from being read as a URL or protocol.
  const std::string url = "file:" + path;
  AVFormatContext* context = nullptr;
  const std::string writer = std::string("the ") + media.container + " writer";
  int result = avformat_alloc_output_context2(&context, nullptr, media.muxer, url.c_str());
  if (result < 0) return Failure("cannot set up " + writer, result);
  state->output.reset(context);
  const bool globalHeader = context->oformat->flags & AVFMT_GLOBALHEADER;

  auto video = OpenVideoCodec(format, choice, media, globalHeader, notice);
  if (!video) return video.error();
  state->video = std::move(video).value();

  AVStream* stream = avformat_new_stream(context, nullptr);
  if (!stream) return Error{"out of memory"};
  result = avcodec_parameters_from_context(stream->codecpar, state->video.get());
  if (result < 0) return Failure("cannot set up " + writer, result);
  stream->time_base = state->video->time_base;
  state->videoStream = stream;

  if (copy) {
    // The input's packets as they are, where the container holds them.
    const AVCodecParameters* input = copy->parameters();
    if (avformat_query_codec(context->oformat, input->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
      return Error{std::string(media.container) + " files cannot hold the input's " +
                       avcodec_get_name(input->codec_id) +
                       " sound; choose --audio-codec aac or opus, or another container",
                   2};
    }
    state->audioStream = avformat_new_stream(context, nullptr);
    if (!state->audioStream) return Error{"out of memory"};
    result = avcodec_parameters_copy(state->audioStream->codecpar, input);
    if (result < 0) return Failure("cannot set up " + writer, result);
    state->audioStream->codecpar->codec_tag = 0;
    state->audioStream->time_base = copy->time_base();
    state->copy = std::move(copy);
  } else {
    const AVCodec* sound = media.audio;
    state->audio.reset(avcodec_alloc_context3(sound));
    if (!state->audio) return Error{"out of memory"};
    AVCodecContext* audio = state->audio.get();
    audio->sample_fmt = SampleFormatFor(sound);
    audio->sample_rate = SampleRateFor(sound, format.sampleRate);
    audio->time_base = AVRational{1, audio->sample_rate};
    audio->bit_rate = sound->id == AV_CODEC_ID_OPUS ? 160000 : 192000;
    av_channel_layout_default(&audio->ch_layout, 2);
    if (globalHeader) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    result = avcodec_open2(audio, sound, nullptr);
    if (result < 0)
      return Failure(std::string("cannot open the ") + sound->name + " encoder", result);
    if (audio->frame_size <= 0) audio->frame_size = 1024;

    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* resampler = nullptr;
    result = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLTP, audio->sample_rate,
                                 &stereo, AV_SAMPLE_FMT_FLTP, format.sampleRate, 0, nullptr);
    state->resampler.reset(resampler);
    if (result >= 0) result = swr_init(resampler);
    if (result < 0) return Failure("cannot set up the sound's resampling", result);
    state->fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, 4 * audio->frame_size));
    if (!state->fifo) return Error{"out of memory"};

    state->audioStream = avformat_new_stream(context, nullptr);
    if (!state->audioStream) return Error{"out of memory"};
    result = avcodec_parameters_from_context(state->audioStream->codecpar, audio);
    if (result < 0) return Failure("cannot set up " + writer, result);
    state->audioStream->time_base = audio->time_base;
  }
  state->videoStream->avg_frame_rate =
      AVRational{static_cast<int>(format.fps.num), static_cast<int>(format.fps.den)};
  const bool quickTime =
      std::strcmp(media.muxer, "mp4") == 0 || std::strcmp(media.muxer, "mov") == 0;
  if (quickTime && state->video->codec_id == AV_CODEC_ID_HEVC) {
    // The tag Apple's players need to play H.265.
    state->videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
  }
  state->merger = std::make_unique<PacketMerger>(context);

  for (int i = 0; i < pictures; ++i) {
    Frame picture(av_frame_alloc());
    if (!picture) return Error{"out of memory"};
    picture->format = media.pixels;
    picture->width = format.width;
    picture->height = format.height;
    result = av_frame_get_buffer(picture.get(), 0);
    if (result < 0) return Failure("cannot set up the video frame", result);
    state->pictures.push_back(std::move(picture));
    auto converter = FrameConverter::Open(format.width, format.height, media.pixels);
    if (!converter) return converter.error();
    state->converters.push_back(std::move(converter).value());
  }
  state->conversionSeconds.assign(pictures, 0.0);
  if (AVCodecContext* audio = state->audio.get()) {
    state->sound->format = audio->sample_fmt;
    state->sound->nb_samples = audio->frame_size;
    state->sound->sample_rate = audio->sample_rate;
    result = av_channel_layout_copy(&state->sound->ch_layout, &audio->ch_layout);
    if (result >= 0) result = av_frame_get_buffer(state->sound.get(), 0);
    if (result < 0) return Failure("cannot set up the audio frame", result);
  }

  AVDictionary* ioOptions = nullptr;
  av_dict_set(&ioOptions, "protocol_whitelist", "file", 0);
  result = avio_open2(&context->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &ioOptions);
  av_dict_free(&ioOptions);
  if (result < 0) return Failure("cannot write '" + path + "'", result);

  // The index at the front lets players start before the whole file is read;
  // fragments, each led by its own index, do the same.
  AVDictionary* muxOptions = nullptr;
  if (quickTime) {
    av_dict_set(&muxOptions, "movflags",
                format.fragmented ? "+frag_keyframe+empty_moov+default_base_moof" : "+faststart",
                0);
  }
  result = avformat_write_header(context, &muxOptions);
  av_dict_free(&muxOptions);
  if (result < 0) return Failure("cannot write '" + path + "'", result);
  return VideoEncoder(std::move(state));
}

Status VideoEncoder::ConvertFrame(int picture, std::span<const uint32_t> pixels) {
  State& s = *state_;
  const auto start = Clock::now();
  AVFrame* target = s.pictures[picture].get();
  // The encoder copies what it is given, so this is a no-op unless some
  // encoder still holds the picture.
  int result = av_frame_make_writable(target);
  if (result < 0) return Failure("cannot encode", result);
  if (auto status = s.converters[picture].Convert(pixels, target); !status) return status;
  s.conversionSeconds[picture] += SecondsSince(start);
  return Ok();
}

Status VideoEncoder::WriteVideo(int picture) {
  State& s = *state_;
  const auto start = Clock::now();
  AVFrame* frame = s.pictures[picture].get();
  frame->pts = s.videoPts++;
  Status status = s.Encode(s.video.get(), s.videoStream, s.videoPacket.get(), frame);
  s.videoSeconds += SecondsSince(start);
  return status;
}

Status VideoEncoder::WriteAudio(std::span<const float> left, std::span<const float> right) {
  State& s = *state_;
  const auto start = Clock::now();
  if (s.copy) {
    s.samplesSeen += left.size();
    if (auto status = s.CopySound(static_cast<double>(s.samplesSeen) / s.inputRate); !status) {
      return status;
    }
  } else if (auto status = s.QueueSound(left.data(), right.data(), static_cast<int>(left.size()));
             !status) {
    return status;
  }
  s.audioSeconds += SecondsSince(start);
  return Ok();
}

Status VideoEncoder::Finish() {
  State& s = *state_;
  if (s.copy) {
    if (auto status = s.CopySound(static_cast<double>(s.samplesSeen) / s.inputRate); !status) {
      return status;
    }
  } else if (auto status = s.FlushSound(); !status) {
    return status;
  }
  if (auto status = s.Encode(s.video.get(), s.videoStream, s.videoPacket.get(), nullptr); !status) {
    return status;
  }
  if (!s.copy) {
    if (auto status = s.Encode(s.audio.get(), s.audioStream, s.audioPacket.get(), nullptr);
        !status) {
      return status;
    }
  }
  if (auto status = s.merger->End(); !status) return status;
  const int result = av_write_trailer(s.output.get());
  if (result < 0) return Failure("cannot complete the video", result);
  const int closed = avio_closep(&s.output->pb);
  if (closed < 0) return Failure("cannot complete the video", closed);
  return Ok();
}

double VideoEncoder::conversion_seconds() const {
  double total = 0.0;
  for (double seconds : state_->conversionSeconds) total += seconds;
  return total;
}
double VideoEncoder::video_seconds() const { return state_->videoSeconds; }
double VideoEncoder::audio_seconds() const { return state_->audioSeconds; }
std::string VideoEncoder::video_codec() const { return state_->video->codec->name; }

}  // namespace orvalune::player
