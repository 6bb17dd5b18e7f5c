#include "layout/block_grouping.h"

#include <gtest/gtest.h>

#include <vector>

#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"

namespace {

using namespace pagemodel;

struct Line {
  int x, baseline;
  const char16_t* text;
};

// One line domain per line, as the page analysis leaves them before
// grouping.
std::vector<PDFObjectDomain*> AddLineDomains(layoutkit::PageBuilder& page,
                                             const std::vector<Line>& lines) {
  std::vector<PDFObjectDomain*> out;
  for (const Line& l : lines) {
    PDFObjectDomain* d = page.AddDomain(RECT{0, 0, 12240, 15840});
    d->SetDocument(page.Page().GetDocument());
    d->SetRootDomain(&page.Page());
    page.AddLine(l.text, l.x, l.baseline, 240, d);
    d->UpdateBounds(false);
    out.push_back(d);
  }
  return out;
}

int CountBlocks(const PDFObjectDomain& page) {
  int n = 0;
  for (int i = 0; i < page.GetCount(); ++i)
    if (page.GetAt(i)->GetType() == kTypeDomain && !page.GetAt(i)->deleted) ++n;
  return n;
}

TEST(BlockGrouping, LinesMergeIntoBlocksByTheirGeometry) {
  struct Case {
    const char* name;
    int outputType;
    std::vector<Line> lines;
    int blocks;
    int unstackedMerges;  // merges undone because lines ended up side by side
  } cases[] = {
      {"same left edge, next line close below", kOutputEpub,
       {{1000, 2000, u"abcd"}, {1000, 2300, u"efgh"}}, 1, 0},
      {"left edges 21 apart but overlapping", kOutputEpub,
       {{1000, 2000, u"abcd"}, {1021, 2300, u"efgh"}}, 1, 0},
      {"side by side on one baseline", kOutputEpub,
       {{1000, 2000, u"abcd"}, {5000, 2000, u"efgh"}}, 1, 0},
      {"side by side, lines partly overlapping", kOutputEpub,
       {{1000, 2000, u"abcd"}, {5000, 2100, u"efgh"}}, 2, 0},
      {"spreadsheet: one below the other stays apart", kOutputSpreadsheet,
       {{1000, 2000, u"abcd"}, {1000, 2300, u"efgh"}}, 2, 0},
      // Chains are not joined for spreadsheets, so the merged block is split
      // into its lines again.
      {"spreadsheet: side by side on one baseline", kOutputSpreadsheet,
       {{1000, 2000, u"abcd"}, {5000, 2000, u"efgh"}}, 2, 1},
      {"a third block in the gap between two", kOutputEpub,
       {{1000, 2000, u"abcd"}, {5000, 2000, u"efgh"}, {2500, 2100, u"ij"}}, 3, 0},
      // A note under the next column shares neither rows nor width.
      {"below and to the right", kOutputEpub, {{1000, 2000, u"abcd"}, {5000, 2700, u"efgh"}}, 2, 0},
      {"below, sharing some width", kOutputEpub, {{1000, 2000, u"abcd"}, {1200, 2700, u"efgh"}}, 1, 0},
  };
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc(c.outputType);
    layoutkit::PageBuilder page(12240, 15840, &doc);
    AddLineDomains(page, c.lines);
    layout::GroupLinesIntoBlocks(page.Page());
    EXPECT_EQ(CountBlocks(page.Page()), c.blocks) << c.name;
    EXPECT_EQ(doc.GetStatistic("blocks.unstackedMerge"), c.unstackedMerges) << c.name;
  }
}

// Names left of their descriptions, each name level with the middle of a
// two-line description, rows parted by white across the page: a borderless
// table, read row by row, so no block joins two rows' names. A description
// running on beside both names, or nothing beside them, leaves the names
// free to join as a column.
TEST(BlockGrouping, CellsOfBorderlessTableRowsStayApart) {
  constexpr int kRow = 1400, kPitch = 280, kTop = 2000;
  struct Case {
    const char* name;
    int descriptionLines;  // per row; one description for both rows when 0
    bool besideNames;
    bool namesJoin;
  } cases[] = {
      {"a description beside each name, white between the rows", 2, true, false},
      {"one description running on beside both names", 0, true, true},
      {"nothing beside the names", 2, false, true},
  };
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc;
    layoutkit::PageBuilder page(12240, 15840, &doc);
    std::vector<Line> lines = {{1000, kTop + kPitch / 2, u"name one"}, {1000, kTop + kRow + kPitch / 2, u"name two"}};
    if (c.besideNames && c.descriptionLines > 0) {
      for (int row = 0; row < 2; ++row)
        for (int k = 0; k < c.descriptionLines; ++k)
          lines.push_back({4500, kTop + row * kRow + k * kPitch, u"words of the description"});
    } else if (c.besideNames) {
      for (int y = kTop; y <= kTop + kRow + kPitch; y += kPitch) lines.push_back({4500, y, u"words running on"});
    } else {
      lines.push_back({1000, kTop + 3 * kRow, u"a paragraph far below"});
    }
    std::vector<PDFObjectDomain*> d = AddLineDomains(page, lines);
    const PDFObject* firstName = d[0]->GetAt(0);
    const PDFObject* secondName = d[1]->GetAt(0);
    layout::GroupLinesIntoBlocks(page.Page());
    EXPECT_EQ(firstName->owner == secondName->owner, c.namesJoin) << c.name;
    if (c.descriptionLines > 0 && c.besideNames)
      EXPECT_NE(d[2]->GetAt(0)->owner, d[4]->GetAt(0)->owner) << c.name << ": two rows' descriptions";
  }
}

// A block that takes in several lines one after the other is sorted by
// layout once its merges are over, as after every single merge.
TEST(BlockGrouping, MergedBlocksEndInLayoutOrder) {
  layoutkit::FakeDocument doc;
  layoutkit::PageBuilder page(12240, 15840, &doc);
  // Added bottom up, so z-order and layout order differ.
  AddLineDomains(page, {{1000, 2900, u"four"},
                        {1000, 2600, u"three"},
                        {1000, 2300, u"two"},
                        {1000, 2000, u"one"}});
  layout::GroupLinesIntoBlocks(page.Page());
  ASSERT_EQ(CountBlocks(page.Page()), 1);
  PDFObjectDomain* block = static_cast<PDFObjectDomain*>(page.Page().GetAt(0));
  std::vector<PDFObject*> merged;
  for (int i = 0; i < block->GetCount(); ++i) merged.push_back(block->GetAt(i));
  block->SortObjects();
  for (int i = 0; i < block->GetCount(); ++i) EXPECT_EQ(block->GetAt(i), merged[i]) << i;
  EXPECT_EQ(static_cast<PDFTextRun*>(merged.front())->text, u"o");
}

TEST(BlockGrouping, TextBoxesAndInitialPiecesTakeNoPart) {
  layoutkit::FakeDocument doc;
  layoutkit::PageBuilder page(12240, 15840, &doc);
  std::vector<PDFObjectDomain*> d =
      AddLineDomains(page, {{1000, 2000, u"abcd"}, {1000, 2300, u"efgh"}});
  d[0]->isTextBox = 1;
  d[1]->SetInitialPiece(true);
  layout::GroupLinesIntoBlocks(page.Page());
  EXPECT_EQ(CountBlocks(page.Page()), 2);
  EXPECT_TRUE(layout::BuildBlockList(page.Page()).empty());
}

TEST(BlockGrouping, LastLineSizeComesFromTheLastChain) {
  layoutkit::PageBuilder page;
  PDFObjectDomain* d = page.AddDomain(RECT{0, 0, 100, 100});
  EXPECT_EQ(layout::GetLastLineSize(*d), 200);
  page.AddLine(u"ab", 100, 1000, 240, d);
  page.AddLine(u"cd", 100, 2000, 360, d);
  EXPECT_EQ(layout::GetLastLineSize(*d), 360);
}

}  // namespace
