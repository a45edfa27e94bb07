/*
 * Folds |t| into a period of 2: t = 1.5 gives w = 1.5, hence 0.5.
 */
#include "raster/scalar_math.h"

namespace orvalune {

float Triangle(float t) {
  const double u = (t < 0 ? -static_cast<double>(t) : static_cast<double>(t)) / 2.0;
  const double w = 2.0 * Frac(u);
  return static_cast<float>(w > 1.0 ? 2.0 - w : w);
}

}  // namespace orvalune
