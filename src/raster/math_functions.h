// The transcendental functions the visualiser uses, in double precision.
//
// Every sine, cosine, arc tangent and power in the library goes through
// these names, so that one implementation serves every build and the frames
// stay identical across platforms whose C runtimes round differently in the
// last place.
#pragma once

namespace orvalune {

double MathSin(double x);
double MathCos(double x);
// Both at once from one argument reduction, each bit for bit what MathSin
// and MathCos give: for the many places that need a direction of an angle.
struct SineCosine {
  double sine;
  double cosine;
};
SineCosine MathSinCos(double x);
double MathAtan2(double y, double x);
double MathPow(double base, double exponent);
double MathSqrt(double x);
double MathFloor(double x);

}  // namespace orvalune
