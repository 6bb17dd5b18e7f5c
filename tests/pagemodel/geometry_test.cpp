#include <gtest/gtest.h>

#include <cmath>

#include "layoutkit/geometry_text.h"

#include "pagemodel/geometry.h"

namespace pagemodel {
namespace {

TEST(PageGeometry, UnitConversionsTruncateTowardZero) {
  EXPECT_EQ(FixedToTwips(kFixedOne, 1.0), 20);
  EXPECT_EQ(FixedToTwips(-kFixedOne / 3, 1.0), -6);  // -6.67
  EXPECT_EQ(FixedToTwips(kFixedOne, 1.5), 30);
  EXPECT_EQ(FixedToEMU(kFixedOne), 12700);
  EXPECT_EQ(FixedToEMU(kFixedOne / 2), 6350);
  EXPECT_EQ(PointDistance(0, 0, 3, 4), 5);
  EXPECT_EQ(PointDistance(0, 0, 1, 1), 1);  // 1.414
}

TEST(PageGeometry, PointInQuadCases) {
  const Quad square = RectToQuad(RECT{0, 0, 100, 100});
  struct Case {
    POINT p;
    int margin;
    bool inside;
  } cases[] = {
      {{50, 50}, 0, true},   {{0, 0}, 0, false},    // a corner: two signs are zero
      {{50, 0}, 0, false},                          // on one edge
      {{101, 50}, 0, false}, {{101, 50}, 2, true},  // the margin moves the corners outward
      {{-2, -2}, 2, false},                         // the moved corner itself
      {{-1, -1}, 2, true},
  };
  for (const Case& c : cases) EXPECT_EQ(PointInQuad(square, c.p, c.margin), c.inside) << c.p.x << "," << c.p.y;
  // A rotated quad (a diamond) still answers by its edges, not its bounds.
  Quad diamond;
  diamond.p[0] = {50, 0};
  diamond.p[1] = {100, 50};
  diamond.p[2] = {50, 100};
  diamond.p[3] = {0, 50};
  EXPECT_TRUE(PointInQuad(diamond, POINT{50, 50}, 0));
  EXPECT_FALSE(PointInQuad(diamond, POINT{10, 10}, 0));
}

TEST(PageGeometry, OverlapRuleWidensZeroSizedRectangles) {
  const RECT r{0, 100, 200, 300};
  struct Case {
    RECT other;
    bool overlap;
  } cases[] = {
      {{50, 100, 60, 100}, true},                               // zero height on the top edge: one twip high
      {{50, 300, 60, 300}, false},                              // on the bottom edge
      {{200, 150, 300, 160}, false},                            // touching on the right
      {{199, 150, 300, 160}, true},  {{10, 10, 5, 20}, false},  // inverted
      {{0, 100, 200, 300}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(RectsOverlap(r, c.other), c.overlap);
  RECT inter;
  ASSERT_TRUE(RectsOverlap(r, RECT{50, 100, 60, 100}, &inter));
  EXPECT_EQ(layoutkit::Text(inter), "50 100 60 101");
  // Two identical points are equal rectangles and overlap.
  EXPECT_TRUE(RectsOverlap(RECT{5, 5, 5, 5}, RECT{5, 5, 5, 5}));
}

TEST(PageGeometry, NearRectAcceptsEitherVerticalOrder) {
  EXPECT_TRUE(PointNearRect(0, 100, 50, 0, 25, 50, 0));
  EXPECT_TRUE(PointNearRect(0, 0, 50, 100, 52, 102, 2));
  EXPECT_FALSE(PointNearRect(0, 0, 50, 100, 53, 50, 2));
  const POINT pts[] = {{1, 1}, {49, 99}};
  EXPECT_TRUE(PointsNearRect(0, 0, 50, 100, pts, 2, 0));
  EXPECT_FALSE(PointsNearRect(0, 0, 50, 100, nullptr, 0, 0));
}

}  // namespace
}  // namespace pagemodel

namespace pagemodel {
namespace {

TEST(PageGeometry, FixedMathsSaturatesFarCoordinates) {
  // Points past +-32767 pt pin at the edge of the 16.16 range instead of
  // wrapping to the other side of the page (and the sanitizer build stops on
  // the overflow).
  struct Case {
    ASFixedMatrix m;
    ASFixedPoint p;
    ASFixedPoint expected;
  };
  const ASFixed big = 30000 * kFixedOne;
  const Case cases[] = {
      {{kFixedOne, 0, 0, kFixedOne, big, -big}, {big, -big}, {INT32_MAX, INT32_MIN}},
      {{2 * kFixedOne, 0, 0, 2 * kFixedOne, 0, 0}, {big, big}, {INT32_MAX, INT32_MAX}},
      {{kFixedOne, kFixedOne, kFixedOne, kFixedOne, 0, 0}, {-big, -big}, {INT32_MIN, INT32_MIN}},
      {{kFixedOne, 0, 0, kFixedOne, 10 * kFixedOne, 0}, {kFixedOne, kFixedOne}, {11 * kFixedOne, kFixedOne}},
  };
  for (const Case& c : cases) {
    const ASFixedPoint r = FixedMatrixTransform(c.m, c.p);
    EXPECT_EQ(r.h, c.expected.h);
    EXPECT_EQ(r.v, c.expected.v);
  }
  EXPECT_EQ(FixedMul(INT32_MAX, 4 * kFixedOne), INT32_MAX);
  EXPECT_EQ(SaturateFixed(1e300), INT32_MAX);
  EXPECT_EQ(SaturateFixed(-1e300), INT32_MIN);
  EXPECT_EQ(SaturateFixed(std::nan("")), 0);
}

}  // namespace
}  // namespace pagemodel
