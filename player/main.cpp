// orvalune: renders music to video through the visualiser plug-in, or plays
// it live in a window.
#include <cstdio>
#include <string_view>
#include <vector>

#include "command_line/command_line.h"
#include "command_line/version_text.h"
#include "commands.h"
#include "common/interruption.h"
#include "render/batch_render.h"

extern "C" {
#include <libavutil/log.h>
}

int main(int argc, char** argv) {
  using namespace orvalune::player;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  auto command = ParseCommandLine(args);
  if (!command) {
    std::fprintf(stderr, "orvalune: %s\n", command.error().message.c_str());
    return command.error().exitStatus;
  }
  if (command->kind == CommandKind::Help) {
    std::fputs(command->help.text.c_str(), stdout);
    return 0;
  }
  if (command->kind == CommandKind::Version) {
    std::fputs(VersionText().c_str(), stdout);
    return 0;
  }
  const bool quiet =
      command->kind == CommandKind::Render ? command->render.quiet : command->snapshot.quiet;
  if (!command->notice.empty() && !quiet) {
    std::fprintf(stderr, "orvalune: %s\n", command->notice.c_str());
  }

  // FFmpeg's own messages would repeat, in its words, what the one line
  // below says; only its worst are let through.
  av_log_set_level(AV_LOG_FATAL);
  WatchForInterruption();
  Status status = Ok();
  switch (command->kind) {
    case CommandKind::Render:
      status = RunRenderCommand(command->render);
      break;
    case CommandKind::Snapshot:
      status = RunSnapshot(command->snapshot);
      break;
    case CommandKind::Play:
      status = RunPlay(command->play);
      break;
    case CommandKind::Live:
      status = RunLive(command->live);
      break;
    case CommandKind::Help:
    case CommandKind::Version:
      break;
  }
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
