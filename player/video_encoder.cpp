#include "video_encoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "ffmpeg_error.h"
#include "ffmpeg_handles.h"
#include "frame_converter.h"

extern "C" {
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

// Settings that keep thin additive lines and faint glows on black intact at
// several times real time.  x264's fast presets spend most of their time on
// motion and mode searches that these pictures (black, with a few thin
// moving lines) gain little from, so the cheapest search is used and the
// tools that pay off at these rates are put back: CABAC (about 15 % smaller
// than CAVLC for the same picture), the 8x8 transform and the loop filter
// (sharper lines and smoother glows for the bits), and two B-frames in a
// fixed pattern (smaller files, no look-ahead to wait for).  CRF 21 with
// these gives a picture at least as close to the frame as the veryfast
// preset at CRF 18 did, in about a third of the processor time, for files
// about half as large again.
struct X264Level {
  const char* preset;
  const char* params;
  int crf;
};
constexpr X264Level X264Levels[] = {
    {"ultrafast", "cabac=1:8x8dct=1:deblock=1:bframes=2", 24},  // draft
    {"ultrafast", "cabac=1:8x8dct=1:deblock=1:bframes=2", 21},  // good
    {"ultrafast", "cabac=1:8x8dct=1:deblock=1:bframes=2", 18},  // best
};

void TuneEncoder(AVCodecContext* context, const AVCodec* codec, const EncodingChoice& choice) {
  if (std::strcmp(codec->name, "libx264") == 0) {
    const X264Level& level = X264Levels[static_cast<int>(choice.quality)];
    av_opt_set(context->priv_data, "preset", level.preset, 0);
    av_opt_set(context->priv_data, "x264-params", level.params, 0);
    if (choice.bitrate) {
      // The average over the video, with peaks of at most half as much again
      // over any second, so that a stream of it plays at that rate.
      context->bit_rate = *choice.bitrate;
      context->rc_max_rate = *choice.bitrate * 3 / 2;
      context->rc_buffer_size = static_cast<int>(std::min<int64_t>(INT32_MAX, *choice.bitrate));
    } else {
      av_opt_set_int(context->priv_data, "crf", choice.crf.value_or(level.crf), 0);
    }
    // x264 would run one and a half frame threads per core.  A frame costs
    // it little at these settings, so beyond a dozen the extra frames in
    // flight (each holding several pictures) add memory and no speed.
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores > 0) context->thread_count = static_cast<int>(std::min(12u, cores * 3 / 2));
  } else if (choice.bitrate) {
    context->bit_rate = *choice.bitrate;
  } else if (codec->id == AV_CODEC_ID_MPEG4) {
    context->flags |= AV_CODEC_FLAG_QSCALE;
    context->global_quality = FF_QP2LAMBDA * 3;
  } else {
    context->bit_rate = static_cast<int64_t>(context->width) * context->height * 8;
  }
}

// Opens the first encoder that works, in order of preference: libx264,
// any other H.264 encoder (hardware ones usually fail to open without a
// device, and are skipped), then MPEG-4 Part 2 as a last resort.
CodecContext OpenVideoCodec(const VideoFormat& format, const EncodingChoice& choice,
                            bool globalHeader, std::string& notice) {
  std::vector<const AVCodec*> candidates;
  if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264")) candidates.push_back(x264);
  void* iterator = nullptr;
  while (const AVCodec* codec = av_codec_iterate(&iterator)) {
    if (av_codec_is_encoder(codec) && codec->id == AV_CODEC_ID_H264 &&
        std::strcmp(codec->name, "libx264") != 0) {
      candidates.push_back(codec);
    }
  }
  const size_t h264Count = candidates.size();
  if (const AVCodec* mpeg4 = avcodec_find_encoder(AV_CODEC_ID_MPEG4)) candidates.push_back(mpeg4);

  // Hardware encoders log their failures to open; that is expected here.
  const int logLevel = av_log_get_level();
  av_log_set_level(AV_LOG_FATAL);
  CodecContext opened;
  for (size_t i = 0; i < candidates.size() && !opened; ++i) {
    const AVCodec* codec = candidates[i];
    CodecContext context(avcodec_alloc_context3(codec));
    if (!context) break;
    context->width = format.width;
    context->height = format.height;
    const auto num = static_cast<int>(format.fps.num), den = static_cast<int>(format.fps.den);
    context->time_base = AVRational{den, num};
    context->framerate = AVRational{num, den};
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    // A key frame every two seconds, for seeking.
    context->gop_size = std::max(1, static_cast<int>(std::lround(2.0 * format.fps.value())));
    context->color_range = AVCOL_RANGE_MPEG;
    context->colorspace = AVCOL_SPC_BT709;
    context->color_primaries = AVCOL_PRI_BT709;
    context->color_trc = AVCOL_TRC_BT709;
    if (globalHeader) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    TuneEncoder(context.get(), codec, choice);
    if (avcodec_open2(context.get(), codec, nullptr) >= 0) {
      if (i >= h264Count) {
        notice = "no H.264 encoder is available; writing MPEG-4 Part 2 video instead";
      }
      opened = std::move(context);
    }
  }
  av_log_set_level(logLevel);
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
  Packet videoPacket{av_packet_alloc()}, audioPacket{av_packet_alloc()};
  int width = 0, height = 0;
  int64_t videoPts = 0, audioPts = 0;
  int soundFill = 0;  // samples in sound so far
  double videoSeconds = 0.0, audioSeconds = 0.0;

  // Sends one frame (or nullptr to drain) and passes on what comes out.
  Status Encode(AVCodecContext* codec, AVStream* stream, AVPacket* packet, const AVFrame* frame);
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

Status VideoEncoder::State::FlushSound() {
  if (soundFill == 0) return Ok();
  const bool smallLast = audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
  if (!smallLast) {
    // Pad the last block with silence when the encoder wants whole blocks.
    for (int channel = 0; channel < 2; ++channel) {
      auto* plane = reinterpret_cast<float*>(sound->data[channel]);
      std::fill(plane + soundFill, plane + audio->frame_size, 0.0f);
    }
  }
  sound->nb_samples = smallLast ? soundFill : audio->frame_size;
  sound->pts = audioPts;
  audioPts += soundFill;
  soundFill = 0;
  Status status = Encode(audio.get(), audioStream, audioPacket.get(), sound.get());
  sound->nb_samples = audio->frame_size;
  return status;
}

VideoEncoder::VideoEncoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
VideoEncoder::VideoEncoder(VideoEncoder&&) noexcept = default;
VideoEncoder& VideoEncoder::operator=(VideoEncoder&&) noexcept = default;
VideoEncoder::~VideoEncoder() = default;

Result<VideoEncoder> VideoEncoder::Open(const std::string& path, const VideoFormat& format,
                                        const EncodingChoice& choice, int pictures,
                                        std::string& notice) {
  auto state = std::make_unique<State>();
  if (!state->sound || !state->videoPacket || !state->audioPacket) return Error{"out of memory"};
  state->width = format.width;
  state->height = format.height;

  // "file:" keeps the name from being read as a URL or protocol.
  const std::string url = "file:" + path;
  AVFormatContext* context = nullptr;
  int result = avformat_alloc_output_context2(&context, nullptr, "mp4", url.c_str());
  if (result < 0) return Failure("cannot set up the MP4 writer", result);
  state->output.reset(context);
  const bool globalHeader = context->oformat->flags & AVFMT_GLOBALHEADER;

  state->video = OpenVideoCodec(format, choice, globalHeader, notice);
  if (!state->video) return Error{"no video encoder of this FFmpeg can be opened"};

  const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!aac) return Error{"this FFmpeg has no AAC encoder"};
  state->audio.reset(avcodec_alloc_context3(aac));
  if (!state->audio) return Error{"out of memory"};
  AVCodecContext* audio = state->audio.get();
  audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
  audio->sample_rate = format.sampleRate;
  audio->time_base = AVRational{1, format.sampleRate};
  audio->bit_rate = 192000;
  av_channel_layout_default(&audio->ch_layout, 2);
  if (globalHeader) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  result = avcodec_open2(audio, aac, nullptr);
  if (result < 0) return Failure("cannot open the AAC encoder", result);

  for (AVCodecContext* codec : {state->video.get(), audio}) {
    AVStream* stream = avformat_new_stream(context, nullptr);
    if (!stream) return Error{"out of memory"};
    result = avcodec_parameters_from_context(stream->codecpar, codec);
    if (result < 0) return Failure("cannot set up the MP4 writer", result);
    stream->time_base = codec->time_base;
    (codec == audio ? state->audioStream : state->videoStream) = stream;
  }
  state->videoStream->avg_frame_rate =
      AVRational{static_cast<int>(format.fps.num), static_cast<int>(format.fps.den)};
  state->merger = std::make_unique<PacketMerger>(context);

  for (int i = 0; i < pictures; ++i) {
    Frame picture(av_frame_alloc());
    if (!picture) return Error{"out of memory"};
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = format.width;
    picture->height = format.height;
    result = av_frame_get_buffer(picture.get(), 0);
    if (result < 0) return Failure("cannot set up the video frame", result);
    state->pictures.push_back(std::move(picture));
    auto converter = FrameConverter::Open(format.width, format.height, AV_PIX_FMT_YUV420P);
    if (!converter) return converter.error();
    state->converters.push_back(std::move(converter).value());
  }
  state->conversionSeconds.assign(pictures, 0.0);
  state->sound->format = AV_SAMPLE_FMT_FLTP;
  state->sound->nb_samples = audio->frame_size > 0 ? audio->frame_size : 1024;
  state->sound->sample_rate = format.sampleRate;
  result = av_channel_layout_copy(&state->sound->ch_layout, &audio->ch_layout);
  if (result >= 0) result = av_frame_get_buffer(state->sound.get(), 0);
  if (result < 0) return Failure("cannot set up the audio frame", result);
  if (audio->frame_size <= 0) audio->frame_size = state->sound->nb_samples;

  AVDictionary* ioOptions = nullptr;
  av_dict_set(&ioOptions, "protocol_whitelist", "file", 0);
  result = avio_open2(&context->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &ioOptions);
  av_dict_free(&ioOptions);
  if (result < 0) return Failure("cannot write '" + path + "'", result);

  // The index at the front lets players start before the whole file is read;
  // fragments, each led by its own index, do the same.
  AVDictionary* muxOptions = nullptr;
  av_dict_set(&muxOptions, "movflags",
              format.fragmented ? "+frag_keyframe+empty_moov+default_base_moof" : "+faststart", 0);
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
  const int blockSize = s.audio->frame_size;
  size_t done = 0;
  while (done < left.size()) {
    if (s.soundFill == 0) {
      const int result = av_frame_make_writable(s.sound.get());
      if (result < 0) return Failure("cannot encode", result);
    }
    const size_t take = std::min(left.size() - done, static_cast<size_t>(blockSize - s.soundFill));
    std::memcpy(reinterpret_cast<float*>(s.sound->data[0]) + s.soundFill, left.data() + done,
                take * sizeof(float));
    std::memcpy(reinterpret_cast<float*>(s.sound->data[1]) + s.soundFill, right.data() + done,
                take * sizeof(float));
    s.soundFill += static_cast<int>(take);
    done += take;
    if (s.soundFill == blockSize) {
      if (auto status = s.FlushSound(); !status) return status;
    }
  }
  s.audioSeconds += SecondsSince(start);
  return Ok();
}

Status VideoEncoder::Finish() {
  State& s = *state_;
  if (auto status = s.FlushSound(); !status) return status;
  if (auto status = s.Encode(s.video.get(), s.videoStream, s.videoPacket.get(), nullptr); !status) {
    return status;
  }
  if (auto status = s.Encode(s.audio.get(), s.audioStream, s.audioPacket.get(), nullptr); !status) {
    return status;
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
