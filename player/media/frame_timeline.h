// Which audio each video frame shows, and which frames the plug-in draws
// for them.
//
// Frame n of a video at fps frames per second is shown at n / fps; it shows
// the plug-in's picture for the audio at that time (its spectrum is taken
// from the SpectrumWindowSize samples that end there).  The plug-in turns the time between
// the frames it draws into steps of its animation, one step per 4 ms and at
// most one more or fewer steps than the previous frame, and reads a whole
// second between frames as none at all.  So it animates well only at rates
// between about 24 and 90 frames per second (see DrawingPlan): the player
// draws other rates' frames at a rate in that range and shows them as often,
// or as seldom, as the video's rate needs.
#pragma once

#include <cstdint>
#include <string>

#include "media/input/sample_source.h"

namespace orvalune::player {

// Frames per second as an exact fraction in lowest terms, such as 30000/1001.
struct FrameRate {
  uint32_t num = 60;
  uint32_t den = 1;
  double value() const { return static_cast<double>(num) / den; }
  bool operator==(const FrameRate&) const = default;
};

// FrameRate{num, den} in lowest terms; den must not be 0.
FrameRate ReducedRate(uint64_t num, uint64_t den);

// a x b / c rounded down, saturating at UINT64_MAX; c must not be 0.
uint64_t MultiplyDivide(uint64_t a, uint64_t b, uint64_t c);

// No frame number or sample position the player works with comes near
// these: they stand for "later than any audio".
inline constexpr uint64_t FarFrame = uint64_t{1} << 53;
inline constexpr uint64_t FarPosition = uint64_t{1} << 62;

struct FrameTimeline {
  FrameRate rate;

  // The sample position of frame's time, rounded down.
  uint64_t Position(uint64_t frame) const {
    return MultiplyDivide(frame, uint64_t{SampleRate} * rate.den, rate.num);
  }
  // The frames whose time lies before sample position end, so a video
  // lasts at most one frame longer than its audio.
  uint64_t FramesUntil(uint64_t end) const;
  // The frame on screen at seconds; a small allowance keeps a time typed as
  // exactly a frame's time (0.1 at 60 fps) on that frame despite binary
  // rounding.  Times past FarFrame's come back as FarFrame.
  uint64_t FrameAt(double seconds) const;
};

// Seconds to a sample position, rounded to the nearest sample; anything at
// or past FarPosition comes back as FarPosition.
uint64_t SecondsToSamples(double seconds);

// Seconds for a message: as the user would type them back (the shortest
// form that reads back as the same number, such as 12.5 or 1e+308), or
// with that many decimals.
std::string SecondsText(double seconds, int decimals = -1);

// How the frames of a video map onto the frames the plug-in draws.  Video
// frame n shows drawn frame DrawnFrame(n); the drawn frames that no video
// frame shows are drawn at 1x1 (the frame size does not change the
// animation), and a drawn frame that several video frames show is drawn
// once.
//
// Rates of 24..90 fps are drawn as they are: the plug-in's steps per second
// at those rates lie within 0.74..1.25 times those at 60 fps, and reach
// their steady count within 0.4 s.  Above 90 fps a frame lasts 11 ms or
// less, which the plug-in's 4 ms steps turn into one step a frame (a flight
// at half speed or less), and from 143 fps into none (a still, black
// picture); below 24 fps the plug-in takes seconds to reach its steady pace
// (2.4 s at 10 fps, a minute at 2 fps), and at 1 fps it never moves.  Those
// rates are drawn at the highest whole multiple or whole fraction of theirs
// that is at most 60 fps, whose pace lies within 0.88..1.20 times that at
// 60 fps: 144 fps is drawn at 48 fps and each drawn frame shown three
// times, 1 fps at 60 fps and every 60th drawn frame shown.  tools/
// clock_rates prints the figures for every rate.
struct DrawingPlan {
  FrameRate drawn;      // the rate of the plug-in's clock
  uint32_t repeat = 1;  // video frames that show each drawn frame
  uint32_t step = 1;    // drawn frames from one video frame to the next

  uint64_t DrawnFrame(uint64_t frame) const { return frame / repeat * step; }
};

inline constexpr uint32_t LowestDrawnFps = 24, HighestDrawnFps = 90, TargetDrawnFps = 60;

DrawingPlan PlanDrawing(FrameRate rate);

}  // namespace orvalune::player
