#include "raster/math_functions.h"

#include <cmath>

namespace orvalune {

double MathSin(double x) { return std::sin(x); }
double MathCos(double x) { return std::cos(x); }
double MathAtan2(double y, double x) { return std::atan2(y, x); }
double MathPow(double base, double exponent) { return std::pow(base, exponent); }
// Square root and floor are exactly rounded by IEEE 754 on every platform.
double MathSqrt(double x) { return std::sqrt(x); }
double MathFloor(double x) { return std::floor(x); }

}  // namespace orvalune
