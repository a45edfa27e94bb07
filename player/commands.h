// The player's commands.  Each returns when it is done or has failed; a
// failure leaves no file under the output's name.
#pragma once

#include "command_line/command_line.h"
#include "common/result.h"

namespace orvalune::player {

Status RunRender(const RenderOptions& options);
Status RunSnapshot(const SnapshotOptions& options);
Status RunPlay(const PlayOptions& options);
Status RunLive(const LiveOptions& options);

}  // namespace orvalune::player
