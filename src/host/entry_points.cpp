// Initialize and Render: the start-up order and one frame, top to bottom.
#include "host/components.h"
#include "host/module_info.h"
#include "platform/millisecond_clock.h"
#include "raster/banded_drawing.h"
#include "raster/frame_target.h"
#include "raster/raster_tables.h"

namespace orvalune {

namespace {

// What the analyser hears when a host passes no audio record: silence.
constexpr AudioFrame Silence{};

}  // namespace

void Initialize() {
  // 1. mesh colouring start-up (its random grids)
  Coloring.Start();
  // 2-3. lookup tables and sprites
  BuildRasterTables();
  // 4. frame driver start values
  Driver.camera.SetStartValues();
  // 5. one warm-up tick of the tunnel: regrows every ring as a straight tube
  TheTunnel.Tick({2.0f, 20.0f, 0.0f, 0.0f, -0.08f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f});
}

int32_t Render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
               const AudioFrame* frame) {
  FrameDriver& driver = Driver;

  // 1. warm-up counter
  driver.camera.AdvanceWarmUp();
  // 2. clock
  AdvanceClock(driver.clock, ReadMilliseconds());
  const int32_t ticks = driver.clock.ticks;

  // 3-4. the host's frame, cleared to black (large frames are cleared and
  // drawn band by band when the frame is finished)
  CurrentFrame.Set(pixels, width, height, pitch);
  BeginFrameDrawing();

  // 5. main phase
  AdvanceMainPhase(driver.phases, ticks);

  // 6. camera signals, travel and shape phases, from the analyser and the
  // overlay director's two flags as the previous frame left them.
  const TunnelControls controls = driver.camera.Advance(
      driver.phases, Analyzer, ticks, Director.MidBandFlag, Director.OverlayQuietFlag);

  // 7-8. spectrum analyser: Analyze, then Tick x ticks
  Analyzer.Analyze(&(frame != nullptr ? frame : &Silence)->spectrum[0][0]);
  for (int32_t t = 0; t < ticks; ++t) Analyzer.Tick();
  // 9-10. tunnel: Tick x ticks, BuildMesh(1.0, travelPhase)
  for (int32_t t = 0; t < ticks; ++t) TheTunnel.Tick(controls);
  TheTunnel.BuildMesh(1.0f, driver.phases.travelPhase);
  // 11-12. mesh colouring: Tick x ticks, per-frame step(travelPhase)
  for (int32_t t = 0; t < ticks; ++t) Coloring.Tick(Analyzer);
  Coloring.Paint(Analyzer, driver.phases.travelPhase);
  // 13-14. pattern selector: Tick x ticks, Draw(travelPhase)
  for (int32_t t = 0; t < ticks; ++t) Patterns.Tick(Analyzer);
  Patterns.Draw(driver.phases.travelPhase, TheTunnel.ProjectedGrid, Coloring.MeshColorGrid);
  // 15-16. overlay director: Tick x ticks, Draw(travelPhase)
  for (int32_t t = 0; t < ticks; ++t) Director.Tick(Overlays, Analyzer);
  const OverlayFlags overlayFlags{driver.camera.LowDriveFlag, Coloring.SchemeColumnFlag,
                                  Patterns.PatternRowFlag, Patterns.PatternGroupFlag};
  Director.Draw(
      Overlays, overlayFlags,
      {Analyzer, TheTunnel, Coloring.MeshColorGrid, Coloring.palette, driver.phases.travelPhase});
  FinishFrameDrawing();
  return 1;
}

}  // namespace orvalune
