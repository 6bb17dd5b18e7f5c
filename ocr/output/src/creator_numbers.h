// Rounding and limits the RTF and HTML creators share.
#pragma once

#include <cstdint>

namespace ocr {

// The smallest size a style is shrunk to, in points.
constexpr double kMinimumFontSize = 1.0;

namespace output_internal {

// Rounded to the nearest whole number, held within the range of int32_t.
inline int32_t Nearest(double x) {
  const double v = x + 0.5;
  if (!(v > -2147483647.0)) return -2147483647;
  if (v > 2147483647.0) return 2147483647;
  return static_cast<int32_t>(v);
}

}  // namespace output_internal
}  // namespace ocr
