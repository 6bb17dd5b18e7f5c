/*
 * Builds small ruled tables cell by cell and checks the rectangles, spans, border repairs, merges
 * and copies that PDFTable derives from them. The table keeps one current cell, set by AddCell and
 * SelectCell, and the cell setters and getters act on it, so the order of calls matters
 * throughout. Grid supplies regular tables whose expected numbers can be worked out from its 1000
 * x 500 cells and 20-twip rules. Text reaches a cell through its domain, which PageBuilder fills.
 */
#include <gtest/gtest.h>

#include "layoutkit/geometry_text.h"

#include <memory>

#include "layoutkit/page_builder.h"
#include "pagemodel/table.h"

namespace pagemodel {
namespace {

// The position is the rule's top left corner, so a vertical rule at x = 1000 with w = 20 covers
// 1000 to 1020 and has its centre line at 1010.
RuleSegment Rule(int x, int y, int w, int h, COLORREF colour = 0) {
  RuleSegment r;
  r.x = x;
  r.y = y;
  r.width = w;
  r.height = h;
  r.colour = colour;
  return r;
}

// A ruled grid of rows x columns cells of 1000 x 500 twips at (1000, 1000),
// with 20-twip rules and the leading rules the recogniser gives each cell.
std::unique_ptr<PDFTable> Grid(int rows, int columns, bool bottoms = true) {
  auto t = std::make_unique<PDFTable>();
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      // The new cell becomes the current one, and the setters below apply to it.
      t->AddCell(r, c);
      const int x = 1000 + c * 1000, y = 1000 + r * 500;
      const RuleSegment left = Rule(x, y, 20, 500), top = Rule(x, y, 1000, 20);
      // Both are 20 x 20 stubs that end where the cell's corner begins. For cell (0, 0) they lie
      // at (1000, 980) and (980, 1000), which is why outer bounds start at 980 and not at 1000.
      const RuleSegment leadV = Rule(x, y - 20, 20, 20), leadH = Rule(x - 20, y, 20, 20);
      t->SetCellLeadingRules(&leadV, &leadH);
      t->SetCellLeftBorder(&left);
      t->SetCellTopBorder(&top);
      // This lies exactly where the next column's left rule goes, so neighbouring cells each hold
      // their own copy of the shared edge.
      const RuleSegment right = Rule(x + 1000, y, 20, 500);
      t->SetCellRightBorder(&right);
      if (bottoms) {
        const RuleSegment bottom = Rule(x, y + 500, 1000, 20);
        t->SetCellBottomBorder(&bottom);
      }
      t->SetCellGridRow(r);
      t->SetCellGridColumn(c);
    }
  return t;
}

TEST(PageTable, AddingCells) {
  PDFTable t;
  EXPECT_TRUE(t.synthetic);
  EXPECT_TRUE(t.AddCell(2, 3));
  // The counts follow the highest index, not the number of cells: one cell at (2, 3) gives three
  // rows and four cells in row 2, while row 0 stays at 0.
  EXPECT_EQ(t.GetRowCount(), 3);
  EXPECT_EQ(t.GetCellCountInRow(2), 4);
  EXPECT_EQ(t.GetCellCountInRow(0), 0);
  EXPECT_TRUE(t.AddCell(0, 0));
  EXPECT_FALSE(t.AddCell(2, 3));  // exists: selected instead
  EXPECT_EQ(t.GetCurrentCell()->GetRow(), 2);
  // A failed selection clears the current cell instead of keeping the old one, so the getters
  // below answer -1, false and null.
  EXPECT_EQ(t.SelectCell(5, 5), -1);
  EXPECT_EQ(t.GetCellRowSpan(), -1);  // nothing current
  RECT r;
  EXPECT_FALSE(t.GetCellBounds(&r));
  EXPECT_EQ(t.GetCurrentCellDomain(), nullptr);
}

TEST(PageTable, BottomBorderTrimsATopBorderReachingIt) {
  // In the first case the top rule runs from 900 to 1100, across the bottom rule at 1000, and is
  // cut to 70 so that it ends at 970. The second runs from 980 to 1020 but starts only 20 above
  // the bottom rule, and keeps its 40. The third ends at 980, short of the bottom rule, and is
  // left alone.
  struct Case {
    int topThickness, startAbove, expected;
  } cases[] = {{200, 100, 70}, {40, 20, 40}, {40, 60, 40}};
  for (const Case& c : cases) {
    CTableCell cell(0, 0);
    const RuleSegment top = Rule(0, 1000 - c.startAbove, 500, c.topThickness);
    const RuleSegment bottom = Rule(0, 1000, 500, 20);
    cell.SetTopBorder(&top);
    cell.SetBottomBorder(&bottom);
    EXPECT_EQ(cell.TopBorder().height, c.expected) << c.topThickness;
  }
}

TEST(PageTable, CellRectangles) {
  auto t = Grid(1, 1);
  RECT bounds, centre, inner;
  t->SelectCell(0, 0);
  ASSERT_TRUE(t->GetCellBounds(&bounds));
  ASSERT_TRUE(t->GetCellCentreRect(&centre));
  ASSERT_TRUE(t->GetCellRect(&inner));
  // The outer edges of the rules: 2000 + 20 on the right and 1500 + 20 at the bottom. The inner
  // rectangle below takes the facing edges instead, 1020 to 2000 across.
  EXPECT_EQ(layoutkit::Text(bounds), "980 980 2020 1520");
  EXPECT_EQ(layoutkit::Text(centre), "1010 1010 2010 1510");  // the borders' centre lines
  EXPECT_EQ(layoutkit::Text(inner), "1020 1020 2000 1500");
  // This is the distance from rule to rule, neither the outer 540 nor the inner 480.
  EXPECT_EQ(t->GetCurrentCell()->GetHeight(), 500);
  int x = 0, y = 0;
  ASSERT_TRUE(t->GetOrigin(&x, &y));
  EXPECT_EQ(x, 1000);
  EXPECT_EQ(y, 1000);
  EXPECT_TRUE(t->IsCurrentCellBoxed());
  EXPECT_EQ(t->GetMaxBorderWidth(), 20);
}

TEST(PageTable, CellRecordForTheWriter) {
  auto t = Grid(1, 1, false);
  t->SelectCell(0, 0);
  t->GetCurrentCellDomain()->backgroundColour = 0x00FF00;
  t->SetCellColSpan(1);
  MSWordTableCell info;
  ASSERT_TRUE(t->GetCellInfo(&info));
  EXPECT_EQ(info.left, 1010);  // the centres of the left and right borders
  EXPECT_EQ(info.right, 2010);
  EXPECT_EQ(info.backgroundColor, 0x00FF00u);
  // Index 1 is the top border and 3 the bottom one. Grid left the bottom out here, so that entry
  // is absent with width 0 while the record as a whole still succeeds.
  EXPECT_TRUE(info.borderPresent[1]);
  EXPECT_EQ(info.borderWidth[1], 20);  // the top border's height
  EXPECT_FALSE(info.borderPresent[3]);
  EXPECT_EQ(info.borderWidth[3], 0);
  // No row span was set, so 1 is what a plain cell reports.
  EXPECT_EQ(info.rowSpan, 1);
  PDFTable empty;
  EXPECT_FALSE(empty.GetCellInfo(&info));
}

TEST(PageTable, SpansAndColumnCounts) {
  auto full = Grid(2, 3);
  EXPECT_EQ(full->GetColumnCount(), 3);
  EXPECT_TRUE(full->ValidateSpans());
  // From column 1 a span of 3 needs columns 1 to 3, but the row has only 0 to 2.
  full->SelectCell(0, 1);
  full->SetCellColSpan(3);  // runs past the row's end
  EXPECT_FALSE(full->ValidateSpans());
  auto ragged = Grid(1, 3);
  ragged->AddCell(1, 0);
  ragged->AddCell(1, 1);
  // Rows of three and two cells have no common column count, which is reported as 0, the same
  // answer as for an empty table.
  EXPECT_EQ(ragged->GetColumnCount(), 0);
  EXPECT_FALSE(ragged->ValidateSpans());
  auto holed = Grid(1, 1);
  holed->AddCell(0, 2);  // column 1 missing
  EXPECT_FALSE(holed->ValidateSpans());
  PDFTable empty;
  EXPECT_EQ(empty.GetColumnCount(), 0);
}

TEST(PageTable, CompleteBordersAddsMissingBottoms) {
  auto t = Grid(2, 2, false);
  ASSERT_TRUE(t->CompleteBorders());
  t->SelectCell(0, 1);
  ASSERT_TRUE(t->GetCurrentCell()->HasBottomBorder());
  EXPECT_EQ(t->GetCurrentCell()->BottomBorder().height, 20);
  // The position and height are those of the top border of the cell below, (1, 1).
  EXPECT_EQ(t->GetCurrentCell()->BottomBorder().y, 1500);
  t->SelectCell(1, 0);
  EXPECT_FALSE(t->GetCurrentCell()->HasBottomBorder());  // no row below it
  // A cell whose leading rule does not run into its top border fails.
  auto broken = Grid(1, 1);
  broken->SelectCell(0, 0);
  // The vertical piece ends at y = 920, 80 above the top border, and the horizontal one at x =
  // 520, 480 left of the cell.
  const RuleSegment v = Rule(1000, 900, 20, 20), h = Rule(500, 1000, 20, 20);
  broken->SetCellLeadingRules(&v, &h);
  EXPECT_FALSE(broken->CompleteBorders());
}

TEST(PageTable, MergedCellsAndRowSpans) {
  auto t = Grid(2, 2);
  t->SelectCell(0, 0);
  t->SetCellRowSpan(2);
  RECT merged;
  ASSERT_TRUE(t->GetCellContentRect(&merged));
  // Without the span the content would end at 1500, at the cell's own bottom rule.
  EXPECT_EQ(merged.bottom, 2000);  // the inner bottom of the cell below
  EXPECT_EQ(t->FindMergeEndCell(), t->GetCell(t->FindCell(1, 0)));
  // Marks the cells under a span as covered, here (1, 0) but not its neighbour (1, 1), and leaves
  // the current cell as it was.
  t->PropagateRowSpans();
  EXPECT_TRUE(t->GetCell(t->FindCell(1, 0))->IsCovered());
  EXPECT_FALSE(t->GetCell(t->FindCell(1, 1))->IsCovered());
  EXPECT_EQ(t->GetCurrentCell(), t->GetCell(t->FindCell(0, 0)));
}

TEST(PageTable, BorderBoundsWidenTheValuesPassedIn) {
  auto t = Grid(2, 2);
  // The values go in as well as out, so a caller has to seed them. The left value stays 0 because
  // it is already below 980, the top shrinks from 5000 to 980, and the other two grow to 3000 + 20
  // and 2000 + 20.
  int l = 0, top = 5000, r = 0, b = 0;
  ASSERT_TRUE(t->GetBorderBounds(&l, &top, &r, &b));
  EXPECT_EQ(l, 0);
  EXPECT_EQ(top, 980);
  EXPECT_EQ(r, 3020);
  EXPECT_EQ(b, 2020);
  PDFTable bare;
  bare.AddCell(0, 0);
  EXPECT_FALSE(bare.GetBorderBounds(&l, &top, &r, &b));
}

TEST(PageTable, SimpleGridNeedsOneLineInEveryCell) {
  layoutkit::PageBuilder page;
  auto t = Grid(1, 2);
  EXPECT_TRUE(t->IsSimpleGrid());  // empty cells hold no second line
  t->SelectCell(0, 0);
  page.AddLine(u"ab", 1100, 1300, 240, t->GetCurrentCellDomain());
  EXPECT_TRUE(t->IsSimpleGrid());  // one filled cell beside an empty one
  t->SelectCell(0, 1);
  page.AddLine(u"ab", 2100, 1300, 240, t->GetCurrentCellDomain());
  EXPECT_TRUE(t->IsSimpleGrid());
  t->SelectCell(0, 1);
  // An x of 1500 falls within the first cell, yet the text counts for cell (0, 1): the domain
  // passed in decides, not the position.
  page.AddLine(u"cd", 1500, 1300, 240, t->GetCurrentCellDomain());  // same line again
  EXPECT_FALSE(t->IsSimpleGrid());
}

TEST(PageTable, CloneCopiesCellsAndContent) {
  layoutkit::PageBuilder page;
  auto t = Grid(1, 2);
  t->SelectCell(0, 1);
  page.AddLine(u"ab", 2100, 1300, 240, t->GetCurrentCellDomain());
  std::unique_ptr<PDFObject> c(t->Clone());
  ASSERT_TRUE(c);
  auto* copy = static_cast<PDFTable*>(c.get());
  EXPECT_EQ(copy->GetType(), kTypeTable);
  EXPECT_EQ(copy->GetCellCount(), 2);
  // The selection is copied too: cell (0, 1) was current in the source.
  EXPECT_EQ(copy->GetCurrentCell()->GetColumn(), 1);
  PDFObjectDomain* content = copy->GetCurrentCellDomain();
  ASSERT_EQ(content->GetCount(), 2);
  // The copies are new objects linked to each other, not to the originals.
  EXPECT_NE(content->GetAt(0), t->GetCurrentCellDomain()->GetAt(0));
  EXPECT_EQ(content->GetAt(0)->next, content->GetAt(1));
  // A cell whose content cannot be copied fails the whole copy.
  PDFImage* img = page.AddImage(RECT{0, 0, 5, 5}, false, t->GetCurrentCellDomain());
  img->record = nullptr;
  EXPECT_EQ(t->Clone(), nullptr);
}

}  // namespace
}  // namespace pagemodel
