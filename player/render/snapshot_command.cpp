// orvalune snapshot: the frame that render shows at a given time, as a PNG,
// JPEG or WebP image.
// The frames before it are run at 1x1: the animation depends only on the
// audio and the clock, not on the frame size, and a tiny frame costs almost
// nothing to draw.
#include <cstdio>
#include <vector>

#include "commands.h"
#include "common/interruption.h"
#include "common/output_file.h"
#include "media/encoding/image_writer.h"
#include "media/encoding/media_format.h"
#include "media/input/audio_decoder.h"
#include "plugin/visualiser_session.h"

namespace orvalune::player {

Status RunSnapshot(const SnapshotOptions& options) {
  auto output = TemporaryOutput::Create(
      {options.output, options.demo ? "" : options.input, options.force, OutputKind::Image});
  if (!output) return output.error();
  auto format = ChooseImageFormat(options.output);
  if (!format) return format.error();
  auto input = OpenAudioInput(options.input, options.demo);
  if (!input) return input.error();
  auto started = VisualiserSession::Start(std::move(input).value(), options.fps);
  if (!started) return started.error();
  VisualiserSession& session = started.value();

  const uint64_t target = session.timeline().FrameAt(options.atSeconds);
  const auto pastTheEnd = [&] { return PastTheEnd(session, "--at", options.atSeconds); };
  auto ranUp = RunUp(session, target, options.atSeconds, "running up to the frame", options.quiet);
  if (!ranUp) return ranUp.error();
  if (*ranUp == RunUpEnd::Interrupted) return InterruptedError("no image was written");
  if (*ranUp == RunUpEnd::PastTheEnd) return pastTheEnd();
  auto present = session.HasFrame(target, UINT64_MAX);
  if (!present) return present.error();
  if (!*present) return pastTheEnd();

  const int width = options.size.width, height = options.size.height;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  session.RenderFrame(target, pixels, width, height);

  if (auto written =
          WriteImage(output->path(), *format, pixels, width, height, output->shown_name());
      !written) {
    return written;
  }
  if (auto committed = output->Commit(); !committed) return committed;
  if (auto damage = session.audio_damage()) {
    std::fprintf(stderr, "orvalune: warning: %s\n",
                 DescribeDamage(session.input_name(), *damage).c_str());
  }
  return Ok();
}

}  // namespace orvalune::player
