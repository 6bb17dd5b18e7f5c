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

// A region of list markers set apart from their items by the indent gives
// each marker to the region whose line it starts; anything else (a word, a
// gap as wide as a gutter, text only to the left, another line) keeps its
// region. On a page read from the right a line starts at its right end: a
// marker (a bullet, an Arabic footnote number) right of it joins it, one
// left of it, where a left-to-right line's marker stands, does not.
TEST(Regions, ListMarkersJoinTheLineTheyStart) {
  const struct {
    const char* name;
    std::u16string marker;
    int markerX, markerBaseline;
    bool joins;
    bool rightToLeft = false;
  } cases[] = {
      {"bullet before its item", u"\u2022", 1000, 2000, true},
      {"dash before a nested item", u"\u2212", 1100, 2000, true},
      {"item number", u"12.", 900, 2000, true},
      {"gap as wide as a gutter", u"\u2022", 400, 2000, false},
      {"a word, not a marker", u"Section", 400, 2000, false},
      {"a word whose every letter is near the line", u"Items", 695, 2000, false},
      {"after the line", u"\u2022", 4000, 2000, false},
      {"on no line of the item", u"\u2022", 1000, 2600, false},
      {"bullet right of an Arabic item", u"\u2022", 2000, 2000, true, true},
      {"footnote number right of its line", u"\u06F1", 1900, 2000, true, true},
      {"gap as wide as a gutter right of the line", u"\u2022", 2700, 2000, false, true},
      {"left of an Arabic line", u"\u2022", 1000, 2000, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    layoutkit::FakeDocument doc;
    layoutkit::PageBuilder page(12240, 15840, &doc);
    PDFObjectDomain* markers = page.AddDomain(RECT{0, 0, 1, 1});
    PDFObjectDomain* items = page.AddDomain(RECT{0, 0, 1, 1});
    PDFTextRun* marker = page.AddLine(c.marker, c.markerX, c.markerBaseline, 240, markers).front();
    page.AddLine(c.rightToLeft ? u"\u0627\u0628\u062F\u0623" : u"Start", 1300, 2000, 240, items);
    page.AddLine(c.rightToLeft ? u"\u0647\u0646\u0627" : u"here", 1300, 2300, 240, items);
    EXPECT_EQ(layout::JoinMarkersToLines(page.Page()), c.joins ? static_cast<int>(c.marker.size()) : 0);
    EXPECT_EQ(marker->owner, c.joins ? items : markers);
    EXPECT_EQ(CountNested(page.Page()), c.joins ? 1 : 2);
  }
}

// A column of bullets, one per item, goes whole, each bullet to the region
// of its own item; one bullet with no item keeps the column together.
TEST(Regions, AColumnOfBulletsMovesOnlyWhenEveryBulletHasItsLine) {
  for (const bool orphan : {false, true}) {
    SCOPED_TRACE(orphan ? "one bullet without an item" : "every bullet has an item");
    layoutkit::FakeDocument doc;
    layoutkit::PageBuilder page(12240, 15840, &doc);
    PDFObjectDomain* bullets = page.AddDomain(RECT{0, 0, 1, 1});
    PDFObjectDomain* first = page.AddDomain(RECT{0, 0, 1, 1});
    PDFObjectDomain* second = page.AddDomain(RECT{0, 0, 1, 1});
    PDFTextRun* b1 = page.AddRun(u"\u2022", 1000, 2000, 240, bullets);
    PDFTextRun* b2 = page.AddRun(u"\u2022", 1000, 2600, 240, bullets);
    page.AddRun(u"\u2022", 1000, 3200, 240, orphan ? bullets : second);
    page.AddLine(u"One", 1300, 2000, 240, first);
    page.AddLine(u"Two", 1300, 2600, 240, second);
    layout::JoinMarkersToLines(page.Page());
    EXPECT_EQ(b1->owner, orphan ? bullets : first);
    EXPECT_EQ(b2->owner, orphan ? bullets : second);
  }
}

}  // namespace
