// Distances between blobs of ink and the operations that join, dilate and
// double them.
#include "ocr/recognize/area_distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace ocr {
namespace {

// Both corners are inclusive, so Block(3, 5, 3, 5) is a single pixel and Block(0, 0, 4, 4) is five
// pixels wide. A right or bottom below its opposite edge leaves the area empty.
OSimpleArea Block(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  OSimpleArea a;
  for (int32_t y = top; y <= bottom; ++y) {
    for (int32_t x = left; x <= right; ++x) a.AddPixel({x, y});
  }
  return a;
}

TEST(AreaDistance, GapsBetweenAreas) {
  struct Case {
    OSimpleArea a, b;
    double limit;
    double gap;
  };
  // A gap is the distance between the nearest pixels less one: columns 10 and 12 give 2 - 1 = 1,
  // columns 2 and 22 give 19. Overlapping areas must still give 0, not -1.
  const Case cases[] = {
      {Block(10, 0, 10, 5), Block(12, 0, 12, 5), 3.0, 1.0},       // one free column between
      {Block(0, 0, 4, 4), Block(5, 0, 9, 4), 3.0, 0.0},           // side by side
      {Block(0, 0, 4, 4), Block(3, 3, 8, 8), 3.0, 0.0},           // overlapping
      {Block(0, 0, 2, 2), Block(8, 0, 10, 2), 3.0, kNoDistance},  // beyond (int)(limit + 1)
      {Block(0, 0, 2, 2), Block(22, 0, 24, 2), 0.0, 19.0},        // no limit: measured anyway
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_DOUBLE_EQ(AreaGap(cases[i].a, cases[i].b, cases[i].limit), cases[i].gap) << "case " << i;
    // The gap must not depend on which area comes first, even where the limit cuts the search
    // short.
    EXPECT_DOUBLE_EQ(AreaGap(cases[i].b, cases[i].a, cases[i].limit), cases[i].gap) << "case " << i << " swapped";
  }
  // Corner to corner.
  EXPECT_NEAR(AreaGap(Block(0, 0, 2, 2), Block(5, 4, 7, 6), 0.0), std::sqrt(3.0 * 3.0 + 2.0 * 2.0) - 1.0, 1e-12);
}

TEST(AreaDistance, PointDistanceLooksOnlyNearThePointWithALimit) {
  const OSimpleArea a = Block(10, 10, 14, 14);
  EXPECT_DOUBLE_EQ(PointToOutlineDistance(7, 12, 0, a), 2.0);
  EXPECT_DOUBLE_EQ(PointToOutlineDistance(7, 12, 3, a), 2.0);
  EXPECT_DOUBLE_EQ(PointToOutlineDistance(12, 12, 0, a), 1.0);  // two from the nearest edge, less one
  // The nearest column is 10 pixels away, beyond the limit of 3; the next call drops the limit and
  // gets 10 - 1 = 9.
  EXPECT_EQ(PointToOutlineDistance(0, 12, 3, a), kNoDistance);
  EXPECT_DOUBLE_EQ(PointToOutlineDistance(0, 12, 0, a), 9.0);
}

TEST(AreaDistance, TouchNeedsAShareOfOneRowOrColumn) {
  // Two L-shapes whose boxes overlap but whose pixels never meet.
  OSimpleArea a = Block(0, 0, 9, 0);
  // The second argument is the one that grows: a becomes row 0 plus column 0, with a box of 10 by
  // 10 that is mostly empty.
  MergeAreaInto(Block(0, 0, 0, 9), a);
  OSimpleArea b = Block(5, 5, 9, 5);
  EXPECT_FALSE(AreasTouch(a, Block(5, 5, 9, 9)));
  // This block covers column 0 in rows 5 and 6, where the L has ink.
  EXPECT_TRUE(AreasTouch(a, Block(0, 5, 3, 6)));
  EXPECT_TRUE(AreasTouch(Block(6, 2, 6, 8), Block(5, 0, 7, 9)));  // taller than wide: by columns
  // Both lie in row 5, but columns 5 to 9 and 20 to 22 share nothing.
  EXPECT_FALSE(AreasTouch(b, Block(20, 5, 22, 5)));
}

TEST(AreaDistance, GrowByOneDilatesWithDiagonals) {
  OSimpleArea empty;
  EXPECT_EQ(GrowAreaByOne(empty), -3);
  EXPECT_FALSE(ORect::IsValid(empty.box));

  OSimpleArea dot = Block(3, 5, 3, 5);
  ASSERT_EQ(GrowAreaByOne(dot), 0);
  EXPECT_EQ(dot.box.top, 4);
  EXPECT_EQ(dot.box.left, 2);
  EXPECT_EQ(dot.box.right, 4);
  EXPECT_EQ(dot.box.bottom, 6);
  for (int32_t y = 4; y <= 6; ++y) {
    for (int32_t x = 2; x <= 4; ++x) EXPECT_TRUE(dot.ContainsPixel({x, y})) << x << "," << y;
  }
  // Two columns from the dot, so a single pass must not reach it.
  EXPECT_FALSE(dot.ContainsPixel({5, 5}));
  // Far from where the arrays started: they grow to keep up.
  for (int i = 0; i < 20; ++i) GrowAreaByOne(dot);
  // One pass above and 20 in the loop make 21 steps; this corner, at (-18, 26), is reached only if
  // every pass also grows diagonally.
  EXPECT_TRUE(dot.ContainsPixel({3 - 21, 5 + 21}));
}

TEST(AreaDistance, MergeUnitesAreasAndCopiesIntoAnEmptyOne) {
  const OSimpleArea src = Block(1, 1, 2, 2);
  OSimpleArea dst;
  ASSERT_EQ(MergeAreaInto(src, dst), 0);
  EXPECT_EQ(dst.box.right, 2);
  EXPECT_DOUBLE_EQ(dst.slantedBox.top, src.slantedBox.top);
  EXPECT_DOUBLE_EQ(dst.slantedBox.right, src.slantedBox.right);

  MergeAreaInto(Block(40, 30, 41, 31), dst);
  EXPECT_EQ(dst.box.left, 1);
  EXPECT_EQ(dst.box.bottom, 31);
  EXPECT_TRUE(dst.ContainsPixel({1, 1}));
  EXPECT_TRUE(dst.ContainsPixel({41, 31}));
  // Inside the united box but in neither block: merging joins pixels and does not fill the box.
  EXPECT_FALSE(dst.ContainsPixel({20, 15}));
  OSimpleArea before = dst;
  // An empty source has no valid box, which must not disturb the destination's.
  MergeAreaInto(OSimpleArea(), dst);
  EXPECT_EQ(dst.box.right, before.box.right);
}

TEST(AreaDistance, ScaleBy2DoublesEveryPixel) {
  OSimpleArea dot = Block(3, 5, 3, 5);
  // Pixel (x, y) becomes the four from (2x, 2y) to (2x + 1, 2y + 1), so (3, 5) covers columns 6 to
  // 7 and rows 10 to 11.
  ASSERT_EQ(ScaleAreaBy2(dot), 0);
  EXPECT_EQ(dot.box.top, 10);
  EXPECT_EQ(dot.box.left, 6);
  EXPECT_EQ(dot.box.right, 7);
  EXPECT_EQ(dot.box.bottom, 11);
  for (int32_t y = 10; y <= 11; ++y) {
    for (int32_t x = 6; x <= 7; ++x) EXPECT_TRUE(dot.ContainsPixel({x, y}));
  }
  EXPECT_FALSE(dot.ContainsPixel({8, 11}));
  OSimpleArea empty;
  // Unlike GrowAreaByOne, which returns -3 here, doubling an empty area counts as success.
  EXPECT_EQ(ScaleAreaBy2(empty), 0);
  EXPECT_FALSE(ORect::IsValid(empty.box));
}

TEST(AreaDistance, OutlinePointsFollowColumnsThenRowsAndHonourTheFilter) {
  std::vector<OPoint> points;
  CollectOutlinePoints(Block(0, 0, 1, 0), points, nullptr);
  // Two points for each of the two columns and two for the single row; a column one pixel high
  // still counts twice.
  ASSERT_EQ(points.size(), 6u);
  EXPECT_EQ(points[0].x, 0);
  EXPECT_EQ(points[2].x, 1);
  EXPECT_EQ(points[4].x, 0);  // the row's left end
  EXPECT_EQ(points[5].x, 1);
  points.clear();
  const OSimpleArea filter = Block(1, 0, 1, 0);
  CollectOutlinePoints(Block(0, 0, 1, 0), points, &filter);
  // Each pixel supplies three of the six points, two from its column and one from the row, and the
  // filter covers just one pixel.
  EXPECT_EQ(points.size(), 3u);
}

}  // namespace
}  // namespace ocr
