#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "layout/ruling_tables.h"
#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"

namespace {

// A ruled table of two columns (1000..3000..5000) and four rows
// (1000..1500..2000..2500..3000), a six-letter word in every cell, and text beside
// it drawn by each case. A column taken in gives every row a third cell
// holding that row's note; one left out leaves the notes on the page.
TEST(AddUnruledColumns, ColumnBesideARuledTable) {
  const int rows[] = {1000, 1500, 2000, 2500, 3000};
  auto note = [&](layoutkit::PageBuilder& p, int x, int row) {
    p.AddLine(u"note" + std::u16string(1, u'A' + row), x, rows[row] + 350);
  };
  struct Case {
    const char* name;
    std::function<void(layoutkit::PageBuilder&)> draw;
    int columns;    // of the table found
    int noteIndex;  // the notes' cell in each row; -1: none
  } cases[] = {
      {"a note beside every row, on the right",
       [&](layoutkit::PageBuilder& p) {
         for (int r = 0; r < 4; ++r) note(p, 5200, r);
       },
       3, 2},
      {"a note beside every row, on the left",
       [&](layoutkit::PageBuilder& p) {
         for (int r = 0; r < 4; ++r) note(p, 200, r);
       },
       3, 0},
      {"a row without its note",
       [&](layoutkit::PageBuilder& p) {
         for (int r = 0; r < 3; ++r) note(p, 5200, r);
       },
       2, -1},
      {"the column goes on under the table: the page's text",
       [&](layoutkit::PageBuilder& p) {
         for (int r = 0; r < 4; ++r) note(p, 5200, r);
         p.AddLine(u"further", 5200, 3300);
       },
       2, -1},
      {"text well off the table's side",
       [&](layoutkit::PageBuilder& p) {
         for (int r = 0; r < 4; ++r) note(p, 8000, r);
       },
       2, -1},
      {"a note that reaches over two rows",
       [&](layoutkit::PageBuilder& p) {
         note(p, 5200, 0);
         note(p, 5200, 3);
         p.AddLine(u"tall", 5200, 2200, 700);
       },
       2, -1},
  };
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc(pagemodel::kOutputEpub);
    layoutkit::PageBuilder page(12240, 15840, &doc);
    for (int y : rows) page.AddRule(1000, y, 5000, y, 10);
    for (int x : {1000, 3000, 5000}) page.AddRule(x, rows[0], x, rows[4], 10);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 2; ++k)
        page.AddLine(u"cell" + std::u16string(1, u'A' + r) + std::u16string(1, u'0' + k), 1100 + 2000 * k,
                     rows[r] + 350);
    c.draw(page);
    const int outside = page.Page().CountPlainTextChars() - 48;
    ASSERT_EQ(layout::CollectHVLinesFromPathsForNewTable(page.Page()), 1) << c.name;
    pagemodel::PDFTable* table = page.LastTable();
    ASSERT_NE(table, nullptr) << c.name;
    ASSERT_EQ(table->GetRowCount(), 4) << c.name;
    for (int r = 0; r < 4; ++r) {
      ASSERT_EQ(table->GetCellCountInRow(r), c.columns) << c.name << " row " << r;
      for (int k = 0; k < c.columns; ++k) {
        ASSERT_GE(table->SelectCell(r, k), 0) << c.name;
        // The row's note, five letters, or its own six-letter word.
        EXPECT_EQ(table->GetCurrentCellDomain()->CountPlainTextChars(), k == c.noteIndex ? 5 : 6)
            << c.name << " row " << r << " column " << k;
      }
    }
    EXPECT_EQ(page.Page().CountPlainTextChars(), c.noteIndex < 0 ? outside : 0) << c.name;
  }
}

}  // namespace
