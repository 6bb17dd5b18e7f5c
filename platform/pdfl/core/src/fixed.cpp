/*
 * Does arithmetic on ASFixed numbers, 32-bit integers that count 1/65536ths, and on matrices,
 * points and rectangles made of them. Results too large for the type become fixedPositiveInfinity
 * or fixedNegativeInfinity instead of wrapping round. Single products and quotients are worked out
 * in 64-bit integers, while the matrix code computes in double and returns through FloatToASFixed.
 */
#include "pdfl/fixed.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pdfl/errors.h"

// 1.5 becomes 98304, while 40000 scales to 2621440000 and saturates. NaN and the limits are
// handled first because casting a double outside the integer's range is undefined.
ASFixed FloatToASFixed(double value) {
  if (std::isnan(value)) return 0;
  const double scaled = std::round(value * 65536.0);
  if (scaled >= 2147483647.0) return fixedPositiveInfinity;
  if (scaled <= -2147483648.0) return fixedNegativeInfinity;
  return static_cast<ASFixed>(scaled);
}

double ASFixedToFloat(ASFixed value) { return value / 65536.0; }

namespace {

ASFixed Saturate(std::int64_t v) {
  if (v > 0x7FFFFFFF) return fixedPositiveInfinity;
  if (v < -0x7FFFFFFFLL - 1) return fixedNegativeInfinity;
  return static_cast<ASFixed>(v);
}

}  // namespace

ASFixed ASFixedMul(ASFixed a, ASFixed b) {
  const std::int64_t p = static_cast<std::int64_t>(a) * b;
  // Division truncates toward zero, so half a unit is added on the product's own side. Raw 1 times
  // 32768 (0.5) gives 65536 / 65536 = 1, and with -32768 it gives -1.
  return Saturate((p + (p >= 0 ? 0x8000 : -0x8000)) / 65536);
}

ASFixed ASFixedDiv(ASFixed a, ASFixed b) {
  if (b == 0) return a >= 0 ? fixedPositiveInfinity : fixedNegativeInfinity;
  const std::int64_t n = static_cast<std::int64_t>(a) * 65536;
  const std::int64_t half = std::llabs(b) / 2;
  // Rounding is done on magnitudes and the sign put back last. For 2/3, (8589934592 + 98304) /
  // 196608 gives 43691.
  const bool negative = (n < 0) != (b < 0);
  const std::int64_t q = (std::llabs(n) + half) / std::llabs(b);
  return Saturate(negative ? -q : q);
}

// The result applies m2 first, then m1. With m1 scaling by 2 and m2 moving by h = 10, r.h is 20.
// It is written only at the end, so result may be the same matrix as m1 or m2.
void ASFixedMatrixConcat(ASFixedMatrix* result, const ASFixedMatrix* m1, const ASFixedMatrix* m2) {
  // Doubles keep the full precision of the 16.16 products before rounding.
  const double a1 = m1->a / 65536.0, b1 = m1->b / 65536.0, c1 = m1->c / 65536.0, d1 = m1->d / 65536.0,
               h1 = m1->h / 65536.0, v1 = m1->v / 65536.0;
  const double a2 = m2->a / 65536.0, b2 = m2->b / 65536.0, c2 = m2->c / 65536.0, d2 = m2->d / 65536.0,
               h2 = m2->h / 65536.0, v2 = m2->v / 65536.0;
  ASFixedMatrix r;
  r.a = FloatToASFixed(a2 * a1 + b2 * c1);
  r.b = FloatToASFixed(a2 * b1 + b2 * d1);
  r.c = FloatToASFixed(c2 * a1 + d2 * c1);
  r.d = FloatToASFixed(c2 * b1 + d2 * d1);
  r.h = FloatToASFixed(h2 * a1 + v2 * c1 + h1);
  r.v = FloatToASFixed(h2 * b1 + v2 * d1 + v1);
  *result = r;
}

void ASFixedMatrixTransform(ASFixedPoint* result, const ASFixedMatrix* m, const ASFixedPoint* p) {
  const double x = p->h / 65536.0, y = p->v / 65536.0;
  ASFixedPoint r;
  r.h = FloatToASFixed(m->a / 65536.0 * x + m->c / 65536.0 * y + m->h / 65536.0);
  r.v = FloatToASFixed(m->b / 65536.0 * x + m->d / 65536.0 * y + m->v / 65536.0);
  *result = r;
}

// Raises on a zero determinant before result is touched. Scaling by 2 with h = 10 has det 4, and
// inverts to scale 0.5 with h = -20 / 4 = -5.
void ASFixedMatrixInvert(ASFixedMatrix* result, const ASFixedMatrix* m) {
  const double a = m->a / 65536.0, b = m->b / 65536.0, c = m->c / 65536.0, d = m->d / 65536.0,
               h = m->h / 65536.0, v = m->v / 65536.0;
  const double det = a * d - b * c;
  if (det == 0.0 || !std::isfinite(det)) ASRaise(genErrBadParm);
  ASFixedMatrix r;
  r.a = FloatToASFixed(d / det);
  r.b = FloatToASFixed(-b / det);
  r.c = FloatToASFixed(-c / det);
  r.d = FloatToASFixed(a / det);
  r.h = FloatToASFixed((c * v - d * h) / det);
  r.v = FloatToASFixed((b * h - a * v) / det);
  *result = r;
}

void ASFixedMatrixTransformRect(ASFixedRect* result, const ASFixedMatrix* m, const ASFixedRect* rect) {
  const ASFixedPoint corners[4] = {
      {rect->left, rect->top}, {rect->right, rect->top}, {rect->left, rect->bottom}, {rect->right, rect->bottom}};
  // Starts inside out so that the first corner replaces all four sides. All corners are needed
  // because a rotation can make any of them the extreme one.
  ASFixedRect r{fixedPositiveInfinity, fixedNegativeInfinity, fixedNegativeInfinity, fixedPositiveInfinity};
  for (const ASFixedPoint& corner : corners) {
    ASFixedPoint t;
    ASFixedMatrixTransform(&t, m, &corner);
    r.left = std::min(r.left, t.h);
    r.right = std::max(r.right, t.h);
    r.bottom = std::min(r.bottom, t.v);
    r.top = std::max(r.top, t.v);
  }
  *result = r;
}

// Reads an optional sign, digits and a fraction, and ignores what follows: "-1.5pt" gives -98304,
// "1e3" gives 1.0. Text without a digit, such as ".", gives 0.
ASFixed ASCStringToFixed(const char* text) {
  if (!text) return 0;
  // Parsed by hand so that the result never depends on the process locale.
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  double value = 0;
  bool digits = false;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p++ - '0');
    digits = true;
  }
  if (*p == '.') {
    ++p;
    double scale = 0.1;
    while (*p >= '0' && *p <= '9') {
      value += (*p++ - '0') * scale;
      scale /= 10;
      digits = true;
    }
  }
  if (!digits) return 0;
  return FloatToASFixed(negative ? -value : value);
}
