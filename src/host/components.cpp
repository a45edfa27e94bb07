// Load order of the static components.  Definitions within one source file
// are constructed in the order they appear, so this file is the order:
//   1. the overlays' state (the ones with random contents draw here, before
//      anything else in the library touches the generator);
//   2. the mesh colouring's palette;
//   3. the tunnel;
//   4. the pattern selector;
//   5. the overlay director;
//   6. the spectrum analyser.
// The frame driver's state is constant-initialised and needs no constructor.
#include "host/components.h"

namespace orvalune {

constinit FrameDriver TheFrameDriver{};

// 1. the overlays: comets, orbs and sparks draw their random layouts here,
// the first numbers of the run
OverlayObjects TheOverlayObjects;

// 2. the mesh colouring (its palette starts black)
constinit MeshColoring TheMeshColoring{};

// 3. the tunnel
Tunnel TheTunnel;

// 4. the pattern selector (CrossedSpirals until the first choice)
constinit PatternSelector ThePatternSelector{};

// 5. the overlay director
constinit OverlayDirector TheOverlayDirector{};

// 6. the spectrum analyser
SpectrumAnalyzer TheSpectrumAnalyzer;

}  // namespace orvalune
