#include "layout/main_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"

namespace {

using namespace pagemodel;

// A block of `chars` characters in lines of at most 20, starting at (x, y).
PDFObjectDomain* AddBlock(layoutkit::PageBuilder& page, int x, int y, int chars) {
  PDFObjectDomain* d = page.AddDomain(RECT{0, 0, 12240, 15840});
  d->SetDocument(page.Page().GetDocument());
  for (int line = 0; chars > 0; ++line) {
    const int n = chars < 20 ? chars : 20;
    page.AddLine(std::u16string(n, u'x'), x, y + 300 * line, 240, d);
    chars -= n;
  }
  d->UpdateBounds(false);
  return d;
}

TEST(MainFlow, FurthestLeftAmongTheNearBestWins) {
  struct Case {
    int leftChars, rightChars;
    bool leftWins;
  } cases[] = {{85, 100, true}, {79, 100, false}};
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc;
    layoutkit::PageBuilder page(12240, 15840, &doc);
    PDFObjectDomain* right = AddBlock(page, 6000, 2000, c.rightChars);
    PDFObjectDomain* left = AddBlock(page, 1000, 2000, c.leftChars);
    layout::MarkMainFlowBlock(page.Page());
    EXPECT_EQ(left->IsMainFlow(), c.leftWins) << c.leftChars;
    EXPECT_EQ(right->IsMainFlow(), !c.leftWins) << c.leftChars;
  }
}

TEST(MainFlow, EqualLeftEdgesPickTheHigherBlockAndRerunsKeepOne) {
  layoutkit::FakeDocument doc;
  layoutkit::PageBuilder page(12240, 15840, &doc);
  PDFObjectDomain* lower = AddBlock(page, 1000, 8000, 40);
  PDFObjectDomain* upper = AddBlock(page, 1000, 2000, 40);
  lower->mainFlow = 1;
  layout::MarkMainFlowBlock(page.Page());
  EXPECT_TRUE(upper->IsMainFlow());
  EXPECT_FALSE(lower->IsMainFlow());
}

TEST(MainFlow, NoStackedBlockMeansNoMainFlow) {
  layoutkit::FakeDocument doc;
  layoutkit::PageBuilder page(12240, 15840, &doc);
  PDFObjectDomain* d = page.AddDomain(RECT{0, 0, 12240, 15840});
  page.AddLine(u"abc", 1000, 2000, 240, d);
  page.AddLine(u"def", 3000, 2050, 240, d);  // shares the line
  layout::MarkMainFlowBlock(page.Page());
  EXPECT_FALSE(d->IsMainFlow());
  EXPECT_EQ(layout::MergeSplitLines(page.Page()), 0);
}

TEST(MainFlow, BlocksSharingNoLineWithTheFlowJoinIt) {
  struct Case {
    int baseline;  // of the other block's single line
    int merged;
  } cases[] = {{2700, 1}, {2350, 0}};
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc;
    layoutkit::PageBuilder page(12240, 15840, &doc);
    PDFObjectDomain* flow = AddBlock(page, 1000, 2000, 40);  // baselines 2000 and 2300
    flow->mainFlow = 1;
    PDFObjectDomain* other = page.AddDomain(RECT{0, 0, 12240, 15840});
    page.AddLine(u"far right", 8000, c.baseline, 240, other);
    other->UpdateBounds(false);
    EXPECT_EQ(layout::MergeSplitLines(page.Page()), c.merged) << c.baseline;
  }
}

// A block that stays out of the flow, since it shares a line with it, keeps
// the block under it out too: in the flow that one would be read before
// the text above it. A block under the flow itself joins it.
TEST(MainFlow, BlockUnderOneKeptOutStaysOut) {
  struct Case {
    int x;  // of the lower block's line, at baseline 2800
    int merged;
  } cases[] = {{6000, 0}, {1000, 1}};
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc;
    layoutkit::PageBuilder page(12240, 15840, &doc);
    PDFObjectDomain* flow = AddBlock(page, 1000, 2000, 40);  // baselines 2000 and 2300
    flow->mainFlow = 1;
    AddBlock(page, 6000, 2000, 20);  // beside the flow's first line
    PDFObjectDomain* lower = page.AddDomain(RECT{0, 0, 12240, 15840});
    page.AddLine(u"closing note", c.x, 2800, 240, lower);
    lower->UpdateBounds(false);
    EXPECT_EQ(layout::MergeSplitLines(page.Page()), c.merged) << c.x;
  }
}

// The flow takes in the blocks one after the other and ends sorted by
// layout, as after every single merge.
TEST(MainFlow, BlocksTakenInOneAfterAnotherLeaveTheFlowInLayoutOrder) {
  layoutkit::FakeDocument doc;
  layoutkit::PageBuilder page(12240, 15840, &doc);
  PDFObjectDomain* flow = AddBlock(page, 1000, 2000, 40);  // baselines 2000 and 2300
  flow->mainFlow = 1;
  // Added bottom up, so z-order and layout order differ.
  for (int baseline : {3300, 3000, 2700}) {
    PDFObjectDomain* other = page.AddDomain(RECT{0, 0, 12240, 15840});
    page.AddLine(u"far right", 8000, baseline, 240, other);
    other->UpdateBounds(false);
  }
  ASSERT_EQ(layout::MergeSplitLines(page.Page()), 3);
  std::vector<PDFObject*> merged;
  for (int i = 0; i < flow->GetCount(); ++i) merged.push_back(flow->GetAt(i));
  flow->SortObjects();
  for (int i = 0; i < flow->GetCount(); ++i) EXPECT_EQ(flow->GetAt(i), merged[i]) << i;
}

// A block whose own lines overlap (a fraction, a formula) is left beside
// the flow by the Word output, but an e-book, which would write it after the
// whole flow, takes it in where no line of it lies on a line of the flow;
// plain text and positioned HTML take in what the book takes in.
TEST(MainFlow, EbookFlowTakesInBlocksWhoseOwnLinesOverlap) {
  struct Case {
    int output, numerator;  // baseline of the block's first line
    int merged;
  } cases[] = {{kOutputEpub, 2900, 1}, {kOutputMobi, 2900, 1}, {kOutputWord, 2900, 0},
               {kOutputText, 2900, 1}, {kOutputHtml, 2900, 1}, {kOutputEpub, 2300, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.output) + " " + std::to_string(c.numerator));
    layoutkit::FakeDocument doc(c.output);
    layoutkit::PageBuilder page(12240, 15840, &doc);
    PDFObjectDomain* flow = AddBlock(page, 1000, 2000, 40);  // baselines 2000 and 2300
    AddBlock(page, 1000, 3500, 40)->UpdateBounds(false);     // below the formula
    flow->mainFlow = 1;
    PDFObjectDomain* formula = page.AddDomain(RECT{0, 0, 12240, 15840});
    formula->SetDocument(&doc);
    page.AddLine(u"numerator", 4000, c.numerator, 240, formula);
    page.AddLine(u"denominator", 4000, c.numerator + 150, 240, formula);
    formula->UpdateBounds(false);
    ASSERT_FALSE(formula->IsSingleLine(nullptr));
    EXPECT_EQ(layout::MergeSplitLines(page.Page()), 1 + c.merged);
    bool inFlow = false;  // the formula's domain is gone once merged
    for (int i = 0; i < flow->GetCount(); ++i)
      if (flow->GetAt(i) && flow->GetAt(i)->GetType() == kTypeTextRun &&
          static_cast<PDFTextRun*>(flow->GetAt(i))->originY == c.numerator + 150)
        inFlow = true;
    EXPECT_EQ(inFlow, c.merged == 1);
  }
}

std::string Chains(const PDFObjectDomain& d) {
  std::string out;
  for (int i = 0; i < d.GetCount(); ++i) {
    auto* r = static_cast<PDFTextRun*>(d.GetAt(i));
    if (r->prev) continue;
    out += "[";
    for (PDFTextRun* x = r; x; x = x->NextRun())
      for (char16_t ch : x->text) out += static_cast<char>(ch);
    out += "]";
  }
  return out;
}

TEST(MainFlow, GraphicLinesSplitWhereTheFormatChangesAndLoseBlankEnds) {
  layoutkit::FakeDocument doc;
  layoutkit::PageBuilder page(12240, 15840, &doc);
  layoutkit::FixtureFont bold("Fixture Bold");
  bold.SetBold(true);
  std::vector<PDFTextRun*> runs;
  runs.push_back(page.AddRun(u" ", 900, 2000));
  runs.push_back(page.AddRun(u"ab", 1000, 2000));
  runs.push_back(page.AddRun(u"cd", 1240, 2000, 240, nullptr, &bold));
  runs.push_back(page.AddRun(u"ef", 1480, 2000, 240, nullptr, &bold));
  runs.push_back(page.AddRun(u"gh", 3000, 2000, 240, nullptr, &bold));
  runs.push_back(page.AddRun(u" ", 3240, 2000, 240, nullptr, &bold));
  runs[3]->spacingAfter = 121;  // more than 5 x 24 half-points
  for (size_t i = 0; i < runs.size(); ++i) {
    runs[i]->style.graphicText = 1;
    if (i) runs[i - 1]->LinkNext(runs[i]);
  }
  layout::UnifyLineFormats(page.Page());
  EXPECT_EQ(Chains(page.Page()), "[ab][cdef][gh]");
}

}  // namespace

namespace {

TEST(MainFlow, EmptyRunsGoOnlyOnceEveryLineIsFlowing) {
  struct Case {
    bool flowing;  // every chain head has a descriptor
    int entries;
  } cases[] = {{true, 3}, {false, 4}};
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc;
    layoutkit::PageBuilder page(12240, 15840, &doc);
    PDFTextRun* a = page.AddRun(u"ab", 1000, 2000);
    PDFTextRun* empty = page.AddRun(u"", 1240, 2000);
    PDFTextRun* b = page.AddRun(u"cd", 1240, 2000);
    a->LinkNext(empty)->LinkNext(b);
    PDFTextRun* other = page.AddRun(u"ef", 1000, 2400);
    a->ComputeLineExtents(false);
    if (c.flowing) other->ComputeLineExtents(false);
    EXPECT_EQ(layout::RemoveEmptyRunsIfFlowing(page.Page()), c.flowing);
    EXPECT_EQ(page.Page().GetCount(), c.entries) << c.flowing;
    // The line stays whole when its empty run goes.
    EXPECT_EQ(Chains(page.Page()), "[abcd][ef]") << c.flowing;
  }
}

}  // namespace
