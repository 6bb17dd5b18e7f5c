#include "pdfl/render/text_run_angle.h"

#include <cmath>

namespace pdfl::render {

TextRunAngle ClassifyTextRunAngle(double a, double b, double c, double d) {
  constexpr double kPi = 3.14159265358979323846;
  // Both axes' angles; they differ for a skew. A degenerate matrix gives
  // NaN and counts as skewed.
  const double first = std::atan(b / a);
  const double second = std::atan(-c / d);
  if (!(std::fabs(first - second) < 0.015)) return TextRunAngle::kSkewed;
  double angle = first;
  if (a < 0)
    angle += kPi;
  else if (angle < 0)
    angle += 2 * kPi;
  return std::fabs(angle) < 0.02 || std::fabs(angle - 2 * kPi) < 0.02 ? TextRunAngle::kUpright : TextRunAngle::kTurned;
}

}  // namespace pdfl::render
