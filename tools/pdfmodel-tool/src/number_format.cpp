/*
 * Writes numbers, matrices and byte strings as text that does not depend on the locale. Doubles
 * and fixed-point values are first rounded to whole ten-thousandths, and one shared routine turns
 * those into digits, so both kinds come out in the same form.
 */
#include "number_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// Ten-thousandths as "int.frac" without trailing zeros; integer arithmetic
// keeps it exact and independent of the locale.
void AppendTenThousandths(std::string& s, std::int64_t v) {
  // The sign is written apart because the division drops it for small values: -5000 / 10000 is 0,
  // yet the text must be "-0.5".
  if (v < 0) {
    s += '-';
    v = -v;
  }
  char digits[32];
  // The limit of 24 holds any 64-bit whole part and leaves room for the point and four decimals.
  char* end = std::to_chars(digits, digits + 24, v / 10000).ptr;
  const std::int64_t fraction = v % 10000;
  if (fraction != 0) {
    *end++ = '.';
    // Stops once nothing is left, which drops trailing zeros but keeps inner ones: 12050 gives
    // "1", then 2, 0 and 5, so "1.205".
    for (std::int64_t div = 1000, rest = fraction; rest != 0; div /= 10) {
      *end++ = static_cast<char>('0' + rest / div);
      rest %= div;
    }
  }
  s.append(digits, end);
}

std::string FromTenThousandths(std::int64_t v) {
  std::string s;
  AppendTenThousandths(s, v);
  return s;
}

std::int64_t FixedToTenThousandths(ASFixed value) {
  // Rounded half away from zero, as llround does for FormatNumber.
  const std::int64_t scaled = static_cast<std::int64_t>(value) * 10000;
  // A fixed value holds 65536 per unit, so 98304 (1.5) becomes 15000. Half the divisor is added to
  // the magnitude because integer division cuts toward zero.
  return scaled >= 0 ? (scaled + 32768) / 65536 : -((-scaled + 32768) / 65536);
}

}  // namespace

std::string FormatNumber(double value) {
  // Up to 1e14 the product with 10000 still fits 64 bits. Larger finite values print as "inf" too,
  // and NaN fails both comparisons.
  if (!std::isfinite(value) || std::fabs(value) > 1e14) return value > 0 ? "inf" : value < 0 ? "-inf" : "nan";
  return FromTenThousandths(std::llround(value * 10000.0));
}

std::string FormatFixed(ASFixed value) { return FromTenThousandths(FixedToTenThousandths(value)); }

void AppendFixed(std::string& out, ASFixed value) { AppendTenThousandths(out, FixedToTenThousandths(value)); }

std::string FormatMatrix(const ASFixedMatrix& m) {
  std::string s = "[";
  for (ASFixed v : {m.a, m.b, m.c, m.d, m.h, m.v}) {
    AppendFixed(s, v);
    s += ' ';
  }
  // The space after the last number becomes the closing bracket.
  s.back() = ']';
  return s;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "<";
  // Unsigned, so that bytes from 0x80 up give an index of 0 to 15; an empty string gives "<>".
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out + ">";
}
