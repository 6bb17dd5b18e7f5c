// 16.16 fixed-point values and matrices as the PDF layer hands them over.
#pragma once

#include <cstdint>

namespace pagemodel {

using ASFixed = std::int32_t;

constexpr ASFixed kFixedOne = 0x10000;

inline ASFixed IntToFixed(int v) { return static_cast<ASFixed>(v * 65536); }
inline double FixedToDouble(ASFixed v) { return v / 65536.0; }
// A wide value held to the range of 16.16 values, as the PDF layer's fixed
// maths does: geometry past +-32767 points pins at the edge instead of
// wrapping round to the other side.
inline ASFixed SaturateFixed(std::int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<ASFixed>(v);
}
// A double already in 16.16 units; NaN gives 0.
inline ASFixed SaturateFixed(double v) {
  if (!(v == v)) return 0;
  return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : static_cast<ASFixed>(v);
}
// 16.16 product, truncated toward zero.
inline ASFixed FixedMul(ASFixed a, ASFixed b) { return SaturateFixed(static_cast<std::int64_t>(a) * b / 65536); }

struct ASFixedPoint {
  ASFixed h = 0;
  ASFixed v = 0;
  bool operator==(const ASFixedPoint& o) const { return h == o.h && v == o.v; }
};

// x' = a x + c y + h, y' = b x + d y + v.
struct ASFixedMatrix {
  ASFixed a = kFixedOne, b = 0, c = 0, d = kFixedOne, h = 0, v = 0;
  bool operator==(const ASFixedMatrix& o) const {
    return a == o.a && b == o.b && c == o.c && d == o.d && h == o.h && v == o.v;
  }
  bool operator!=(const ASFixedMatrix& o) const { return !(*this == o); }
};

ASFixedPoint FixedMatrixTransform(const ASFixedMatrix& m, ASFixedPoint p);

}  // namespace pagemodel
