// The cubics of Mitchell and Netravali's family, shared by the kit's
// resampling and the renderer's enlargement of scans: B = 0, C = 1/2 is
// Catmull-Rom, B = C = 1/3 their own softer choice.
#pragma once

#include <cmath>

namespace imagekit {

// The weight at distance `x` from the sample, in source pixels.
inline double CubicWeight(double x, double b, double c) {
  x = std::fabs(x);
  if (x < 1) return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6;
  if (x < 2) return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6;
  return 0;
}

}  // namespace imagekit
