// The overlay director's per-frame step: the ten overlays drawn in a fixed
// order, each with its condition, and the two flags left for the camera.
#include "overlays/overlay_director.h"

namespace orvalune {

namespace {

float TriggerOf(bool condition) { return condition ? 1.0f : 0.0f; }

}  // namespace

void OverlayDirector::Draw(OverlayObjects& overlays, const OverlayFlags& flags,
                           const OverlayContext& context) {
  // The analyser and the flags stay as they are while the overlays draw, so
  // their part of every condition can be read up front.
  const OverlayCues cues = ReadOverlayCues(context.analyzer, flags);

  overlays.sparkField.Draw(TriggerOf(cues.fewMids), context);
  overlays.paletteOrbs.Draw(TriggerOf(cues.fewLows), context);
  overlays.cometStreaks.Draw(TriggerOf(cues.fewHighs), context);
  overlays.zigzagRails.Draw(TriggerOf(cues.trebleOnsets), context);
  overlays.helixDots.Draw(TriggerOf(cues.upperMids), context);
  overlays.ringGate.Draw(TriggerOf(cues.quietLowMids), context);
  overlays.wallBlocks.Draw(TriggerOf(cues.lowMidPeaks), context);

  MidBandFlag = cues.midBand ? 1 : 0;

  overlays.gridPatches.Draw(TriggerOf(cues.fewLowMids), context);

  // The octahedra wait for a stage of their own: the comets and rails as
  // this frame left them, the halo rings as the previous frame did.
  const bool stageClear =
      MidBandFlag == 0 && flags.PatternGroupFlag == 0 && flags.PatternRowFlag == 0 &&
      overlays.cometStreaks.machine.state == Idle && overlays.zigzagRails.machine.state == Idle &&
      overlays.haloRings.machine.state == Idle;
  overlays.tumblingOctahedra.Draw(TriggerOf(stageClear && cues.trebleSwelling), context);
  overlays.haloRings.Draw(TriggerOf(MidBandFlag == 1), context);

  const bool onlyComets =
      overlays.cometStreaks.machine.state == On && overlays.paletteOrbs.machine.state == Idle &&
      overlays.zigzagRails.machine.state == Idle && overlays.gridPatches.machine.state == Idle &&
      overlays.tumblingOctahedra.machine.state == Idle;
  OverlayQuietFlag = onlyComets && flags.SchemeColumnFlag == 0 ? 1 : 0;
}

}  // namespace orvalune
