// orvalune: renders music to video through the visualiser plug-in, or plays
// it live in a window.
#include <cstdio>
#include <string_view>
#include <variant>
#include <vector>

#include "command_line/command_line.h"
#include "command_line/version_text.h"
#include "commands.h"
#include "common/interruption.h"
#include "render/batch_render.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// One call for each kind of options.
template <typename... Calls>
struct Overloaded : Calls... {
  using Calls::operator()...;
};
template <typename... Calls>
Overloaded(Calls...) -> Overloaded<Calls...>;

}  // namespace

int main(int argc, char** argv) {
  using namespace orvalune::player;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  auto command = ParseCommandLine(args);
  if (!command) {
    std::fprintf(stderr, "orvalune: %s\n", command.error().message.c_str());
    return command.error().exitStatus;
  }
  if (const auto* help = std::get_if<HelpRequest>(&command->options)) {
    std::fputs(help->text.c_str(), stdout);
    return 0;
  }
  if (std::holds_alternative<VersionRequest>(command->options)) {
    std::fputs(VersionText().c_str(), stdout);
    return 0;
  }
  if (!command->notice.empty()) std::fprintf(stderr, "orvalune: %s\n", command->notice.c_str());

  // FFmpeg's own messages would repeat, in its words, what the one line
  // below says; only its worst are let through.
  av_log_set_level(AV_LOG_FATAL);
  WatchForInterruption();
  const Status status =
      std::visit(Overloaded{[](const RenderOptions& options) { return RunRenderCommand(options); },
                            [](const SnapshotOptions& options) { return RunSnapshot(options); },
                            [](const PlayOptions& options) { return RunPlay(options); },
                            [](const LiveOptions& options) { return RunLive(options); },
                            // Answered above.
                            [](const HelpRequest&) { return Ok(); },
                            [](const VersionRequest&) { return Ok(); }},
                 command->options);
  if (!status) {
    Error error = status.error();
    // Whatever failed once a stop was asked (a read given up, say) failed
    // because of it.
    if (InterruptionRequested() && error.exitStatus != InterruptionExitStatus()) {
      error = Error{"interrupted", InterruptionExitStatus()};
    }
    std::fprintf(stderr, "orvalune: %s\n", error.message.c_str());
    return error.exitStatus;
  }
  return 0;
}
