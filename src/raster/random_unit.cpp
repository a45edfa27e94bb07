#include "raster/random_unit.h"

namespace orvalune {

namespace {
// Constant-initialised, so it holds 1 before any constructor of the library
// draws from it.
constinit uint32_t generatorState = 1;
}  // namespace

float RandomUnit() {
  for (;;) {
    generatorState = generatorState * 214013u + 2531011u;
    const int32_t draw = static_cast<int32_t>((generatorState >> 16) & 0x7FFFu);
    const int32_t k = draw % 10020 - 10;
    const double value = k * 0.0001;
    if (value >= 0.0 && value < 1.0) return static_cast<float>(value);
  }
}

uint32_t RandomState() { return generatorState; }

void SetRandomState(uint32_t state) { generatorState = state; }

}  // namespace orvalune
