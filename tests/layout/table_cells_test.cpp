#include "layout/table_cells.h"

#include <gtest/gtest.h>

#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"

namespace {

using namespace pagemodel;

RuleSegment Rule(int x, int y, int w, int h) {
  RuleSegment r;
  r.x = x;
  r.y = y;
  r.width = w;
  r.height = h;
  return r;
}

// Two rows of two cells: columns 1000-3000-5000, rows 1000-2000-3000,
// borders 10 twips thick.
void AddGrid(PDFTable& t) {
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      const int x = 1000 + 2000 * c, y = 1000 + 1000 * r;
      const RuleSegment left = Rule(x, y, 10, 1000), right = Rule(x + 2000, y, 10, 1000);
      const RuleSegment top = Rule(x, y, 2000, 10), bottom = Rule(x, y + 1000, 2000, 10);
      t.AddCell(r, c);
      t.SetCellLeftBorder(&left);
      t.SetCellRightBorder(&right);
      t.SetCellTopBorder(&top);
      t.SetCellBottomBorder(&bottom);
    }
}

int Count(const PDFObjectDomain& d, int type) {
  int n = 0;
  for (int i = 0; i < d.GetCount(); ++i) n += d.GetAt(i)->GetType() == type;
  return n;
}

PDFObjectDomain& Cell(PDFTable& t, int row, int column) {
  return *t.GetCell(t.FindCell(row, column))->GetContentDomain();
}

TEST(TableCells, ContentGoesToTheCellItLiesIn) {
  layoutkit::FakeDocument doc;
  layoutkit::PageBuilder page(12240, 15840, &doc);
  PDFTable& t = *new PDFTable;
  t.SetDocument(&doc);
  ASSERT_TRUE(page.Page().Add(&t));
  AddGrid(t);
  page.AddRun(u"inside", 1200, 1500, 240, &t);
  // Most of this run lies in the second cell of the first row.
  page.AddRun(u"across the border", 2800, 1500, 240, &t);
  page.AddImage(RECT{3500, 2200, 4000, 2600}, false, &t);
  // A drawing across both rows belongs to no cell.
  page.AddRect(RECT{1100, 1100, 1200, 2900}, 0x00FF00, kNoColour, &t);
  layout::DistributeContentToCells(t);
  EXPECT_EQ(Cell(t, 0, 0).CountPlainTextChars(), 6);
  EXPECT_EQ(Cell(t, 0, 1).CountPlainTextChars(), 17);
  EXPECT_EQ(Count(Cell(t, 1, 1), kTypeImage), 1);
  EXPECT_EQ(Count(t, kTypeShape), 1);
  EXPECT_EQ(t.GetCount(), 1);
  for (int i = 0; i < t.GetCellCount(); ++i) EXPECT_TRUE(t.GetCell(i)->GetContentDomain()->IsTextBox()) << i;
}

TEST(TableCells, RowFillBecomesTheCellsBackground) {
  layoutkit::FakeDocument doc;
  layoutkit::PageBuilder page(12240, 15840, &doc);
  PDFTable& t = *new PDFTable;
  t.SetDocument(&doc);
  ASSERT_TRUE(page.Page().Add(&t));
  AddGrid(t);
  // A grey band behind the second row, text in every cell.
  page.AddRect(RECT{1000, 2000, 5010, 3010}, 0xC0C0C0, kNoColour, &t);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) page.AddLine(u"cell text", 1200 + 2000 * c, 1500 + 1000 * r, 240, &t);
  layout::DistributeContentToCells(t);
  layout::LayoutCells(t, false);
  EXPECT_EQ(Cell(t, 0, 0).backgroundColour, kNoColour);
  EXPECT_EQ(Cell(t, 0, 1).backgroundColour, kNoColour);
  EXPECT_EQ(Cell(t, 1, 0).backgroundColour, 0xC0C0C0u);
  EXPECT_EQ(Cell(t, 1, 1).backgroundColour, 0xC0C0C0u);
  // The band is spent as the background; each cell holds one line of text
  // and nothing else.
  EXPECT_EQ(Count(t, kTypeShape), 0);
  for (int i = 0; i < t.GetCellCount(); ++i) {
    PDFObjectDomain& d = *t.GetCell(i)->GetContentDomain();
    EXPECT_EQ(d.CountPlainTextChars(), 9) << i;
    EXPECT_EQ(Count(d, kTypeShape) + Count(d, kTypeImage), 0) << i;
  }
}

}  // namespace
