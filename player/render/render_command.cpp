// orvalune render: every frame of the audio through the plug-in, into an
// H.264 + AAC MP4.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "commands.h"
#include "common/interruption.h"
#include "common/output_file.h"
#include "common/progress.h"
#include "media/encoding/encoding_pipeline.h"
#include "media/encoding/media_format.h"
#include "media/encoding/video_encoder.h"
#include "media/input/audio_decoder.h"
#include "media/input/read_ahead_source.h"
#include "plugin/visualiser_session.h"
#include "render/disk_needs.h"

namespace orvalune::player {

namespace {

using Clock = std::chrono::steady_clock;

Error Interrupted() { return InterruptedError("no video was written"); }

// The samples start..end of the window, both sides.
void CopyAudio(const SampleWindow& audio, uint64_t start, uint64_t end, std::vector<float>& left,
               std::vector<float>& right) {
  const auto count = static_cast<size_t>(end > start ? end - start : 0);
  left.resize(count);
  right.resize(count);
  audio.Copy(0, static_cast<int64_t>(start), left.data(), count);
  audio.Copy(1, static_cast<int64_t>(start), right.data(), count);
}

// The frame loop's stages as shares of the wall time.  The encoding stages
// run on their own threads alongside, so their shares overlap the others';
// the conversion's is that of its threads together.
void ReportTimings(const SessionTimings& session, const EncodingPipeline* encoder, double total,
                   uint64_t frames) {
  auto share = [total](double part) { return total > 0.0 ? 100.0 * part / total : 0.0; };
  std::fprintf(
      stderr,
      "orvalune: timings: %llu frames in %.2f s (%.1f fps): library %.1f%%, spectrum "
      "%.1f%%, audio input %.1f%%; alongside them video conversion %.1f%% of %d "
      "threads, video encoding %.1f%%, audio encoding %.1f%%\n",
      static_cast<unsigned long long>(frames), total, total > 0.0 ? frames / total : 0.0,
      share(session.library), share(session.spectrum), share(session.audio),
      share(encoder ? encoder->conversion_seconds() : 0.0) / EncodingPipeline::ConverterCount,
      EncodingPipeline::ConverterCount, share(encoder ? encoder->video_seconds() : 0.0),
      share(encoder ? encoder->audio_seconds() : 0.0));
}

// For the tests: with ORVALUNE_FRAME_DUMP naming a file, every frame of the
// video is also appended to it as raw RGB bytes, the form ffmpeg decodes a
// PNG to with -pix_fmt rgb24, so that frames can be compared exactly where
// the video's compression would blur them.
class FrameDump {
 public:
  static Result<FrameDump> FromEnvironment() {
    const char* path = std::getenv("ORVALUNE_FRAME_DUMP");
    FrameDump dump;
    if (path == nullptr || *path == '\0') return dump;
    dump.file_.reset(std::fopen(path, "wb"));
    if (!dump.file_) return Error{std::string("cannot write the frame dump ") + path};
    return dump;
  }

  Status Write(std::span<const uint32_t> pixels) {
    if (!file_) return Ok();
    bytes_.resize(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
      bytes_[3 * i] = static_cast<unsigned char>(pixels[i] >> 16);
      bytes_[3 * i + 1] = static_cast<unsigned char>(pixels[i] >> 8);
      bytes_[3 * i + 2] = static_cast<unsigned char>(pixels[i]);
    }
    if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_.get()) != bytes_.size()) {
      return Error{"cannot write the frame dump"};
    }
    return Ok();
  }

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::vector<unsigned char> bytes_;
};

}  // namespace

Status RunRender(const RenderOptions& options) {
  const auto began = Clock::now();
  // Refuse a bad output before any work is done.
  std::optional<TemporaryOutput> output;
  MediaFormat media;
  if (!options.noEncode) {
    auto created = TemporaryOutput::Create(
        {options.output, options.demo ? "" : options.input, options.force, OutputKind::Video});
    if (!created) return created.error();
    output.emplace(std::move(created).value());
    // The container and codecs, once the name is known to be safe to write.
    auto chosen = ChooseMediaFormat(options.output, options.encoding);
    if (!chosen) return chosen.error();
    media = *chosen;
  }

  auto input = OpenAudioInput(options.input, options.demo);
  if (!input) return input.error();
  // The audio is decoded ahead on its own thread: the frame loop's thread,
  // which draws every frame in turn, is the one stage that cannot be
  // shared out.
  input->source = std::make_unique<ReadAheadSource>(std::move(input->source));
  auto started = VisualiserSession::Start(std::move(input).value(), options.fps);
  if (!started) return started.error();
  VisualiserSession& session = started.value();
  const FrameTimeline& timeline = session.timeline();

  // A clip is that stretch of the whole video, frame for frame: it starts
  // with the frame on screen at --start, its sound at that frame's time,
  // and the frames before it run first at 1x1.
  const uint64_t first = timeline.FrameAt(options.startSeconds);
  const uint64_t start = timeline.Position(first);
  session.KeepAudioFrom(start);
  const auto pastTheEnd = [&] { return PastTheEnd(session, "--start", options.startSeconds); };
  auto ranUp = RunUp(session, first, options.startSeconds, "running up to --start", options.quiet);
  if (!ranUp) return ranUp.error();
  if (*ranUp == RunUpEnd::Interrupted) return Interrupted();
  if (*ranUp == RunUpEnd::PastTheEnd) return pastTheEnd();
  // The last sample position that goes into the video, as far as known.
  uint64_t limit = UINT64_MAX;
  if (options.durationSeconds) {
    limit = start + std::min(SecondsToSamples(*options.durationSeconds), UINT64_MAX - start);
  }
  if (auto present = session.HasFrame(first, limit); !present || !*present) {
    if (!present) return present.error();
    return pastTheEnd();
  }

  uint64_t expectedFrames = 0;
  if (limit != UINT64_MAX) expectedFrames = timeline.FramesUntil(limit) - first;
  const uint64_t limitFrames = expectedFrames;
  if (const auto duration = session.duration_seconds()) {
    const uint64_t end = std::min(SecondsToSamples(*duration), limit);
    const uint64_t total = std::max(timeline.FramesUntil(end), first + 1) - first;
    expectedFrames = expectedFrames ? std::min(expectedFrames, total) : total;
  }
  // Whether the total rests on the file's own length, which it drops once
  // reading shows it false (a lying header).
  bool totalFromFile = expectedFrames != limitFrames;

  const int width = options.size.width, height = options.size.height;
  const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::unique_ptr<EncodingPipeline> encoder;
  if (output) {
    // A long render is told what it will need before the hours it takes.
    std::optional<double> seconds;
    if (expectedFrames > 0) seconds = static_cast<double>(expectedFrames) / options.fps.value();
    if (const auto free = FreeBytes(output->path()); seconds && free) {
      std::error_code error;
      // Where the file is written: beside the file a symlink leads to.
      const auto folder = std::filesystem::absolute(output->path(), error).parent_path();
      for (const std::string& line : DiskNeeds(width, height, options.fps.value(), *seconds, *free,
                                               folder.string(), options.quiet)) {
        std::fprintf(stderr, "orvalune: %s\n", line.c_str());
      }
    }
    // The input's own sound, from the first frame's time, when it is copied.
    std::optional<AudioCopy> copy;
    if (media.copyAudio) {
      std::optional<double> copySeconds;
      if (limit != UINT64_MAX) copySeconds = static_cast<double>(limit - start) / SampleRate;
      auto opened =
          AudioCopy::Open(options.input, static_cast<double>(start) / SampleRate, copySeconds);
      if (!opened) return opened.error();
      copy.emplace(std::move(opened).value());
    }
    std::string notice;
    auto opened = VideoEncoder::Open(
        output->path(),
        VideoFormat{width, height, options.fps, SampleRate, WriteInFragments(seconds)},
        options.encoding, media, EncodingPipeline::SlotCount, notice, std::move(copy));
    if (!opened) return opened.error();
    if (!notice.empty() && !options.quiet) std::fprintf(stderr, "orvalune: %s\n", notice.c_str());
    encoder = std::make_unique<EncodingPipeline>(std::move(opened).value(), pixelCount);
  }
  auto dump = FrameDump::FromEnvironment();
  if (!dump) return dump.error();

  std::vector<uint32_t> ownPixels(encoder ? 0 : pixelCount);
  std::vector<float> left, right;
  Progress progress(ChooseProgressStyle(options.quiet), "rendering", expectedFrames);
  uint64_t frame = first;
  uint64_t audioWritten = start;  // the next sample position for the encoder
  for (;; ++frame) {
    if (InterruptionRequested()) {
      progress.Abandon();
      return Interrupted();
    }
    auto present = session.HasFrame(frame, limit);
    if (!present) {
      progress.Abandon();
      return present.error();
    }
    if (!*present) break;
    const std::span<uint32_t> pixels = encoder ? encoder->NextFrame() : std::span(ownPixels);
    session.RenderFrame(frame, pixels, width, height);
    if (auto status = dump->Write(pixels); !status) {
      progress.Abandon();
      return status;
    }
    if (encoder) {
      // The frame, and the audio up to the next frame's time as far as it
      // is decoded.
      SampleWindow& audio = session.audio();
      const uint64_t until =
          std::max(audioWritten, std::min({timeline.Position(frame + 1), limit, audio.held_end()}));
      CopyAudio(audio, audioWritten, until, left, right);
      if (auto status = encoder->Submit(left, right); !status) {
        progress.Abandon();
        return status;
      }
      audioWritten = until;
      session.KeepAudioFrom(audioWritten);
    } else {
      session.KeepAudioFrom(UINT64_MAX);
    }
    if (totalFromFile && !session.duration_seconds()) {
      totalFromFile = false;
      progress.SetTotal(limitFrames);
    }
    progress.Update(frame - first + 1);
  }

  const uint64_t frames = frame - first;
  if (encoder) {
    // Whatever audio lies after the last frame's time.
    SampleWindow& audio = session.audio();
    if (limit != UINT64_MAX) {
      if (auto filled = audio.FillTo(limit); !filled) return filled.error();
    }
    const uint64_t end = std::max(audioWritten, std::min(limit, audio.held_end()));
    CopyAudio(audio, audioWritten, end, left, right);
    if (auto status = encoder->SubmitAudio(left, right); !status) return status;
    if (auto status = encoder->Finish(); !status) return status;
    if (InterruptionRequested()) return Interrupted();
    if (auto status = output->Commit(); !status) return status;
  }
  progress.Finish(frames);
  if (auto damage = session.audio_damage()) {
    std::fprintf(stderr, "orvalune: warning: %s\n",
                 DescribeDamage(session.input_name(), *damage).c_str());
  }
  if (options.timings) {
    ReportTimings(session.timings(), encoder.get(),
                  std::chrono::duration<double>(Clock::now() - began).count(), frames);
  }
  return Ok();
}

}  // namespace orvalune::player
