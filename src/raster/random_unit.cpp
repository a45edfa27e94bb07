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
    // k = 10000 gives a product just below 1 that rounds to 1 when stored:
    // the stored draw is the one that must lie below 1.
    const auto value = static_cast<float>(k * static_cast<double>(0.0001f));
    if (value >= 0.0f && value < 1.0f) return value;
  }
}

uint32_t RandomState() { return generatorState; }

void SetRandomState(uint32_t state) { generatorState = state; }

}  // namespace orvalune
