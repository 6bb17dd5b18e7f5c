#include "layout/flowing_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/text_box_style.h"
#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"

namespace {

using namespace pagemodel;

FLOWING_LINE_DESC Desc(int top, int bottom, int innerTop, int innerBottom, int baseline,
                       int size) {
  FLOWING_LINE_DESC d;
  d.top = top;
  d.bottom = bottom;
  d.innerTop = innerTop;
  d.innerBottom = innerBottom;
  d.baseline = d.baseline2 = baseline;
  d.size = size;
  return d;
}

TEST(FlowingLines, OverlappingLinesArePulledApart) {
  struct Case {
    const char* name;
    FLOWING_LINE_DESC a, b;
    const char* result;  // a.top a.bottom b.top b.bottom
  } cases[] = {
      // 40 twips shared by sizes 240 and 120: 26 and 13 from the inner room,
      // the last twip a step at a time; the upper line then regains 4 on top.
      {"proportional", Desc(1000, 1240, 1010, 1200, 1190, 240),
       Desc(1200, 1320, 1230, 1310, 1300, 120), "996 1214 1214 1320"},
      // Size-0 text has no proportion: only the single-twip steps work.
      {"size zero", Desc(1000, 1240, 1010, 1200, 1190, 0), Desc(1200, 1320, 1230, 1310, 1300, 0),
       "1000 1220 1220 1320"},
      // No inner room: each hard step moves both lines' tops down 4 and
      // bottoms up 1 until they part.
      {"hard", Desc(1000, 1240, 1000, 1240, 1190, 240), Desc(1200, 1320, 1200, 1320, 1300, 240),
       "1032 1232 1232 1312"},
  };
  for (Case c : cases) {
    std::vector<FLOWING_LINE_DESC*> lines{&c.a, &c.b};
    layout::ResolveLineOverlaps(lines, 0);
    const std::string got = std::to_string(c.a.top) + " " + std::to_string(c.a.bottom) + " " +
                            std::to_string(c.b.top) + " " + std::to_string(c.b.bottom);
    EXPECT_EQ(got, c.result) << c.name;
    EXPECT_LE(c.a.bottom, c.b.top) << c.name;
  }
}

// "top-bottom" of every spacer line (an empty run with a descriptor), then
// "| gapAfter" of each text line.
std::string Spacers(const PDFObjectDomain& d) {
  std::string out;
  for (int i = 0; i < d.GetCount(); ++i) {
    auto* r = static_cast<PDFTextRun*>(d.GetAt(i));
    if (r->text.empty() && r->lineExtents)
      out += std::to_string(r->lineExtents->top) + "-" + std::to_string(r->lineExtents->bottom) +
             "/" + std::to_string(r->sizeTwips) + " ";
  }
  for (int i = 0; i < d.GetCount(); ++i) {
    auto* r = static_cast<PDFTextRun*>(d.GetAt(i));
    if (!r->text.empty() && !r->prev && r->lineExtents)
      out += "| " + std::to_string(r->lineExtents->gapAfter) + " ";
  }
  return out;
}

TEST(FlowingLines, GapsBecomeSpacerLines) {
  struct Case {
    const char* name;
    int areaTop;
    int size1, baseline1, size2, baseline2;  // size2 0: one line only
    const char* spacers;
  } cases[] = {
      // Lines of height 200 (size 200: 160 above and 40 below the baseline).
      {"600 below", 1840, 200, 2000, 200, 2800,
       "2040-2240/200 2240-2440/200 2440-2640/200 | 0 | 0 "},
      {"650 below", 1840, 200, 2000, 200, 2850,
       "2090-2290/200 2290-2490/200 2490-2690/200 | 50 | 0 "},
      // Small text: standard spacers of 240 twips and size 200.
      {"small text", 1904, 120, 2000, 120, 2620, "2044-2284/200 2284-2524/200 | 20 | 0 "},
      // 500 twips above a first line of height 240.
      {"above the first line", 1500, 240, 2192, 0, 0, "1520-1760/240 1760-2000/240 | 0 "},
  };
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc;
    layoutkit::PageBuilder page(12240, 15840, &doc);
    PDFObjectDomain& d = page.Page();
    page.AddLine(u"abc", 1000, c.baseline1, c.size1);
    if (c.size2) page.AddLine(u"def", 1000, c.baseline2, c.size2);
    layout::BuildFlowingLines(d, RECT{1000, c.areaTop, 11000, 15000});
    EXPECT_EQ(Spacers(d), c.spacers) << c.name;
    EXPECT_TRUE(d.HasFlowingLines()) << c.name;
  }
}

// A flow merged from blocks still holds the extents each block's lines got
// on their own: the first line of a block of tall vowelled text reaches far
// above its letters, over a heading that stands there. The lines are
// ordered where they stand, the heading first, and no line's box is turned
// inside out by pulling the two apart.
TEST(FlowingLines, ExtentsLeftFromMergedBlocksDoNotOrderTheLines) {
  layoutkit::FakeDocument doc;
  layoutkit::PageBuilder page(12240, 15840, &doc);
  PDFObjectDomain& d = page.Page();
  PDFTextRun* verse = page.AddLine(u"verse", 1000, 2400, 200)[0];
  PDFTextRun* heading = page.AddLine(u"heading", 3000, 2100, 200)[0];
  verse->ComputeLineExtents(false)->top = 1800;
  heading->ComputeLineExtents(false);
  layout::BuildFlowingLines(d, RECT{1000, 1000, 11000, 15000});
  std::vector<const PDFTextRun*> lines;
  for (int i = 0; i < d.GetCount(); ++i) {
    const auto* r = static_cast<const PDFTextRun*>(d.GetAt(i));
    if (!r->text.empty() && !r->prev) lines.push_back(r);
  }
  ASSERT_EQ(lines, (std::vector<const PDFTextRun*>{heading, verse}));
  for (const PDFTextRun* r : lines) EXPECT_LT(r->lineExtents->top, r->lineExtents->bottom);
  EXPECT_LE(heading->lineExtents->bottom, verse->lineExtents->top);
}

TEST(FlowingLines, ATextBoxWithFlowingLinesIsNotFittedAgain) {
  layoutkit::FakeDocument doc;
  layoutkit::PageBuilder page(12240, 15840, &doc);
  PDFObjectDomain* box = page.AddDomain(RECT{900, 1000, 6000, 4000});
  layout::SetTextBoxStyle(*box, false, kNoColour, 0, false, kNoColour, false, kNoColour, 0, 0);
  PDFTextRun* line = page.AddLine(u"abc", 1000, 2000, 240, box)[0];
  PDFObjectDomain* inner = page.AddDomain(RECT{900, 3000, 6000, 4000}, box);
  PDFTextRun* nested = page.AddLine(u"def", 1000, 3500, 240, inner)[0];
  line->ComputeLineExtents(false);
  const int before = box->GetCount();
  layout::FitToPage(page.Page(), false, false, nullptr);
  EXPECT_EQ(box->GetCount(), before);
  EXPECT_EQ(nested->lineExtents, nullptr);
}

TEST(FlowingLines, MainFlowAndStackedBlocksGetDescriptors) {
  layoutkit::FakeDocument doc;
  layoutkit::PageBuilder page(12240, 15840, &doc);
  PDFObjectDomain* flow = page.AddDomain(RECT{0, 0, 12240, 15840});
  flow->mainFlow = 1;
  PDFTextRun* a = page.AddLine(u"abc", 1000, 2000, 240, flow)[0];
  PDFObjectDomain* side = page.AddDomain(RECT{0, 0, 12240, 15840});
  PDFTextRun* b = page.AddLine(u"def", 8000, 2000, 240, side)[0];
  const RECT content{720, 720, 11520, 15120};
  layout::FitToPage(page.Page(), false, false, &content);
  ASSERT_NE(a->lineExtents, nullptr);
  ASSERT_NE(b->lineExtents, nullptr);
  // The main flow's spacers start at the content's top; the side block's
  // area is its own bounds, so it needs none.
  EXPECT_GT(flow->GetCount(), 3);
  EXPECT_EQ(side->GetCount(), 3);
}

}  // namespace
