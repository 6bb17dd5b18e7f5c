#include "layout/continued_tables.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "layout/ruling_tables.h"
#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"
#include "pagemodel/table.h"

// Named, so that its helpers stay apart from other tests' in a unity build.
namespace continued_tables_test {

// Three columns of six-letter words, 2400 twips apart; the table that closed
// the page before had its edges between them.
constexpr int kLeft = 1000, kColumn = 2400, kFirstRow = 1400, kPitch = 300;
const layout::PageEndTable kBefore{{900, 3200, 5600, 8000}};

int X(int column) { return kLeft + kColumn * column; }
int Y(int line) { return kFirstRow + kPitch * line; }

void Row(layoutkit::PageBuilder& p, int line, char16_t row, int columns = 3) {
  for (int k = 0; k < columns; ++k)
    p.AddLine(u"cell" + std::u16string(1, row) + std::u16string(1, u'0' + k), X(k), Y(line));
}

pagemodel::PDFTable* OnlyTable(pagemodel::PDFObjectDomain& page) {
  pagemodel::PDFTable* table = nullptr;
  for (int i = 0; i < page.GetCount(); ++i)
    if (page.GetAt(i)->GetType() == pagemodel::kTypeTable) {
      EXPECT_EQ(table, nullptr) << "a second table";
      table = static_cast<pagemodel::PDFTable*>(page.GetAt(i));
    }
  return table;
}

int CountShapes(const pagemodel::PDFObjectDomain& page) {
  int n = 0;
  for (int i = 0; i < page.GetCount(); ++i) n += page.GetAt(i)->GetType() == pagemodel::kTypeShape;
  return n;
}

// The part of a table at the top of a page, found by the columns of the
// table before; what is no such part stays as it was.
TEST(ContinuedTables, PartAtTheTopOfThePage) {
  const std::u16string head = u"Manual page head over the whole width";
  const std::u16string prose = u"A closing sentence that runs across the columns here.";
  struct Case {
    const char* name;
    std::function<void(layoutkit::PageBuilder&)> draw;
    int rows;                    // of the table found; 0: none
    std::vector<int> cellChars;  // row by row; empty: six in every cell
    int shapesLeft = 0;
  } cases[] = {
      {"a running head, rows in the columns, prose after",
       [&](layoutkit::PageBuilder& p) {
         p.AddLine(head, 400, 600);
         for (int r = 0; r < 4; ++r) Row(p, r, u'A' + r);
         p.AddLine(prose, kLeft, Y(6));
       },
       4,
       {}},
      {"a cell wrapped onto a line of its own, a last column left empty",
       [&](layoutkit::PageBuilder& p) {
         Row(p, 0, u'A');
         Row(p, 1, u'B');
         p.AddLine(u"wrapB2", X(2), Y(2));
         Row(p, 3, u'C', 2);
       },
       3,
       {6, 6, 6, 6, 6, 12, 6, 6, 0}},
      {"one row, closed by a rule under it, a column rule in a gap",
       [&](layoutkit::PageBuilder& p) {
         Row(p, 0, u'A');
         p.AddRule(900, Y(0) + 100, 8000, Y(0) + 100, 10);
         p.AddRule(3200, Y(0) - 250, 3200, Y(0) + 100, 10);
         p.AddLine(prose, kLeft, Y(2));
       },
       1,
       {}},
      {"prose at the top crosses the columns", [&](layoutkit::PageBuilder& p) {
         p.AddLine(prose, kLeft, Y(0));
         for (int r = 1; r < 4; ++r) Row(p, r, u'A' + r);
       },
       0, {}},
      {"two lines before the rows: the part is not at the top", [&](layoutkit::PageBuilder& p) {
         p.AddLine(head, 400, 600);
         p.AddLine(prose, 400, 900);
         for (int r = 0; r < 3; ++r) Row(p, r, u'A' + r);
       },
       0, {}},
      {"a first line in one column only", [&](layoutkit::PageBuilder& p) {
         p.AddLine(u"single", X(0), Y(0));
         for (int r = 1; r < 3; ++r) Row(p, r, u'A' + r);
       },
       0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layoutkit::FakeDocument doc(pagemodel::kOutputEpub);
    layoutkit::PageBuilder page(12240, 15840, &doc);
    c.draw(page);
    const int before = page.Page().CountPlainTextChars();
    EXPECT_EQ(layout::CollectHVLinesFromPathsForNewTable(page.Page(), &kBefore), c.rows ? 1 : 0);
    pagemodel::PDFTable* table = OnlyTable(page.Page());
    if (!c.rows) {
      EXPECT_EQ(table, nullptr);
      EXPECT_EQ(page.Page().CountPlainTextChars(), before);
      continue;
    }
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetRowCount(), c.rows);
    EXPECT_EQ(table->GetCellCountInRow(0), 3);
    EXPECT_EQ(CountShapes(page.Page()), c.shapesLeft);  // the part's rules are its borders
    int inCells = 0;
    for (int i = 0; i < table->GetCellCount(); ++i) {
      const int n = table->GetCell(i)->GetContentDomain()->CountPlainTextChars();
      inCells += n;
      EXPECT_EQ(n, c.cellChars.empty() ? 6 : c.cellChars[static_cast<std::size_t>(i)]) << "cell " << i;
    }
    EXPECT_EQ(inCells + page.Page().CountPlainTextChars(), before);
  }
}

// Without a table before, rows with no rules at all are no table.
TEST(ContinuedTables, NothingBeforeNothingFound) {
  layoutkit::FakeDocument doc(pagemodel::kOutputEpub);
  layoutkit::PageBuilder page(12240, 15840, &doc);
  for (int r = 0; r < 4; ++r) Row(page, r, u'A' + r);
  EXPECT_EQ(layout::CollectHVLinesFromPathsForNewTable(page.Page(), nullptr), 0);
  EXPECT_EQ(OnlyTable(page.Page()), nullptr);
}

// A page's last table hands its columns on only when it closes the page's
// text; the next page's part then keeps to them.
TEST(ContinuedTables, PageEndTableHandsItsColumnsOn) {
  struct Case {
    const char* name;
    int linesBelow;  // lines of text under the table
    int tables;      // 0: no table at all on the page
    bool handed;
  } cases[] = {
      {"a running foot under the table", 1, 1, true},
      {"nothing under the table", 0, 1, true},
      {"a paragraph under the table", 2, 1, false},
      {"no table", 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layoutkit::FakeDocument doc(pagemodel::kOutputEpub);
    layoutkit::PageBuilder page(12240, 15840, &doc);
    // A ruled grid of three columns (8 rules) at the page's foot.
    const int top = 12000;
    if (c.tables) {
      for (int y = top; y <= top + 4 * 500; y += 500) page.AddRule(1000, y, 7000, y, 10);
      for (int x : {1000, 3000, 5000, 7000}) page.AddRule(x, top, x, top + 2000, 10);
    }
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 3; ++k)
        page.AddLine(u"cell" + std::u16string(1, u'A' + r) + std::u16string(1, u'0' + k), 1100 + 2000 * k,
                     top + 350 + 500 * r);
    for (int l = 0; l < c.linesBelow; ++l) page.AddLine(u"Page foot line", 1000, 14800 + 300 * l);
    EXPECT_EQ(layout::CollectHVLinesFromPathsForNewTable(page.Page()), c.tables);
    const std::optional<layout::PageEndTable> summary = layout::SummariseLastTable(page.Page());
    ASSERT_EQ(summary.has_value(), c.handed);
    if (!summary) continue;
    EXPECT_EQ(summary->edges, (std::vector<int>{1000, 3000, 5000, 7000}));

    // The next page: its first rows, without a rule, keep to those columns.
    layoutkit::PageBuilder next(12240, 15840, &doc);
    for (int r = 0; r < 2; ++r)
      for (int k = 0; k < 3; ++k)
        next.AddLine(u"next" + std::u16string(1, u'A' + r) + std::u16string(1, u'0' + k), 1100 + 2000 * k,
                     1400 + 300 * r);
    EXPECT_EQ(layout::CollectHVLinesFromPathsForNewTable(next.Page(), &*summary), 1);
    pagemodel::PDFTable* table = OnlyTable(next.Page());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetRowCount(), 2);
    EXPECT_EQ(table->GetCellCountInRow(0), 3);
  }
}

}  // namespace continued_tables_test
