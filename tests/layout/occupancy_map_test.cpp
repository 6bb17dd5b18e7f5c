#include <gtest/gtest.h>

#include "layoutkit/geometry_text.h"

#include "layout/occupancy_map.h"
#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"

namespace layout {
namespace {

using namespace pagemodel;

using layoutkit::PageBuilder;

// Marks every text run of the page into a fresh map of its size.
void MarkAll(PageBuilder& page, PDFMap* map) {
  ASSERT_TRUE(map->Init(page.Page().pageWidth, page.Page().pageHeight));
  for (int i = 0; i < page.Page().GetCount(); ++i) map->MarkObject(page.Page().GetAt(i));
}

// Two columns of 12-point text, lines 300 twips apart, the second column
// starting `gap` twips after the first ends.
void TwoColumns(PageBuilder& page, int gap) {
  for (int line = 0; line < 5; ++line) {
    const int baseline = 1440 + line * 300;
    PDFTextRun* left = page.AddRun(u"aaaaaaaaaaaa", 1440, baseline);  // 1440 wide
    page.AddRun(u"bbbbbbbbbbbb", left->quad.p[1].x + gap, baseline);
  }
}

TEST(PageOccupancyMap, ColumnsSplitByTheGapThreshold) {
  struct Case {
    int gap;
    int regions;
  } cases[] = {{1440, 2}, {100, 1}};
  for (const Case& c : cases) {
    PageBuilder page;
    TwoColumns(page, c.gap);
    PDFMap map;
    MarkAll(page, &map);
    layoutkit::FakeDocument doc;
    map.FindRegions(&doc);
    EXPECT_EQ(map.GetGapThreshold(), 6);
    EXPECT_EQ(map.GetRegionCount(), c.regions) << c.gap;
  }
}

TEST(PageOccupancyMap, RulesAcrossGapsAndText) {
  PageBuilder page;
  TwoColumns(page, 1440);
  PDFMap map;
  MarkAll(page, &map);
  // A 2-point rule across the empty strip between the columns, below the text.
  map.MarkRule(1440, 3000, 4400, 40);
  EXPECT_EQ(map.GetCell(150, 3000 / 20), kCellRule);
  // A rule through the text is not marked and is counted.
  map.MarkRule(1440, 1400, 4000, 20);
  EXPECT_EQ(map.GetCrossingCount(), 1);
  EXPECT_EQ(map.GetCell(100, 1400 / 20), kCellText);
  // Square and large shapes are no rules.
  map.MarkRule(8000, 8000, 100, 100);
  EXPECT_EQ(map.GetCell(8000 / 20, 8000 / 20), kCellEmpty);
  layoutkit::FakeDocument doc;
  map.FindRegions(&doc);
  EXPECT_EQ(map.GetRegionCount(), 2);
  EXPECT_EQ(doc.GetStatistic("map.ruleCrossings"), 1);
}

TEST(PageOccupancyMap, ThresholdFollowsTheMeanSize) {
  struct Case {
    int size;
    int threshold;
  } cases[] = {{1200, 12}, {40, 2}, {240, 6}, {480, 12}};
  for (const Case& c : cases) {
    PageBuilder page;
    page.AddRun(u"abc", 1000, 3000, c.size);
    page.AddRun(u"abc", 1000, 6000, c.size);
    PDFMap map;
    MarkAll(page, &map);
    map.FindRegions(nullptr);
    EXPECT_EQ(map.GetGapThreshold(), c.threshold) << c.size;
  }
}

TEST(PageOccupancyMap, RegionRectInTwips) {
  PageBuilder page;
  PDFTextRun* r = page.AddRun(u"a", 60, 200);
  r->quad = RectToQuad(RECT{60, 200, 100, 200});  // cells 3..5 x 10..10
  PDFTextRun* far = page.AddRun(u"a", 6000, 6000);
  far->quad = RectToQuad(RECT{6000, 6000, 6020, 6020});
  PDFMap map;
  MarkAll(page, &map);
  map.FindRegions(nullptr);
  ASSERT_EQ(map.GetRegionCount(), 2);
  RECT rect;
  ASSERT_TRUE(map.GetRegionRect(0, &rect));
  EXPECT_EQ(layoutkit::Text(rect), "60 200 120 220");
  EXPECT_FALSE(map.GetRegionRect(2, &rect));
  EXPECT_FALSE(map.GetRegionRect(-1, &rect));
}

TEST(PageOccupancyMap, MarginsAndEmptyPages) {
  PageBuilder page(1000, 1000);
  page.AddRun(u"ab", 100, 300);
  page.AddRun(u"ab", 100, 600);
  PDFMap map;
  MarkAll(page, &map);
  map.FindRegions(nullptr);
  EXPECT_EQ(map.GetCell(49, 0), kCellMargin);  // the empty column at the right edge
  EXPECT_EQ(map.GetCell(0, 25), kCellMargin);
  EXPECT_EQ(map.GetRegionCount(), 1);

  PageBuilder blank(1000, 1000);
  blank.AddRect(RECT{0, 0, 500, 500}, 0);
  blank.AddRun(u" ", 100, 300);  // white space is not marked
  PDFMap none;
  MarkAll(blank, &none);
  none.FindRegions(nullptr);
  EXPECT_EQ(none.GetRegionCount(), 0);

  PDFMap unsized;
  EXPECT_FALSE(unsized.Init(0, 100));
  unsized.MarkRule(0, 0, 100, 2);
  unsized.FindRegions(nullptr);
  EXPECT_EQ(unsized.GetRegionCount(), 0);
}

TEST(PageOccupancyMap, FillValues) {
  PDFMap map;
  ASSERT_TRUE(map.Init(200, 200));
  map.Fill(0, 0, 2, 2, 0);
  map.Fill(0, 0, 0, 0, 0);
  EXPECT_EQ(map.GetCell(0, 0), 2);          // value 0 counts up
  map.Fill(-5, -5, 100, 100, kCellRegion);  // clipped to the grid
  EXPECT_EQ(map.GetCell(9, 9), kCellRegion);
  map.Fill(2, 2, 6, 6, 5);
  EXPECT_EQ(map.GetCell(4, 4), 5);
  EXPECT_EQ(map.GetCell(2, 3), kCellFrame);  // odd rows of the left side
  EXPECT_EQ(map.GetCell(2, 4), 5);
  EXPECT_EQ(map.GetCell(3, 2), kCellFrame);  // odd columns of the top side
}

// Rows are searched many cells at a time: marks at the row ends and on
// either side of a word border must still bound the occupied area exactly.
TEST(PageOccupancyMap, OccupiedBoundsAtAnyColumn) {
  struct Case {
    int left, right;  // columns of the two marks, in a 50-column map
  } cases[] = {{0, 49}, {1, 48}, {7, 8}, {8, 15}, {9, 16}, {23, 40}, {47, 48}};
  for (const Case& c : cases) {
    PDFMap map;
    ASSERT_TRUE(map.Init(1000, 1000));
    map.Fill(c.left, 4, c.left, 4, kCellText);
    map.Fill(c.right, 9, c.right, 9, kCellText);
    map.FindRegions(nullptr);
    for (int column = 0; column < 50; ++column) {
      const bool inside = column >= c.left && column <= c.right;
      EXPECT_EQ(map.GetCell(column, 6) == kCellMargin, !inside) << c.left << " " << column;
    }
    EXPECT_EQ(map.GetCell(c.left, 3), kCellMargin);
    EXPECT_EQ(map.GetCell(c.right, 10), kCellMargin);
  }
}

// A run marks its line box, and its ink only where the ink reaches beyond
// the line box by more than a quarter of the box's height: a big operator's
// hang, not a parenthesis's dip nor an italic letter's overhang.
TEST(PageOccupancyMap, MarksInkFarBeyondTheLineBox) {
  const RECT line{1440, 1300, 1640, 1500};  // rows 65..74
  struct Case {
    const char* what;
    RECT ink;
    bool valid;
    int row;  // a row outside the line box, within the run's columns
    bool marked;
  } cases[] = {
      {"no ink box", {1440, 1300, 1640, 2000}, false, 90, false},
      {"hangs far below", {1440, 1300, 1640, 2000}, true, 90, true},
      {"rises far above", {1440, 800, 1640, 1500}, true, 45, true},
      {"dips below by a fifth", {1440, 1300, 1640, 1540}, true, 76, false},
      {"dips below by a third", {1440, 1300, 1640, 1570}, true, 76, true},
  };
  for (const Case& c : cases) {
    PageBuilder page;
    PDFTextRun* run = page.AddRun(u"T", 1440, 1440);
    run->fontBoxTwips = RectToQuad(line);
    run->fontBoxValid = 1;
    run->inkBoxTwips = RectToQuad(c.ink);
    run->inkBoxValid = c.valid ? 1 : 0;
    PDFMap map;
    MarkAll(page, &map);
    EXPECT_EQ(map.GetCell(77, 70), kCellText) << c.what;
    EXPECT_EQ(map.GetCell(77, c.row) == kCellText, c.marked) << c.what;
  }
  // Sideways the line box holds: ink beyond the advance marks nothing.
  PageBuilder page;
  PDFTextRun* run = page.AddRun(u"f", 1440, 1440);
  run->fontBoxTwips = RectToQuad(line);
  run->fontBoxValid = 1;
  run->inkBoxTwips = RectToQuad(RECT{1300, 1300, 1800, 1500});
  run->inkBoxValid = 1;
  PDFMap map;
  MarkAll(page, &map);
  EXPECT_NE(map.GetCell(68, 70), kCellText);
  EXPECT_NE(map.GetCell(86, 70), kCellText);
}

// A display formula: "z =" and a sum whose line box is its font's small
// ascent and descent, the sum's ink hanging a line below, and its limit
// "(i,j)" set under it. Marked by its ink, the sum reaches the limit and the
// formula is one block; by its line box alone the limit parts from it.
TEST(PageOccupancyMap, DisplaySumKeepsItsLimitInItsBlock) {
  for (const bool ink : {false, true}) {
    PageBuilder page;
    PDFTextRun* z = page.AddRun(u"z =", 2000, 1440);
    z->fontBoxTwips = RectToQuad(RECT{2000, 1272, 2400, 1493});
    z->fontBoxValid = 1;
    PDFTextRun* sum = page.AddRun(u"\u2211", 2500, 1200);
    sum->fontBoxTwips = RectToQuad(RECT{2500, 1190, 2800, 1340});  // cmex-like: 40/-600 at 12 pt
    sum->fontBoxValid = 1;
    sum->inkBoxTwips = RectToQuad(RECT{2510, 1200, 2790, 1700});
    sum->inkBoxValid = ink ? 1 : 0;
    PDFTextRun* limit = page.AddRun(u"(i,j)", 2450, 1820);
    limit->fontBoxTwips = RectToQuad(RECT{2450, 1720, 2850, 1870});
    limit->fontBoxValid = 1;
    PDFMap map;
    MarkAll(page, &map);
    map.FindRegions(nullptr);
    EXPECT_EQ(map.GetRegionCount(), ink ? 1 : 2) << ink;
  }
}

// A block of text takes in text up to two rows below it wherever that text
// starts within the block's columns, and not beyond them.
TEST(PageOccupancyMap, GrowsOverTextBelowWithinItsColumns) {
  struct Case {
    int column;
    int regions;
  } cases[] = {{3, 1}, {10, 1}, {11, 1}, {16, 1}, {40, 1}, {41, 2}};
  for (const Case& c : cases) {
    PDFMap map;
    ASSERT_TRUE(map.Init(2000, 1000));
    map.Fill(3, 10, 40, 11, kCellText);
    map.Fill(c.column, 13, c.column + 2, 13, kCellText);
    map.FindRegions(nullptr);
    ASSERT_EQ(map.GetRegionCount(), c.regions) << c.column;
    RECT rect;
    ASSERT_TRUE(map.GetRegionRect(0, &rect));
    EXPECT_EQ(rect.bottom, c.regions == 1 ? 280 : 240) << c.column;
  }
}

// A rule is linked up to the cell it hangs from with frame cells, which
// count as content when the occupied area is found. From above the grid
// (row -1) the link starts at the top row: nothing is written outside.
TEST(PageOccupancyMap, LinkRuleBelow) {
  struct Case {
    int row, firstFrame;
  } cases[] = {{2, 2}, {-1, 0}};
  for (const Case& c : cases) {
    PDFMap map;
    ASSERT_TRUE(map.Init(200, 200));
    map.MarkRule(60, 120, 20, 60);  // column 3, rows 6..8
    map.LinkRuleBelow(3, c.row);
    map.FindRegions(nullptr);
    for (int row = 0; row < 6; ++row)
      EXPECT_EQ(map.GetCell(3, row) == kCellFrame, row >= c.firstFrame) << c.row << " " << row;
    EXPECT_EQ(map.GetCell(3, 6), kCellRule);
  }
}

}  // namespace
}  // namespace layout
