// orvalune snapshot: the frame that render shows at a given time, as a PNG.
// The frames before it are run at 1x1: the animation depends only on the
// audio and the clock, not on the frame size, and a tiny frame costs almost
// nothing to draw.
#include <cmath>
#include <cstdio>
#include <vector>

#include "audio_decoder.h"
#include "commands.h"
#include "interruption.h"
#include "output_file.h"
#include "png_file.h"
#include "progress.h"
#include "visualiser_session.h"

namespace orvalune::player {

Status RunSnapshot(const SnapshotOptions& options) {
  auto output = TemporaryOutput::Create(options.output, options.force);
  if (!output) return output.error();
  auto input = OpenAudioInput(options.input, options.demo);
  if (!input) return input.error();
  auto started = VisualiserSession::Start(std::move(input).value(), 0, options.fps);
  if (!started) return started.error();
  VisualiserSession& session = started.value();

  // The frame on screen at the given time; the small allowance keeps a time
  // typed as exactly a frame's time (0.1 at 60 fps) on that frame despite
  // binary rounding.
  const auto target = static_cast<uint64_t>(std::floor(options.atSeconds * options.fps + 1e-6));
  auto present = session.HasFrame(target, UINT64_MAX);
  if (!present) return present.error();
  if (!*present) {
    char text[160];
    std::snprintf(text, sizeof text, "--at %.3f s is past the end of the audio (%.2f s)",
                  options.atSeconds, static_cast<double>(session.audio().held_end()) / SampleRate);
    return Error{text};
  }

  Progress progress(ChooseProgressStyle(options.quiet), "running up to the frame", target + 1);
  std::vector<uint32_t> dot(1);
  for (uint64_t frame = 0; frame < target; ++frame) {
    if (InterruptionRequested()) {
      progress.Abandon();
      return Error{"interrupted; no image was written", 130};
    }
    if (auto more = session.HasFrame(frame, UINT64_MAX); !more) {
      progress.Abandon();
      return more.error();
    }
    session.RenderFrame(frame, dot, 1, 1);
    const uint64_t next = session.timeline().Position(frame + 1);
    session.audio().DropBefore(next > SpectrumWindowSize ? next - SpectrumWindowSize : 0);
    progress.Update(frame + 1);
  }

  const int width = options.size.width, height = options.size.height;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  if (auto more = session.HasFrame(target, UINT64_MAX); !more) return more.error();
  session.RenderFrame(target, pixels, width, height);
  progress.Finish(target + 1);

  const std::string error = tools::WritePng(output->path(), pixels, width, height, width);
  if (!error.empty()) return Error{error};
  if (auto committed = output->Commit(); !committed) return committed;
  if (auto damage = session.audio_damage()) {
    std::fprintf(stderr, "orvalune: warning: %s\n",
                 DescribeDamage(session.input_name(), *damage).c_str());
  }
  return Ok();
}

}  // namespace orvalune::player
