// The one random number source of the library.
//
// A linear congruential generator seeded with 1 when the library loads and
// never reseeded, so every run lays out the same random patterns.
#pragma once

#include <cstdint>

namespace orvalune {

// A value k x 0.0001 with k in 0..9999.
float RandomUnit();

// The generator's state word, for tests and tools that replay the sequence.
uint32_t RandomState();
void SetRandomState(uint32_t state);

}  // namespace orvalune
