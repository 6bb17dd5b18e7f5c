/*
 * Checks 16.16 fixed-point arithmetic, matrices and number parsing against values worked out by
 * hand. Expected values are built with F, and results outside the range are expected to stick at
 * the two infinities instead of wrapping. The matrix tests rely on the argument order of
 * ASFixedMatrixConcat, which applies its last argument first.
 */
#include <gtest/gtest.h>

#include "pdfl/errors.h"
#include "pdfl/fixed.h"

namespace {

// The cast drops the fraction: 2/3 x 65536 is 43690.67 and becomes 43690, hence the extra 1 in the
// table for the rounded quotient.
constexpr ASFixed F(double v) { return static_cast<ASFixed>(v * 65536.0); }

TEST(FixedMaths, MultiplyDivideRoundAndSaturate) {
  struct Case {
    ASFixed a, b, product, quotient;
  } cases[] = {
      {F(2), F(3), F(6), F(2.0 / 3.0) + 1},   // 2/3 rounds up in its last bit
      {F(-1.5), F(2), F(-3), F(-0.75)},
      {F(30000), F(30000), fixedPositiveInfinity, 0x10000 /* 1.0 */},
      {F(-30000), F(30000), fixedNegativeInfinity, -0x10000},
      {F(1), 0, 0, fixedPositiveInfinity},
  };
  // 30000 x 30000 is far above the limit of just under 32768, so the product saturates, while the
  // quotient of the same pair is exactly 1.
  for (const Case& c : cases) {
    EXPECT_EQ(ASFixedMul(c.a, c.b), c.product) << c.a << " * " << c.b;
    EXPECT_EQ(ASFixedDiv(c.a, c.b), c.quotient) << c.a << " / " << c.b;
  }
}

TEST(FixedMaths, ConcatAppliesTheSecondMatrixFirst) {
  const ASFixedMatrix scale{F(2), 0, 0, F(2), 0, 0};
  const ASFixedMatrix shift{fixedOne, 0, 0, fixedOne, F(10), F(5)};
  ASFixedMatrix m;
  ASFixedMatrixConcat(&m, &scale, &shift);  // shift, then scale
  // The point goes (1,1) to (11,6) to (22,12) here, and (1,1) to (2,2) to (12,7) in the other
  // order.
  ASFixedPoint p{F(1), F(1)}, out;
  ASFixedMatrixTransform(&out, &m, &p);
  EXPECT_EQ(out.h, F(22));
  EXPECT_EQ(out.v, F(12));
  ASFixedMatrixConcat(&m, &shift, &scale);  // scale, then shift
  ASFixedMatrixTransform(&out, &m, &p);
  EXPECT_EQ(out.h, F(12));
  EXPECT_EQ(out.v, F(7));
}

TEST(FixedMaths, InvertUndoesAMatrixAndRefusesASingularOne) {
  const ASFixedMatrix m{0, F(2), F(-3), 0, F(7), F(-4)};
  ASFixedMatrix inverse, product;
  ASFixedMatrixInvert(&inverse, &m);
  ASFixedMatrixConcat(&product, &inverse, &m);
  // One third has no exact 16.16 value, so the product may miss the identity by up to 2/65536.
  EXPECT_NEAR(product.a, fixedOne, 2);
  EXPECT_NEAR(product.d, fixedOne, 2);
  EXPECT_NEAR(product.b, 0, 2);
  EXPECT_NEAR(product.h, 0, 2);
  EXPECT_NEAR(product.v, 0, 2);
  // The determinant is 1 x 4 - 2 x 2 = 0.
  const ASFixedMatrix singular{F(1), F(2), F(2), F(4), 0, 0};
  EXPECT_THROW(ASFixedMatrixInvert(&inverse, &singular), PdflError);
}

TEST(FixedMaths, TransformRectGivesTheNormalisedBounds) {
  const ASFixedMatrix flip{0, F(1), F(-1), 0, F(100), 0};  // a quarter turn
  const ASFixedRect r{F(10), F(30), F(20), F(5)};
  ASFixedRect out;
  // The matrix maps (x, y) to (100 - y, x), so y from 5 to 30 becomes x from 70 to 95, and x from
  // 10 to 20 becomes y. The turn swaps which edge is smaller, so the result has to be put back in
  // order.
  ASFixedMatrixTransformRect(&out, &flip, &r);
  EXPECT_EQ(out.left, F(70));
  EXPECT_EQ(out.right, F(95));
  EXPECT_EQ(out.bottom, F(10));
  EXPECT_EQ(out.top, F(20));
}

TEST(FixedMaths, ReadsDecimalTextWithoutTheLocale) {
  struct Case {
    const char* text;
    ASFixed value;
  } cases[] = {{"12.5", F(12.5)}, {"-3", F(-3)}, {".25", F(0.25)}, {"+7.", F(7)}, {"abc", 0}, {"", 0},
               {"99999", fixedPositiveInfinity}};
  for (const Case& c : cases) EXPECT_EQ(ASCStringToFixed(c.text), c.value) << c.text;
  EXPECT_EQ(ASCStringToFixed(nullptr), 0);
}

}  // namespace
