// Render: one frame, top to bottom.  Time passes only here: every component
// runs its per-tick step once per tick of the frame, then its per-frame
// step, in the order below; a frame without ticks still runs every
// per-frame step.
#include "host/frame_driver.h"

#include "host/components.h"
#include "host/module_info.h"
#include "platform/millisecond_clock.h"
#include "raster/banded_drawing.h"
#include "raster/draw_primitives.h"
#include "raster/frame_target.h"

namespace orvalune {

namespace {

// What the analyser hears when a host passes no audio record: silence.
constexpr AudioFrame Silence{};

}  // namespace

int32_t Render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
               const AudioFrame* frame) {
  FrameDriver& driver = TheFrameDriver;

  // The camera's warm-up, then the clock: this frame's ticks.
  driver.camera.AdvanceWarmUp();
  AdvanceClock(driver.clock, ReadMilliseconds());
  const int32_t ticks = driver.clock.ticks;

  // The host's frame, cleared to black.  A large frame drawn by primitives
  // that draw in bands is cleared band by band instead, each band just
  // before its calls are drawn, when the drawing finishes below.
  CurrentFrame.Set(pixels, width, height, pitch);
  BeginBandedDrawing(BandRowsFor(CurrentFrame, CurrentDrawPrimitives()), /*clearFirst=*/true);

  // The camera and the phases, from the analyser and the overlay director's
  // two flags as the previous frame left them: roll and drive; the travel
  // phase follows the drive, the shape phase the high band's split point;
  // then the wobble and the steering values of this frame's tunnel ticks.
  AdvanceMainPhase(driver.phases, ticks);
  driver.camera.AdvanceRollAndDrive(TheSpectrumAnalyzer, ticks);
  AdvanceTravelPhase(driver.phases, driver.camera.drive, ticks);
  AdvanceShapePhase(driver.phases, TheSpectrumAnalyzer.splitPoint[3], driver.camera.roll, ticks);
  const TunnelControls controls =
      driver.camera.Steer(driver.phases, TheSpectrumAnalyzer, ticks, TheOverlayDirector.MidBandFlag,
                          TheOverlayDirector.OverlayQuietFlag);
  const float travelPhase = driver.phases.travelPhase;

  // The analyser hears this frame's spectrum, both channels, then ticks.
  TheSpectrumAnalyzer.Analyze(&(frame != nullptr ? frame : &Silence)->spectrum[0][0]);
  for (int32_t t = 0; t < ticks; ++t) TheSpectrumAnalyzer.Tick();

  // The tunnel grows and steers, then samples and projects this frame's
  // mesh.
  for (int32_t t = 0; t < ticks; ++t) TheTunnel.Tick(controls);
  // The path's terms, once for the mesh and every overlay of the frame.
  const TunnelPathTerms path(TheTunnel);
  TheTunnel.BuildMesh(path, 1.0f, travelPhase);

  // The mesh colouring moves its schemes, then fills the colour grid.
  for (int32_t t = 0; t < ticks; ++t) TheMeshColoring.Tick(TheSpectrumAnalyzer);
  TheMeshColoring.Paint(TheSpectrumAnalyzer, travelPhase);

  // The pattern selector moves its choice and cross-fade, then draws the
  // mesh's wires.
  for (int32_t t = 0; t < ticks; ++t) ThePatternSelector.Tick(TheSpectrumAnalyzer);
  ThePatternSelector.Draw(travelPhase, TheTunnel.ProjectedGrid, TheMeshColoring.colorGrid);

  // The overlay director runs its triggers, then draws the overlays over
  // the wires, with the flags this frame's steps above have left.
  for (int32_t t = 0; t < ticks; ++t)
    TheOverlayDirector.Tick(TheOverlayObjects, TheSpectrumAnalyzer);
  const OverlayFlags overlayFlags{driver.camera.LowDriveFlag, TheMeshColoring.SchemeColumnFlag,
                                  ThePatternSelector.PatternRowFlag,
                                  ThePatternSelector.PatternGroupFlag};
  TheOverlayDirector.Draw(
      TheOverlayObjects, overlayFlags,
      {TheSpectrumAnalyzer, path, TheMeshColoring.colorGrid, TheMeshColoring.palette, travelPhase});

  // Whatever was queued for the bands is drawn now.
  FinishBandedDrawing();
  return 1;
}

}  // namespace orvalune
