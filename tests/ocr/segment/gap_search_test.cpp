// Blank lanes in components, the tests beside rules and the passes that
// split text blocks, on small drawn pages.
#include <gtest/gtest.h>

#include <vector>

#include "ocr/model/image.h"
#include "ocr/segment/gap_search.h"

namespace {

using ocr::ORect;
using ocr::RectList;

bool SameRect(const ORect& a, const ORect& b) {
  return a.top == b.top && a.left == b.left && a.right == b.right && a.bottom == b.bottom;
}

// A white grey page with black rectangles, measured as the page scan does.
class Drawing {
 public:
  Drawing(int w, int h) { image_.Create(ocr::kFormatGrey, nullptr, w, h, ocr::OColor::Grey(255)); }
  Drawing& Ink(const ORect& r, uint8_t level = 0) {
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x) image_.Row(y)[x] = level;
    return *this;
  }
  ocr::PageInk Measure() const {
    return ocr::PageInk(image_, ocr::OColor::Grey(255), false, ORect{0, 0, image_.width - 1, image_.height - 1});
  }

 private:
  ocr::OImage image_;
};

TEST(GapSearch, RowGapNeedsFiveRowsAndColumnGapOne) {
  const ORect r{10, 10, 109, 109};  // runs of half its height: 50 pixels
  for (int rows : {4, 5}) {
    Drawing d(120, 120);
    d.Ink(r).Ink({40, 20, 79, 39 + rows}, 255);
    int column = -1, row = -1;
    EXPECT_EQ(ocr::FindRowGap(d.Measure(), r, 0, 0, 0, column, row), rows == 5) << rows;
    if (rows == 5) {
      EXPECT_EQ(row, 40);
      EXPECT_EQ(column, 20);
    }
  }
  Drawing d(120, 120);
  d.Ink(r).Ink({20, 60, 60, 79}, 255);  // one blank column of 60 rows
  int column = -1, row = -1;
  ASSERT_TRUE(ocr::FindColumnGap(d.Measure(), r, 0, 0, 0, column, row));
  EXPECT_EQ(column, 60);
  EXPECT_EQ(row, 20);
  // Pixels at half the largest contrast are not background and make no run.
  Drawing half(120, 120);
  half.Ink(r, 1).Ink({20, 60, 60, 79}, 128);  // contrast 127 of at most 254
  EXPECT_FALSE(ocr::FindColumnGap(half.Measure(), r, 0, 0, 0, column, row));
}

TEST(GapSearch, BlankLinesBesideRules) {
  // Rows above a rule, from the rule outward: ink, blank, ink, then blank or ink.
  const ORect rule{50, 10, 100, 52};
  const ORect block{0, 10, 100, 99};
  for (bool fourthBlank : {true, false}) {
    Drawing d(110, 110);
    d.Ink(rule).Ink({49, 20, 30, 49}).Ink({47, 40, 42, 47});
    if (!fourthBlank) d.Ink({46, 60, 60, 46});
    EXPECT_EQ(ocr::HasBlankRowAbove(d.Measure(), rule, block, 5.0), fourthBlank);
  }
  // Columns left of a vertical rule: one blank column after the first is enough.
  const ORect v{10, 60, 61, 90};
  const ORect b{10, 20, 179, 90};
  Drawing touching(200, 100);
  touching.Ink(v).Ink({10, 30, 59, 90});
  EXPECT_FALSE(ocr::HasBlankColumnLeft(touching.Measure(), v, b, 10.0));
  Drawing gap(200, 100);
  gap.Ink(v).Ink({10, 30, 57, 90}).Ink({10, 59, 59, 90});
  EXPECT_TRUE(ocr::HasBlankColumnLeft(gap.Measure(), v, b, 10.0));
}

TEST(GapSearch, VerticalRuleSplitsOnlyWithBlankBesideIt) {
  const ORect v{10, 60, 61, 90};
  const ORect b{10, 20, 179, 90};
  // Text touching the rule on both sides stays one block.
  Drawing touching(200, 100);
  touching.Ink(v).Ink({10, 30, 59, 90}).Ink({10, 62, 170, 90});
  RectList blocks{b}, out;
  EXPECT_EQ(ocr::SplitAtVerticalRules(touching.Measure(), {v}, blocks, out, 10.0), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(SameRect(out[0], b));
  // A blank column two away from the rule cuts off the left piece.
  Drawing gap(200, 100);
  gap.Ink(v).Ink({10, 30, 57, 90}).Ink({10, 59, 59, 90}).Ink({10, 62, 170, 90});
  out.clear();
  EXPECT_EQ(ocr::SplitAtVerticalRules(gap.Measure(), {v}, blocks, out, 10.0), 255);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(SameRect(out[0], ORect{10, 20, 58, 90}));
  EXPECT_TRUE(SameRect(out[1], ORect{10, 63, 179, 90}));
  // Without rules the blocks pass unchanged.
  out.clear();
  EXPECT_EQ(ocr::SplitAtVerticalRules(gap.Measure(), {}, blocks, out, 10.0), 0);
  EXPECT_EQ(out.size(), 1u);
}

TEST(GapSearch, HorizontalRuleAsThickAsALineIsNoRule) {
  const ORect b{10, 10, 189, 189};
  for (int thickness : {15, 20}) {
    const ORect rule{60, 10, 189, 59 + thickness};
    Drawing d(200, 200);
    d.Ink(rule).Ink({12, 12, 187, 40}).Ink({100, 12, 187, 180});
    RectList blocks{b}, out;
    const uint8_t changed = ocr::SplitAtHorizontalRules(d.Measure(), {rule}, blocks, out, 10.0);
    if (thickness == 15) {
      EXPECT_EQ(changed, 0);
      ASSERT_EQ(out.size(), 1u);
    } else {
      EXPECT_EQ(changed, 255);
      ASSERT_EQ(out.size(), 2u);
      EXPECT_TRUE(SameRect(out[0], ORect{10, 10, 189, 50}));
      EXPECT_TRUE(SameRect(out[1], ORect{89, 10, 189, 189}));
    }
  }
}

TEST(GapSearch, HorizontalRuleWithPrintOnItsRowsIsPartOfTheLine) {
  // Paragraphs above and below a thin rule; the rule either stands alone
  // (a speck beside it is no print) or draws out a line of text beside it,
  // which a cut at its rows would drop.
  const ORect b{10, 10, 189, 189};
  struct Case {
    ORect rule;
    std::vector<ORect> beside;
    size_t pieces;
  };
  const std::vector<Case> cases{
      {{62, 12, 187, 64}, {}, 2},                    // alone on its rows: a separator
      {{62, 40, 187, 64}, {{63, 20, 64, 21}}, 2},    // a speck of noise beside it
      {{62, 90, 187, 64}, {{56, 12, 80, 70}}, 1},    // a heading ends in it
      {{62, 12, 100, 64}, {{56, 120, 187, 70}}, 1},  // a line starts after it
  };
  for (const Case& c : cases) {
    Drawing d(200, 200);
    d.Ink({12, 12, 187, 40}).Ink(c.rule).Ink({100, 12, 187, 180});
    for (const ORect& r : c.beside) d.Ink(r);
    RectList blocks{b}, out;
    const uint8_t changed = ocr::SplitAtHorizontalRules(d.Measure(), {c.rule}, blocks, out, 10.0);
    EXPECT_EQ(out.size(), c.pieces) << c.rule.left;
    EXPECT_EQ(changed, c.pieces == 1 ? 0 : 255) << c.rule.left;
    if (c.pieces == 1 && !out.empty()) {
      EXPECT_TRUE(SameRect(out[0], b));
    }
  }
}

TEST(GapSearch, ColumnsAndRowBands) {
  // Two columns 24 blank columns apart on a page 320 wide (gap W / 16 = 20)
  // in a block lower than 7 Hc: two pieces in the first pass.
  Drawing d(320, 100);
  d.Ink({20, 20, 140, 50}).Ink({20, 165, 300, 50});
  RectList blocks{{10, 10, 309, 60}}, out;
  EXPECT_EQ(ocr::SplitIntoColumns(d.Measure(), blocks, out, 10.0, 0), 255);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(SameRect(out[0], ORect{10, 19, 143, 60}));
  EXPECT_TRUE(SameRect(out[1], ORect{10, 164, 303, 60}));

  // Blocks narrower than half a character height are dropped.
  blocks = {{10, 10, 13, 60}};
  out.clear();
  ocr::SplitIntoColumns(d.Measure(), blocks, out, 10.0, 0);
  EXPECT_TRUE(out.empty());

  // Bands: two paragraphs 20 blank rows apart split; a block lower than 5 Hc stays whole.
  Drawing p(200, 200);
  p.Ink({20, 20, 180, 70}).Ink({91, 20, 180, 150});
  blocks = {{15, 15, 185, 160}};
  out.clear();
  EXPECT_EQ(ocr::SplitIntoRowBands(p.Measure(), blocks, out, 10.0), 255);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].top, 19);
  EXPECT_LT(out[0].bottom, 91);
  EXPECT_EQ(out[1].top, 90);
  blocks = {{15, 15, 185, 63}};
  out.clear();
  EXPECT_EQ(ocr::SplitIntoRowBands(p.Measure(), blocks, out, 10.0), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(SameRect(out[0], ORect{15, 15, 185, 63}));
}

TEST(GapSearch, MarksHangingLeftOfTheTextStayWithIt) {
  // Two list items in a low block (gap W / 16 = 20): a mark at the left, 34
  // blank columns, the item's text. A mark column too narrow to stand as a
  // column of its own (1.2 Hc) is the items' bullets and starts the text's
  // piece; a wider one is a column.
  struct Case {
    const char* name;
    int markWidth;
    size_t pieces;
  };
  for (const Case& c : {Case{"bullets", 6, 1}, Case{"narrow column", 15, 2}}) {
    Drawing d(320, 100);
    for (int y : {20, 40}) d.Ink({y + 4, 20, 19 + c.markWidth, y + 9}).Ink({y, 54 + c.markWidth, 300, y + 10});
    RectList blocks{{10, 10, 309, 60}}, out;
    EXPECT_EQ(ocr::SplitIntoColumns(d.Measure(), blocks, out, 10.0, 0), 255) << c.name;
    ASSERT_EQ(out.size(), c.pieces) << c.name;
    EXPECT_LE(out[0].left, 20) << c.name;
    EXPECT_GE(out.back().right, 300) << c.name;
  }
}

TEST(GapSearch, LeaderDotsKeepATitleWithItsPageNumber) {
  // Fifteen contents lines 14 rows apart in a block taller than 20 Hc (gap
  // 0.6 Hc = 6): a title, four dots 15 columns apart, a page number. Dots
  // that line up from line to line are a leader and the block stays whole;
  // specks on no common rows do not bridge the gaps, and the title and the
  // number part as two columns (the specks, too narrow for a block, go).
  struct Case {
    const char* name;
    bool aligned;
    size_t pieces;
  };
  for (const Case& c : {Case{"leader", true, 1}, Case{"specks", false, 2}}) {
    Drawing d(260, 250);
    for (int i = 0; i < 15; ++i) {
      const int y = 20 + 14 * i;
      d.Ink({y, 20, 120, y + 6}).Ink({y, 200, 212, y + 6});
      for (int k = 0; k < 4; ++k)
        if (c.aligned || i % 4 == k) d.Ink({y + 4, 135 + 15 * k, 137 + 15 * k, y + 6});
    }
    RectList blocks{{10, 10, 240, 235}}, out;
    ocr::SplitIntoColumns(d.Measure(), blocks, out, 10.0, 1);
    ASSERT_EQ(out.size(), c.pieces) << c.name;
    // The first piece starts at the titles; it reaches the numbers only when whole.
    EXPECT_LE(out[0].left, 20) << c.name;
    if (c.pieces == 1) EXPECT_GE(out[0].right, 212);
    if (c.pieces == 2) EXPECT_LT(out[0].right, 135);
  }
}

TEST(GapSearch, TheRestOfLongLinesIsNoColumn) {
  // Fifteen lines 14 rows apart in a block taller than 20 Hc (gap 0.6 Hc =
  // 6), 20..120 wide but line 1, 20..60; right of them, `gap` blank columns
  // away, words on some lines. Lines that each go on across less than a
  // low block's column gap (2.7 Hc) keep their words; a word with no line
  // beside it, or farther away, stands in a column.
  struct Case {
    const char* name;
    int gap;
    std::vector<int> lines;
    size_t pieces;
  };
  for (const Case& c : {Case{"one line", 10, {0}, 1}, Case{"two lines", 10, {0, 2}, 1},
                        Case{"beside a short line", 10, {0, 1}, 2}, Case{"far", 30, {0}, 2}}) {
    Drawing d(320, 250);
    for (int i = 0; i < 15; ++i) d.Ink({20 + 14 * i, 20, i == 1 ? 60 : 120, 26 + 14 * i});
    for (int i : c.lines) d.Ink({20 + 14 * i, 121 + c.gap, 200, 26 + 14 * i});
    RectList blocks{{10, 10, 300, 235}}, out;
    ocr::SplitIntoColumns(d.Measure(), blocks, out, 10.0, 0);
    ASSERT_EQ(out.size(), c.pieces) << c.name;
    EXPECT_LE(out[0].left, 20) << c.name;
    EXPECT_EQ(out[0].right >= 200, c.pieces == 1) << c.name;
  }
}

TEST(GapSearch, TextAroundALargePictureIsCutIntoFourPieces) {
  const ORect picture{80, 80, 159, 159};
  Drawing d(240, 240);
  d.Ink(picture)
      .Ink({12, 12, 55, 227})     // left of it
      .Ink({12, 185, 227, 227})   // right
      .Ink({12, 85, 155, 55})     // above
      .Ink({185, 85, 155, 227});  // below
  const ocr::PageInk ink = d.Measure();
  ORect a{10, 10, 229, 229};
  RectList out;
  uint8_t cut = 0;
  ocr::CutTextLeftOf(ink, picture, a, out, 20, 10, cut);
  ocr::CutTextRightOf(ink, picture, a, out, 20, 10, cut);
  ocr::CutTextAbove(ink, picture, a, out, 20, 10, cut);
  ocr::CutTextBelow(ink, picture, a, out, 20, 10, cut);
  EXPECT_EQ(cut, 255);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_TRUE(SameRect(out[0], ORect{10, 10, 70, 229}));
  EXPECT_TRUE(SameRect(out[1], ORect{10, 169, 229, 229}));
  EXPECT_TRUE(SameRect(out[2], ORect{10, 71, 168, 70}));
  EXPECT_TRUE(SameRect(out[3], ORect{169, 71, 168, 229}));

  // Text right up to the picture leaves the block as it is.
  Drawing full(240, 240);
  full.Ink(picture).Ink({12, 12, 227, 227});
  ORect whole{10, 10, 229, 229};
  out.clear();
  cut = 0;
  ocr::CutTextLeftOf(full.Measure(), picture, whole, out, 20, 10, cut);
  EXPECT_EQ(cut, 0);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(SameRect(whole, ORect{10, 10, 229, 229}));
}

}  // namespace
