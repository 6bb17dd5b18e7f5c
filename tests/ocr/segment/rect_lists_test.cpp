// Rectangle lists of localisation: overlap, skipping, merging rules,
// grouping pictures, chaining lines and the two filters.
#include <gtest/gtest.h>

#include "ocr/segment/rect_lists.h"

namespace {

using ocr::ORect;
using ocr::RectList;

bool Same(const ORect& a, const ORect& b) {
  return a.top == b.top && a.left == b.left && a.right == b.right && a.bottom == b.bottom;
}

TEST(RectLists, OverlapAndSkipping) {
  const ORect a{0, 0, 9, 9};
  EXPECT_EQ(ocr::OverlapPercent(a, a), 100);
  EXPECT_EQ(ocr::OverlapPercent(a, ORect{9, 9, 18, 18}), 1);                      // one corner pixel of 100
  EXPECT_EQ(ocr::OverlapPercent(ORect{0, 0, 19, 19}, ORect{19, 19, 30, 30}), 0);  // one of 400
  EXPECT_EQ(ocr::OverlapPercent(ORect{0, 0, 0, 0}, ORect{0, 0, 0, 0}), 100);
  EXPECT_EQ(ocr::OverlapPercent(a, ORect{20, 20, 30, 30}), -1);
  EXPECT_EQ(ocr::OverlapPercent(a, ORect{0, 5, 14, 9}), 50);

  const RectList list{{0, 10, 20, 5}, {0, 18, 30, 5}};
  int x = 12;
  EXPECT_TRUE(ocr::SkipPastRects(list, x, 2, ocr::kSkipRight));
  EXPECT_EQ(x, 31);  // the first move lands in the second rectangle
  x = 25;
  EXPECT_TRUE(ocr::SkipPastRects(list, x, 2, ocr::kSkipLeft));
  EXPECT_EQ(x, 17);
  x = 12;
  EXPECT_FALSE(ocr::SkipPastRects(list, x, 9, ocr::kSkipRight));
  EXPECT_EQ(x, 12);
  x = 12;
  EXPECT_TRUE(ocr::SkipPastTables({}, list, x, 2, ocr::kSkipRight));
  EXPECT_EQ(x, 31);
}

TEST(RectLists, RulesOneAboveTheOtherMergeBelowTwoLineHeights) {
  const double hc = 10;  // joins below a gap of floor(2 x 10 + 0.5) = 20
  for (int gap : {19, 20}) {
    RectList rules{{0, 100, 102, 50}, {50 + gap, 100, 102, 150}};
    EXPECT_EQ(ocr::MergeNearRects(rules, hc), 0);
    EXPECT_EQ(rules.size(), gap < 20 ? 1u : 2u) << gap;
    if (rules.size() == 1) EXPECT_TRUE(Same(rules[0], ORect{0, 100, 102, 150}));
  }
  RectList empty;
  EXPECT_EQ(ocr::MergeNearRects(empty, hc), -1);
  RectList overlapping{{0, 0, 100, 4}, {2, 50, 200, 6}, {300, 300, 310, 310}};
  ocr::MergeNearRects(overlapping, hc);
  ASSERT_EQ(overlapping.size(), 2u);
  EXPECT_TRUE(Same(overlapping[0], ORect{0, 0, 200, 6}));

  RectList listed{{1, 1, 2, 2}, {3, 3, 4, 4}, {5, 5, 6, 6}};
  EXPECT_EQ(ocr::RemoveListedRects(listed, {{3, 3, 4, 4}}, {{5, 5, 6, 6}, {7, 7, 7, 7}}), 0);
  ASSERT_EQ(listed.size(), 1u);
}

TEST(RectLists, LargeBlocksBecomePictures) {
  const double hc = 10;
  RectList out;
  // 2.9 Hc high: not written; a picture with a caption-sized piece below it
  // joins it; a piece inside it disappears.
  RectList in{{0, 0, 100, 28}, {100, 100, 300, 300}, {150, 150, 160, 160}, {305, 100, 295, 320}};
  EXPECT_EQ(ocr::GroupLargeBlocks(1000, 1000, in, out, hc), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(Same(out[0], ORect{100, 100, 300, 320}));

  // A union that would cover 70 % of the page is not made.
  out.clear();
  RectList big{{10, 10, 990, 700}, {705, 10, 990, 990}};
  ocr::GroupLargeBlocks(1000, 1000, big, out, hc);
  ASSERT_GE(out.size(), 1u);
  EXPECT_TRUE(Same(out[0], big[0]));
  EXPECT_EQ(ocr::GroupLargeBlocks(1000, 1000, {}, out, hc), -1);
}

TEST(RectLists, ChainingAndFilters) {
  const double hc = 10;  // lines chain across gaps below 32
  for (int gap : {31, 32}) {
    RectList out;
    ocr::ChainTextLines({{0, 0, 500, 20}, {20 + gap, 10, 480, 60}, {500, 0, 500, 520}}, out, hc);
    EXPECT_EQ(out.size(), gap < 32 ? 2u : 3u) << gap;
  }

  RectList chars{{0, 0, 5, 9}, {0, 10, 15, 9}, {0, 20, 25, 29}};
  double h = 16.67;
  ocr::FilterCharacterHeights(chars, h, 300);
  EXPECT_EQ(chars.size(), 2u);
  EXPECT_NEAR(h, (16.67 + 10) / 2, 1e-9);
  // Every character dropped: no 0 / 0, the old height stays; without one, a 6-point line.
  RectList far{{0, 0, 5, 99}};
  ocr::FilterCharacterHeights(far, h, 300);
  EXPECT_NEAR(h, (16.67 + 10) / 2, 1e-9);
  RectList far2{{0, 0, 5, 99}};
  double none = 0;
  ocr::FilterCharacterHeights(far2, none, 300);
  EXPECT_EQ(none, 25);

  // Blocks of 100 x 100 with an inner picture leaving 16 % or 20 %; one mostly over a table.
  const RectList text{{0, 0, 99, 99}, {200, 0, 99, 299}, {400, 0, 99, 499}};
  const RectList pictures{{0, 0, 99, 83}, {200, 0, 99, 279}};
  RectList out;
  EXPECT_EQ(ocr::FilterTextBlocks(text, pictures, {}, out), -1);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].top, 200);
  ocr::FilterTextBlocks(text, pictures, {{450, 0, 200, 600}}, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].top, 200);
}

}  // namespace
