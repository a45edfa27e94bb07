// The library's single static components.  They are all defined in one
// source file, components.cpp, so that they come to life in one fixed order
// when the library loads: C++ leaves the order of constructors across source
// files open, and the components that draw random numbers must draw first.
#pragma once

#include "audio/spectrum_analyzer.h"
#include "coloring/mesh_coloring.h"
#include "host/frame_driver.h"
#include "overlays/overlay_director.h"
#include "patterns/pattern_selector.h"
#include "tunnel/tunnel.h"

namespace orvalune {

extern FrameDriver TheFrameDriver;
extern OverlayObjects TheOverlayObjects;
extern MeshColoring TheMeshColoring;
extern Tunnel TheTunnel;
extern PatternSelector ThePatternSelector;
extern OverlayDirector TheOverlayDirector;
extern SpectrumAnalyzer TheSpectrumAnalyzer;

}  // namespace orvalune
