// The frame driver: the state that carries time from one frame to the
// next.  Render (module_info.h), defined in frame_driver.cpp, drives one
// frame with it, step by step.
#pragma once

#include "host/camera_signals.h"
#include "host/frame_clock.h"
#include "host/frame_phases.h"

namespace orvalune {

struct FrameDriver {
  FrameClock clock;
  FramePhases phases;
  CameraSignals camera;
};

}  // namespace orvalune
