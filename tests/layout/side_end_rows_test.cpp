#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/ruling_tables.h"
#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"

namespace {

// Five rows 500 twips high from 1000 down, 1000..9000 across, each bordered
// as a table of its own, as a producer of per-cell borders draws them: the
// first row on its left, the second on its top, the fourth on its bottom,
// the last all round. The third row's right side is each case's: where a
// side drawn down the middle rows ends between their lines, a row ends;
// pieces of one side that meet, an end across a line of text, or an end
// with no text beyond it part nothing.
TEST(SplitRowsAtSideEnds, RowsBoundedByTheirOwnSides) {
  struct Side {
    int top, bottom;
  };
  struct Case {
    const char* name;
    std::vector<Side> sides;  // at x = 9000
    std::vector<int> wordRows;
    std::vector<int> chars;  // per row of the table
  } cases[] = {
      {"a side as tall as its row", {{2000, 2500}}, {0, 1, 2, 3, 4}, {5, 5, 5, 5, 5}},
      {"pieces meeting end to end", {{1500, 2000}, {2000, 3000}}, {0, 1, 2, 3, 4}, {5, 15, 5}},
      {"ends across lines of text", {{2250, 2750}}, {0, 1, 2, 3, 4}, {5, 15, 5}},
      {"no text beyond an end", {{2000, 2500}}, {0, 1, 2, 4}, {5, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc(pagemodel::kOutputEpub);
    layoutkit::PageBuilder page(12240, 15840, &doc);
    page.AddRule(1000, 14000, 9000, 14000, 10);  // the page's foot rule
    page.AddRule(1000, 1000, 1000, 1500, 10);
    page.AddRule(1000, 1500, 9000, 1500, 10);
    page.AddRule(1000, 3000, 9000, 3000, 10);
    page.AddRule(1000, 3010, 9000, 3010, 10);
    page.AddRule(1000, 3500, 9000, 3500, 10);
    page.AddRule(1000, 3005, 1000, 3505, 10);
    page.AddRule(9000, 3005, 9000, 3505, 10);
    for (const Side& s : c.sides) page.AddRule(9000, s.top, 9000, s.bottom, 10);
    for (int row : c.wordRows) page.AddRun(u"alpha", 1100, 1000 + 500 * row + 300, 160);
    ASSERT_EQ(layout::CollectHVLinesFromPathsForNewTable(page.Page()), 1) << c.name;
    pagemodel::PDFTable* table = page.LastTable();
    ASSERT_NE(table, nullptr) << c.name;
    ASSERT_EQ(table->GetRowCount(), static_cast<int>(c.chars.size())) << c.name;
    for (int r = 0; r < table->GetRowCount(); ++r) {
      ASSERT_EQ(table->GetCellCountInRow(r), 1) << c.name << " row " << r;
      ASSERT_GE(table->SelectCell(r, 0), 0) << c.name;
      EXPECT_EQ(table->GetCurrentCellDomain()->CountPlainTextChars(), c.chars[static_cast<std::size_t>(r)])
          << c.name << " row " << r;
    }
  }
}

}  // namespace
