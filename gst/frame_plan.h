// Which calls of the visualiser each video frame of a stream makes: those
// of the player's DrawingPlan for the same rate, so that the element draws
// the frames that 'orvalune render' draws.  The visualiser animates well
// only at about 24 to 90 frames per second; other rates are drawn at a
// rate in that range, each drawn frame shown drawEvery times (144 fps: 48
// drawn, each shown three times), or with the drawn frames between two
// video frames run hidden at 1x1 (1 fps: 60 drawn, every 60th shown).  The
// animation depends only on the audio and the clock, not on the frame size,
// so a hidden 1x1 step costs almost nothing and changes nothing.
//
// Step s of a stream lies at s x StepSeconds and shows the audio that ends
// there (44.1 kHz positions, rounded down); frame n shows step
// StepOfFrame(n).
#pragma once

#include <cstdint>

namespace orvalune::gst {

struct FramePlan {
  int64_t rateNum = 60, rateDen = 1;  // video frames per second, as a fraction
  int drawEvery = 1;                  // frames per drawn picture
  int stepsPerFrame = 1;              // visualiser steps per frame, the last one shown

  bool Draws(uint64_t frame) const { return frame % static_cast<uint64_t>(drawEvery) == 0; }
  // The step whose picture frame shows.
  uint64_t StepOfFrame(uint64_t frame) const {
    return frame / static_cast<uint64_t>(drawEvery) * static_cast<uint64_t>(stepsPerFrame);
  }
  uint64_t FrameNanoseconds(uint64_t frame) const;
  uint64_t FramePosition(uint64_t frame) const;  // sample position at 44.1 kHz
  uint64_t StepNanoseconds(uint64_t step) const;
  uint64_t StepPosition(uint64_t step) const;
};

// The plan for rateNum / rateDen frames per second (both positive).
FramePlan PlanFrames(int64_t rateNum, int64_t rateDen);

}  // namespace orvalune::gst
