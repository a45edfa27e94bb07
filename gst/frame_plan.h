// Which calls of the visualiser each video frame of a stream makes.
//
// The visualiser's clock turns the milliseconds between two frames, taken
// modulo 1000, into a count of animation ticks (a quarter of the
// milliseconds), and moves its tick count toward it by at most one per
// frame.  Frames 7 ms or less apart ask for at most one tick and never get
// it, and frames a whole second apart read as no time at all: both show a
// frozen black picture.  So the visualiser is stepped at a pace it animates:
//  - frames less than 8 ms apart (over 125 fps): only every drawEvery-th
//    frame is drawn and the frames between show it again (144 fps: 72
//    drawn, each shown twice);
//  - frames a quarter of a second or more apart (4 fps and slower): every
//    frame is preceded by hidden steps at 1x1 pixel, about 60 a second, so
//    the flight moves as it does at 60 fps instead of creeping up to speed
//    one tick per frame or stopping.
// The animation depends only on the audio and the clock, not on the frame
// size, so a hidden 1x1 step costs almost nothing and changes nothing.
//
// Every other rate is drawn frame for frame.  Step s of a stream lies at
// s x StepSeconds and shows the audio that ends there (44.1 kHz positions,
// rounded down); frame n shows step StepOfFrame(n).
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
