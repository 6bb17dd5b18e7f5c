#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/ruling_tables.h"
#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"

namespace {

// A table ruled between its three rows (1000..1500..2000..2500) and framed
// outside, its first column 1000..7000 wide with no rule down its inside,
// then 7000..8000 holding a note in each row and 8000..9000 empty: each
// case sets the words of the first column's first two rows (the last row's
// is empty). Words a clear white gap apart in every row stand in columns of
// their own, also where one side's text wraps beside a single line standing
// on its first; words a space apart, or lines under each other beside the
// gap (rows the rules did not part), stay in one cell.
TEST(SplitColumnsAtWhiteGaps, ColumnsWithNoSideDrawnBetweenThem) {
  // One run a word, 80 twips a letter, 160 high.
  struct Word {
    int row, x, dy;  // dy: below the row's first line
    const char16_t* text;
  };
  struct Case {
    const char* name;
    std::vector<Word> words;
    // Characters (a space between words) in each row's cells, the ruled
    // ones left out.
    std::vector<std::vector<int>> cells;
  } cases[] = {
      {"a clear gap in every row",
       {{0, 1100, 0, u"alpha"}, {0, 4100, 0, u"beta"}, {1, 1100, 0, u"gamma"}, {1, 4100, 0, u"delta"}},
       {{5, 4}, {5, 5}}},
      {"a row empty on one side",
       {{0, 1100, 0, u"alpha"}, {0, 4100, 0, u"beta"}, {1, 1100, 0, u"gamma"}},
       {{5, 4}, {5, 0}}},
      {"three columns",
       {{0, 1100, 0, u"ab"}, {0, 3100, 0, u"cd"}, {0, 5100, 0, u"ef"}, {1, 1100, 0, u"gh"}, {1, 5100, 0, u"ij"}},
       {{2, 2, 2}, {2, 0, 2}}},
      {"words a space apart", {{0, 1100, 0, u"alpha"}, {0, 1540, 0, u"beta"}, {1, 1100, 0, u"gamma"}}, {{10}, {5}}},
      {"no row has words on both sides", {{0, 1100, 0, u"alpha"}, {1, 4100, 0, u"delta"}}, {{5}, {5}}},
      {"a text wrapping beside a one-line cell",
       {{0, 1100, 0, u"alpha"}, {0, 4100, 0, u"beta"}, {0, 4100, 200, u"more"}, {1, 1100, 0, u"gamma"}},
       {{5, 8}, {5, 0}}},
      {"a one-line cell beside a wrapping text's second line",
       {{0, 1100, 200, u"alpha"}, {0, 4100, 0, u"beta"}, {0, 4100, 200, u"more"}, {1, 1100, 0, u"gamma"}},
       {{14}, {5}}},
      {"two lines beside the gap in one cell",
       {{0, 1100, 0, u"alpha"},
        {0, 1100, 200, u"again"},
        {0, 4100, 0, u"beta"},
        {0, 4100, 200, u"more"},
        {1, 1100, 0, u"gamma"}},
       {{20}, {5}}},
  };
  for (Case& c : cases) {
    layoutkit::FakeDocument doc(pagemodel::kOutputEpub);
    layoutkit::PageBuilder page(12240, 15840, &doc);
    for (int y : {1000, 1500, 2000, 2500}) page.AddRule(1000, y, 9000, y, 10);
    for (int x : {1000, 7000, 8000, 9000}) page.AddRule(x, 1000, x, 2500, 10);
    for (int row = 0; row < 3; ++row) page.AddRun(u"note", 7100, 1000 + 500 * row + 200, 160);
    for (const Word& w : c.words) page.AddRun(w.text, w.x, 1000 + 500 * w.row + 200 + w.dy, 160);
    ASSERT_EQ(layout::CollectHVLinesFromPathsForNewTable(page.Page()), 1) << c.name;
    pagemodel::PDFTable* table = page.LastTable();
    ASSERT_NE(table, nullptr) << c.name;
    ASSERT_EQ(table->GetRowCount(), 3) << c.name;
    c.cells.push_back(std::vector<int>(c.cells.front().size(), 0));
    for (int r = 0; r < 3; ++r) {
      const std::vector<int>& want = c.cells[static_cast<std::size_t>(r)];
      ASSERT_EQ(table->GetCellCountInRow(r), static_cast<int>(want.size()) + 2) << c.name << " row " << r;
      for (int k = 0; k < static_cast<int>(want.size()); ++k) {
        ASSERT_GE(table->SelectCell(r, k), 0) << c.name;
        EXPECT_EQ(table->GetCurrentCellDomain()->CountPlainTextChars(), want[static_cast<std::size_t>(k)])
            << c.name << " row " << r << " column " << k;
      }
    }
  }
}

}  // namespace
