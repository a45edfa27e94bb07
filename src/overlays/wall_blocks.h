// Wire-frame boxes rising from the tunnel wall with the music.
#pragma once

#include "overlays/overlay_context.h"
#include "overlays/overlay_machine.h"

namespace orvalune {

struct WallBlocks {
  OneWayFade machine;

  // Updates the machine from the trigger (1.0 or 0.0), then draws if it says so.
  void Draw(float trigger, const OverlayContext& context);
};

}  // namespace orvalune
