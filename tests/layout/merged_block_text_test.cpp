/*
 * Checks the shortcut for rebuilding a block's text after a merge, together with the two
 * predicates that tell when work can be skipped: whether lines stay apart, and whether the layout
 * sort can wait. The shortcut is held against the full line building on an identical second block,
 * comparing chains and document statistics. The predicates are tried on a good block that is then
 * spoiled in one way at a time.
 */
#include "layout/merged_block_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/runs_into_lines.h"
#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"

namespace {

using namespace pagemodel;

struct Piece {
  const char16_t* text;
  int x, baseline, size;
};

// The chains of the domain in entry order, each with its runs' text and
// where it starts: what the line building may change.
std::string Chains(const PDFObjectDomain& d) {
  std::string out;
  for (int i = 0; i < d.GetCount(); ++i) {
    const PDFObject* o = d.GetAt(i);
    if (o->GetType() != kTypeTextRun) {
      out += "<object>";
      continue;
    }
    auto* r = static_cast<const PDFTextRun*>(o);
    // A run with a predecessor is written while its head's chain is followed, so only heads open a
    // bracket.
    if (r->prev) continue;
    out += "[" + std::to_string(r->originY) + ":";
    for (const PDFTextRun* x = r; x; x = x->NextRun()) {
      for (char16_t ch : x->text) out += static_cast<char>(ch);
      if (x->style.superscript) out += "^";
    }
    out += "]";
  }
  return out;
}

// A block as grouping leaves it after a merge: its own lines, built, and
// those taken in from the other block.
PDFObjectDomain* MergedBlock(layoutkit::PageBuilder& page, const std::vector<Piece>& own,
                             const std::vector<Piece>& taken) {
  PDFObjectDomain* block = page.AddDomain(RECT{0, 0, 12240, 15840});
  block->SetDocument(page.Page().GetDocument());
  block->SetRootDomain(&page.Page());
  for (const Piece& p : own) page.AddLine(p.text, p.x, p.baseline, p.size, block);
  // Only the block's own lines exist at this point. Adding the taken lines earlier would build
  // them here too, and the later comparison would no longer start from a freshly merged block.
  layout::ProcessTextRecursive(*block, false);
  for (const Piece& p : taken) page.AddLine(p.text, p.x, p.baseline, p.size, block);
  block->SetOwners();
  return block;
}

// The shortcut must give what the whole line building gives, and take it
// only where the lines cannot meet.
TEST(MergedBlockText, GivesWhatTheWholeLineBuildingGives) {
  struct Case {
    const char* name;
    std::vector<Piece> own, taken;
    // True when the shortcut had to run the whole building. At size 240 six tenths is 144 twips:
    // baselines 2000 and 2144 still count as meeting, 2145 does not. The raised number is 100
    // twips off, more than six tenths of its own 160 but less than 144, so the smaller size alone
    // cannot be the measure.
    bool rebuilt;
  } cases[] = {
      {"the next line below", {{u"first line", 1000, 2000, 240}},
       {{u"second line", 1000, 2300, 240}}, false},
      {"lines just over six tenths of a size apart", {{u"upper", 1000, 2000, 240}},
       {{u"lower", 1000, 2145, 240}}, false},
      {"lines six tenths of a size apart", {{u"upper", 1000, 2000, 240}},
       {{u"lower", 1000, 2144, 240}}, true},
      {"the rest of a line on its baseline", {{u"label", 1000, 2000, 240}},
       {{u"value", 1800, 2000, 240}}, true},
      {"a raised number after a word", {{u"x", 1000, 2000, 240}}, {{u"2", 1130, 1900, 160}},
       true},
      {"a line between two of its own",
       {{u"one", 1000, 2000, 240}, {u"three", 1000, 2600, 240}}, {{u"two", 1000, 2300, 240}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each block gets its own document, since the statistics are compared as well and a shared one
    // would mix the counts of both ways.
    layoutkit::FakeDocument wholeDoc, shortDoc;
    layoutkit::PageBuilder wholePage(12240, 15840, &wholeDoc), shortPage(12240, 15840, &shortDoc);
    PDFObjectDomain* whole = MergedBlock(wholePage, c.own, c.taken);
    PDFObjectDomain* shortcut = MergedBlock(shortPage, c.own, c.taken);
    layout::ProcessTextRecursive(*whole, false);
    EXPECT_EQ(layout::ProcessMergedBlockText(*shortcut), c.rebuilt);
    EXPECT_EQ(Chains(*shortcut), Chains(*whole));
    EXPECT_EQ(shortDoc.GetStatistics(), wholeDoc.GetStatistics());
  }
}

TEST(MergedBlockText, OnlyHorizontalRunsAreJudged) {
  layoutkit::FakeDocument doc;
  layoutkit::PageBuilder page(12240, 15840, &doc);
  PDFObjectDomain* block = MergedBlock(page, {{u"upper", 1000, 2000, 240}}, {});
  EXPECT_TRUE(layout::LinesStayApart(*block));
  // The run lies 3000 twips below the line, so distance cannot be what fails the check, only its
  // direction. Setting the direction back shows that the rectangle alone causes the last failure.
  PDFTextRun* down = page.AddRun(u"down", 3000, 5000, 240, block);
  down->direction = kTopToBottom;
  EXPECT_FALSE(layout::LinesStayApart(*block));
  down->direction = kLeftToRight;
  EXPECT_TRUE(layout::LinesStayApart(*block));
  page.AddRect(RECT{1000, 6000, 2000, 7000}, 0, kNoColour, block);
  EXPECT_FALSE(layout::LinesStayApart(*block));
}

// The layout sort may wait only where sorting by z-order cannot tell the
// sorted block from the unsorted one.
TEST(MergedBlockText, LayoutSortWaitsOnlyForWholeChainsWithDistinctStarts) {
  struct Case {
    const char* name;
    void (*spoil)(PDFObjectDomain& block, std::vector<PDFTextRun*>& heads);
    bool canWait;
  } cases[] = {
      {"whole chains", [](PDFObjectDomain&, std::vector<PDFTextRun*>&) {}, true},
      {"two chains starting at one z-order",
       [](PDFObjectDomain&, std::vector<PDFTextRun*>& heads) {
         heads[1]->zOrder = heads[0]->zOrder;
       },
       false},
      {"a chain split by another's run",
       [](PDFObjectDomain& block, std::vector<PDFTextRun*>&) {
         // Swapping the second and last entries puts a run of each line among the other's, while
         // the links between runs stay as they were.
         PDFObject* second = block.GetAt(1);
         block.SetAt(1, block.GetAt(block.GetCount() - 1));
         block.SetAt(block.GetCount() - 1, second);
       },
       false},
      {"a nested block among the lines",
       [](PDFObjectDomain& block, std::vector<PDFTextRun*>&) {
         auto* nested = new PDFObjectDomain;
         nested->zOrder = 1000;
         block.Add(nested);
       },
       false},
      {"a chain going on outside the block",
       [](PDFObjectDomain& block, std::vector<PDFTextRun*>&) {
         // The page takes the block's last run over.
         PDFObjectDomain* page = block.GetRootDomain();
         page->Add(block.GetAt(block.GetCount() - 1));
         // Emptying the slot leaves the page as the run's one holder. The run before it still
         // links to it, so the chain leads out of the block.
         block.SetAt(block.GetCount() - 1, nullptr);
         block.Compact();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layoutkit::FakeDocument doc;
    layoutkit::PageBuilder page(12240, 15840, &doc);
    PDFObjectDomain* block = page.AddDomain(RECT{0, 0, 12240, 15840});
    // The case that moves a run to the page finds the page through this root.
    block->SetRootDomain(&page.Page());
    std::vector<PDFTextRun*> heads{page.AddLine(u"one", 1000, 2000, 240, block).front(),
                                   page.AddLine(u"two", 1000, 2300, 240, block).front()};
    c.spoil(*block, heads);
    EXPECT_EQ(layout::LayoutOrderCanWait(*block), c.canWait);
  }
}

}  // namespace
