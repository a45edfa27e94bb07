// Initialize: the start-up order.  The components themselves came to life
// when the library was loaded (components.cpp).
#include "host/components.h"
#include "host/module_info.h"
#include "raster/raster_tables.h"

namespace orvalune {

void Initialize() {
  // The mesh colouring lays its random grids.
  TheMeshColoring.Start();
  // The lookup tables and the sprite textures.
  BuildRasterTables();
  // The camera's start values.
  TheFrameDriver.camera.SetStartValues();
  // One warm-up tick of the tunnel, which regrows every ring as a straight
  // tube.
  TheTunnel.Tick({2.0f, 20.0f, 0.0f, 0.0f, -0.08f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f});
}

}  // namespace orvalune
