#include "layout/regions.h"

#include <gtest/gtest.h>

#include "layoutkit/fake_document.h"
#include "layoutkit/geometry_text.h"
#include "layoutkit/page_builder.h"

namespace {

using namespace pagemodel;

int CountNested(const PDFObjectDomain& d) {
  int n = 0;
  for (int i = 0; i < d.GetCount(); ++i)
    if (d.GetAt(i)->GetType() == kTypeDomain) ++n;
  return n;
}

// Two columns of three lines, the second starting `gap` twips right of the
// first's end (ten characters of 120 twips).
void AddColumns(layoutkit::PageBuilder& page, int gap) {
  for (int line = 0; line < 3; ++line) {
    const int baseline = 2000 + line * 300;
    page.AddLine(u"abcdefghij", 1000, baseline);
    page.AddLine(u"klmnopqrst", 2200 + gap, baseline);
  }
}

TEST(Regions, ColumnsApartBecomeRegionsAndBlackRulesSeparateThem) {
  struct Case {
    int gap;
    int rule;  // -1 none, else the rule's colour
    int regions;
  } cases[] = {
      {1500, -1, 2},        // a wide empty strip
      {60, -1, 1},          // too narrow to separate
      {60, 0x000000, 2},    // a black rule in the narrow strip
      {60, 0xFFFFFF, 1},    // a white rule is no separator
  };
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc;
    layoutkit::PageBuilder page(12240, 15840, &doc);
    AddColumns(page, c.gap);
    if (c.rule >= 0) page.AddRule(2230, 1500, 2230, 3000, 10, static_cast<COLORREF>(c.rule));
    page.AddImage(RECT{6000, 6000, 8000, 8000});
    layout::SplitIntoRegions(page.Page(), 12240, 15840);
    EXPECT_EQ(CountNested(page.Page()), c.regions) << c.gap << " " << c.rule;
    // Only text moves: the picture (and the rule) stay at page level.
    int images = 0;
    for (int i = 0; i < page.Page().GetCount(); ++i)
      if (page.Page().GetAt(i)->GetType() == kTypeImage) ++images;
    EXPECT_EQ(images, 1);
  }
}

TEST(Regions, BelowThePageRootNothingHappens) {
  layoutkit::PageBuilder page;
  PDFObjectDomain* inner = page.AddDomain(RECT{0, 0, 5000, 5000});
  page.AddLine(u"abc", 1000, 2000, 240, inner);
  layout::SplitIntoRegions(*inner, 12240, 15840);
  EXPECT_EQ(inner->GetCount(), 3);
}

TEST(Regions, EachLineIsWrappedInADomainWithItsBounds) {
  layoutkit::FakeDocument doc;
  layoutkit::PageBuilder page(12240, 15840, &doc);
  PDFObjectDomain* region = page.AddDomain(RECT{0, 0, 12240, 15840});
  for (int line = 0; line < 3; ++line) page.AddLine(u"abcd", 1000, 2000 + 300 * line, 240, region);
  PDFTextRun* graphic = page.AddRun(u"G", 5000, 5000, 240, region);
  graphic->style.graphicText = 1;
  layout::WrapLinesInDomains(*region);
  ASSERT_EQ(region->GetCount(), 4);
  EXPECT_EQ(region->GetAt(0), graphic);
  for (int line = 0; line < 3; ++line) {
    auto* d = static_cast<PDFObjectDomain*>(region->GetAt(line + 1));
    ASSERT_EQ(d->GetType(), kTypeDomain);
    EXPECT_EQ(d->GetCount(), 4);
    RECT r;
    d->GetQuadRect(&r);
    const int baseline = 2000 + 300 * line;
    // Glyph box of four 120-twip characters, widened 5 twips on the right.
    EXPECT_EQ(layoutkit::Text(r), layoutkit::Text(RECT{1000, baseline - 192, 1485, baseline + 48}));
  }
}

}  // namespace
