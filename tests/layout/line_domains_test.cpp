/*
 * Checks two passes that break text blocks into smaller domains: one cuts an oversized first run
 * off the text it leads, the other gives lines standing side by side a domain each. Each test
 * builds a page, runs one pass on its root domain, then reads the outcome from the root's entries
 * and the links between runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "layout/line_domains.h"
#include "layoutkit/domain_dump.h"
#include "layoutkit/page_builder.h"
#include "pagemodel/domain.h"
#include "pagemodel/text_run.h"

namespace layout {
namespace {

using namespace pagemodel;
using layoutkit::PageBuilder;

TEST(LineDomains, SplitLinesAtGapsInitialPiece) {
  struct Case {
    int restSize;
    // The first run has size 600, so 200 is exactly a third of it and stays linked, while 199
    // falls just under a third and is cut off.
    bool split;
  } cases[] = {{199, true}, {200, false}};
  for (const Case& c : cases) {
    PageBuilder page;
    PDFObjectDomain* block = page.AddDomain(RECT{0, 0, 6000, 2000});
    PDFTextRun* initial = page.AddRun(u"O", 100, 1000, 600, block);
    PDFTextRun* rest = page.AddRun(u"nce", 500, 1000, c.restSize, block);
    initial->LinkNext(rest);
    SplitLinesAtGaps(page.Page());
    PDFObjectDomain& root = page.Page();
    ASSERT_EQ(root.GetCount(), c.split ? 2 : 1) << c.restSize;
    if (c.split) {
      auto* piece = static_cast<PDFObjectDomain*>(root.GetAt(1));
      EXPECT_TRUE(piece->IsInitialPiece());
      EXPECT_EQ(piece->GetAt(0), initial);
      EXPECT_EQ(initial->next, nullptr);
      EXPECT_EQ(block->GetCount(), 1);
    } else {
      EXPECT_EQ(initial->next, rest);
    }
  }
}

TEST(LineDomains, SplitBlocksIntoLines) {
  PageBuilder page;
  // A stacked block: two chains on separate lines.
  PDFObjectDomain* stacked = page.AddDomain(RECT{0, 0, 6000, 2000});
  page.AddLine(u"ab", 100, 500, 240, stacked);
  page.AddLine(u"cd", 100, 900, 240, stacked);
  // A block with two chains on one line.
  PDFObjectDomain* columns = page.AddDomain(RECT{0, 3000, 6000, 4000});
  page.AddLine(u"ef", 100, 3500, 240, columns);
  page.AddLine(u"gh", 3000, 3500, 240, columns);
  const std::string before = layoutkit::DumpDomain(*stacked);
  SplitBlocksIntoLines(page.Page());
  PDFObjectDomain& root = page.Page();
  ASSERT_EQ(root.GetCount(), 3);
  EXPECT_EQ(root.GetAt(0), stacked);
  EXPECT_EQ(layoutkit::DumpDomain(*stacked), before);
  // The block with two chains on one line gives way to a domain per chain, so the root grows from
  // two entries to three.
  for (int i = 1; i < 3; ++i) {
    auto* line = static_cast<PDFObjectDomain*>(root.GetAt(i));
    ASSERT_EQ(line->GetType(), kTypeDomain);
    EXPECT_EQ(line->GetCount(), 2);
    EXPECT_EQ(line->GetAt(0)->next, line->GetAt(1));
    EXPECT_EQ(line->GetRootDomain(), &root);
  }
}

}  // namespace
}  // namespace layout
