// Ink components of a view, with underline bars erased for the segmentation.
#include "ocr/recognize/ink_components.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

struct InkSheet {
  InkSheet(int32_t width, int32_t height) {
    page = document.AddPage();
    page->image->Create(2, nullptr, width, height, OColor::Grey(255));
    ImageView::InitFromRect(ORect{0, 0, width - 1, height - 1}, page->image, view);
    view.background = OColor::Grey(255);
    view.maxContrast = 255;
    view.threshold = 0.5 * 255;
  }
  void Ink(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    for (int32_t y = top; y <= bottom; ++y) {
      for (int32_t x = left; x <= right; ++x) page->image->SetPixel(y, x, OColor::Grey(0));
    }
  }
  bool IsInk(int32_t x, int32_t y) const { return page->image->GetPixel(x, y).ToGray() < 128; }

  ODocument document;
  OPage* page = nullptr;
  ImageView view;
};

// The underline bars the search erased and recorded as spans.
int64_t CountBars(const std::vector<StrokeSpan>& spans) {
  return std::count_if(spans.begin(), spans.end(), [](const StrokeSpan& g) { return g.flag == 255; });
}

TEST(InkComponents, SpansCountAndJoinColumns) {
  std::vector<StrokeSpan> spans;
  MergeSpan(spans, ORect{0, 10, 20, 5});
  MergeSpan(spans, ORect{0, 40, 50, 5});
  MergeSpan(spans, ORect{0, 0, 4, 5});
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0].left, 0);  // kept in column order
  EXPECT_EQ(CountSpanOverlap(spans, ORect{0, 15, 45, 1}), 6 + 6);
  MergeSpan(spans, ORect{0, 18, 42, 5});  // bridges two spans
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[1].left, 10);
  EXPECT_EQ(spans[1].right, 50);
  EXPECT_EQ(CountSpanOverlap(spans, ORect{0, 60, 70, 1}), 0);
}

TEST(InkComponents, FindsEachBlobOnceAndNothingOnAnEmptyView) {
  InkSheet s(60, 30);
  std::vector<OSimpleArea> out;
  ASSERT_EQ(ExtractInkComponents(nullptr, nullptr, nullptr, s.view, out, -1, nullptr, 0.5), 0);
  EXPECT_TRUE(out.empty());

  s.Ink(5, 5, 9, 20);
  s.Ink(20, 3, 30, 12);
  s.Ink(40, 10, 41, 11);
  ASSERT_EQ(ExtractInkComponents(nullptr, nullptr, nullptr, s.view, out, -1, nullptr, 0.5), 0);
  ASSERT_EQ(out.size(), 3u);
  // Found in the order of their first row.
  EXPECT_EQ(out[0].box.left, 20);
  EXPECT_EQ(out[0].box.bottom, 12);
  EXPECT_EQ(out[1].box.left, 5);
  EXPECT_EQ(out[1].box.bottom, 20);
  EXPECT_EQ(out[2].box.right, 41);

  // Limited to a source area: only what starts inside it.
  OSimpleArea source;
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 15; ++x) source.AddPixel({x, y});
  }
  out.clear();
  ExtractInkComponents(&source, nullptr, nullptr, s.view, out, 0, nullptr, 0.5);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].box.left, 5);
}

// The seeds are read from the pixel rows of each format: a page in one bit,
// in grey or in colour, against grey or colour paper, yields the same
// components, and a faint mark seeds none.
TEST(InkComponents, EveryPixelFormatSeedsTheSameComponents) {
  struct Case {
    const char* what;
    int32_t format;
    OColor paper;
    bool faint;  // a light grey blob the format can hold
  };
  const Case cases[] = {
      {"grey", kFormatGrey, OColor::Grey(255), true},
      {"grey on colour paper", kFormatGrey, OColor::Rgb(255, 255, 255), true},
      {"one bit", kFormatBilevel, OColor::Grey(255), false},
      {"colour", kFormatColour, OColor::Rgb(255, 255, 255), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InkSheet s(70, 30);
    s.page->image->Create(c.format, nullptr, 70, 30, OColor::Grey(255));
    s.view.background = c.paper;
    s.Ink(5, 5, 9, 20);
    s.Ink(19, 3, 30, 12);  // its first column off a byte's edge
    s.Ink(63, 10, 64, 11);
    if (c.faint) {
      for (int32_t x = 40; x <= 50; ++x) s.page->image->SetPixel(15, x, OColor::Grey(180));
    }
    std::vector<OSimpleArea> out;
    ASSERT_EQ(ExtractInkComponents(nullptr, nullptr, nullptr, s.view, out, -1, nullptr, 0.5), 0);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].box.left, 19);
    EXPECT_EQ(out[0].box.right, 30);
    EXPECT_EQ(out[1].box.left, 5);
    EXPECT_EQ(out[1].box.bottom, 20);
    EXPECT_EQ(out[2].box.left, 63);
    EXPECT_EQ(out[2].box.right, 64);
  }
}

TEST(InkComponents, ExcludedRectanglesOfTheRegionYieldNothing) {
  InkSheet s(80, 30);
  s.Ink(5, 5, 9, 20);    // free
  s.Ink(45, 5, 55, 20);  // inside the excluded half
  s.Ink(35, 5, 42, 20);  // reaches into it
  PageRegion region;
  region.excludedRects.push_back(ORect{0, 40, 79, 29});
  std::vector<OSimpleArea> out;
  ExtractInkComponents(nullptr, nullptr, nullptr, s.view, out, -1, &region, 0.5);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].box.left, 5);
}

TEST(InkComponents, AnUnderlineUnderTwoStemsIsErasedBetweenThem) {
  InkSheet s(90, 34);
  s.view.lineHeight = 30;
  s.view.topLine = 0;
  s.Ink(20, 0, 25, 24);  // two stems standing on
  s.Ink(50, 0, 55, 24);
  s.Ink(0, 25, 79, 27);  // a solid underline
  std::vector<StrokeSpan> spans;
  std::vector<OSimpleArea> out;
  ASSERT_EQ(ExtractInkComponents(nullptr, &spans, nullptr, s.view, out, -1, nullptr, 0.5), 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_LT(out[0].box.right, out[1].box.left);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].flag, 255);
  // The bar is gone between the stems; the stems keep their feet.
  EXPECT_FALSE(s.IsInk(38, 26));
  EXPECT_TRUE(s.IsInk(22, 20));
  EXPECT_TRUE(s.IsInk(52, 26));
}

// Letters seeded before the rule (their tops are higher and reach further
// right) must not keep the rule from being taken as an underline, whether
// it lies clear of the descenders or the descenders stand on it; a long
// rule at mid-height is text (a dash rule) and stays a component.
TEST(InkComponents, AnUnderlineUnderLettersSeededFirstBecomesASpan) {
  struct Case {
    const char* what;
    int32_t ruleTop;
    bool underline;
  };
  const Case cases[] = {
      {"clear of the descenders", 34, true},
      {"through the descenders", 30, true},
      {"at mid-height", 15, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InkSheet s(200, 40);
    s.view.lineHeight = 36;
    s.view.topLine = 0;
    s.Ink(10, 0, 15, 24);    // a stem standing on the base line at row 24
    s.Ink(60, 4, 65, 31);    // a stem with a descender down to row 31
    s.Ink(150, 0, 155, 24);  // a stem beyond the rule's left end
    s.Ink(0, c.ruleTop, 179, c.ruleTop + 1);
    std::vector<StrokeSpan> spans;
    std::vector<OSimpleArea> out;
    ASSERT_EQ(ExtractInkComponents(nullptr, &spans, nullptr, s.view, out, -1, nullptr, 0.5), 0);
    const auto bars = CountBars(spans);
    if (!c.underline) {
      EXPECT_EQ(bars, 0);
      EXPECT_TRUE(s.IsInk(100, c.ruleTop));
      continue;
    }
    ASSERT_EQ(bars, 1);
    // The rule is gone; the three letters come back as components of their own.
    EXPECT_FALSE(s.IsInk(100, c.ruleTop));
    ASSERT_EQ(out.size(), 3u);
    for (const OSimpleArea& a : out) EXPECT_LE(a.box.right - a.box.left, 8);  // a foot may keep a pixel of the rule
    EXPECT_TRUE(s.IsInk(62, 20));
  }
}

// Letters of a poor scan joined along their feet make a wide component with
// a solid row on the base line; it ends where the other letters end, so it
// is no underline and keeps its feet.
TEST(InkComponents, WordsJoinedAlongTheirFeetAreNoUnderline) {
  InkSheet s(200, 40);
  s.view.lineHeight = 30;
  s.view.topLine = 0;
  s.Ink(10, 0, 15, 29);
  s.Ink(170, 0, 175, 29);
  s.Ink(40, 5, 45, 29);  // the joined word: two stems on one foot row
  s.Ink(100, 5, 105, 29);
  s.Ink(35, 28, 140, 29);
  std::vector<StrokeSpan> spans;
  std::vector<OSimpleArea> out;
  ASSERT_EQ(ExtractInkComponents(nullptr, &spans, nullptr, s.view, out, -1, nullptr, 0.5), 0);
  EXPECT_EQ(CountBars(spans), 0);
  EXPECT_EQ(out.size(), 3u);
  EXPECT_TRUE(s.IsInk(70, 29));
}

TEST(InkComponents, AFaintOrNarrowBarIsLeftAlone) {
  InkSheet s(90, 34);
  s.view.lineHeight = 30;
  s.view.topLine = 0;
  s.Ink(20, 0, 25, 24);
  s.Ink(0, 25, 39, 27);  // half as wide as the component is tall
  OSimpleArea all;
  for (int32_t y = 0; y <= 27; ++y) {
    for (int32_t x = 0; x <= 39; ++x) {
      if (s.IsInk(x, y)) all.AddPixel({x, y});
    }
  }
  EXPECT_EQ(RemoveUnderlineBar(s.view, all, nullptr), 0);
  EXPECT_TRUE(s.IsInk(5, 26));
}

}  // namespace
}  // namespace ocr
