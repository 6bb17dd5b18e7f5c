// Rectangles, colour distances, list numbering and the page's own records.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ocr/model/document.h"
#include "ocr/model/page.h"

namespace {

using ocr::ORect;

// Rectangles list top, left, right, bottom, and their edges are inclusive. An intersection takes
// the larger top and left and the smaller right and bottom, so {0, 0, 3, 3} with {10, 10, 20, 20}
// gives {10, 10, 3, 3}, whose left lies right of its right.
TEST(Rectangles, IntersectAndUnion) {
  const ORect empty;
  const struct {
    ORect a, b, intersection;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}},
      {{0, 0, 10, 10}, empty, empty},
      {empty, {1, 2, 3, 4}, empty},                      // an empty first operand is returned unchanged
      {{0, 0, 3, 3}, {10, 10, 20, 20}, {10, 10, 3, 3}},  // disjoint: empty, but not the empty value
  };
  for (const auto& c : cases) {
    // Intersect changes its first argument in place, so each case works on a copy.
    ORect r = c.a;
    ORect::Intersect(r, c.b);
    EXPECT_EQ(r.top, c.intersection.top);
    EXPECT_EQ(r.left, c.intersection.left);
    EXPECT_EQ(r.right, c.intersection.right);
    EXPECT_EQ(r.bottom, c.intersection.bottom);
  }
  // Union and AddPoint both start from an empty rectangle here. It must add no extent of its own:
  // the union is exactly the other operand, and one added point gives a box that contains that
  // point.
  ORect u;
  ORect::Union(u, ORect{1, 2, 3, 4});
  EXPECT_EQ(u.top, 1);
  EXPECT_EQ(u.bottom, 4);
  ORect p;
  ORect::AddPoint(p, ocr::OPoint{7, 9});
  EXPECT_TRUE(ORect::ContainsPoint(p, ocr::OPoint{7, 9}));
  EXPECT_FALSE(ORect::ContainsPoint(ORect(), ocr::OPoint{0, 0}));
}

TEST(Rectangles, HorizontalOverlap) {
  // Columns 5..9 are shared: 5 of 10 and 5 of 20.
  EXPECT_DOUBLE_EQ(ORect::HorizontalOverlapRatio(ORect{0, 0, 9, 0}, ORect{0, 5, 24, 0}), 0.5);
  // Columns 0..9 and 10..19 are neighbours but share none: 9 - 10 + 1 is 0.
  EXPECT_DOUBLE_EQ(ORect::HorizontalOverlapRatio(ORect{0, 0, 9, 0}, ORect{0, 10, 19, 0}), 0.0);
}

TEST(Colours, DistancesFollowTheSecondColoursKind) {
  const ocr::OColor red = ocr::OColor::Rgb(255, 0, 0);
  EXPECT_EQ(ocr::GrayDistance(red, ocr::OColor::Grey(255)), 255);
  // With the usual luminance weights, red has a grey of 0.299 * 255, about 76, and 255 - 76 is
  // 179.
  EXPECT_EQ(ocr::GrayDistance(red, ocr::OColor::Rgb(255, 255, 255)), 179);
  EXPECT_EQ(ocr::MaxChannelDistance(red, ocr::OColor::Rgb(255, 255, 255)), 255);
  // Against a grey reference the channels are not all compared: red would differ by 15, but the
  // answer is blue's 30 - 25.
  EXPECT_EQ(ocr::MaxChannelDistance(ocr::OColor::Rgb(10, 20, 30), ocr::OColor::Grey(25)), 5);
}

// The default delimiter and case let each check below vary only what it is about.
ocr::ListNumbering Item(int kind, std::vector<int32_t> numbers, char16_t delimiter = u')', bool upper = false) {
  ocr::ListNumbering n;
  n.kind = kind;
  n.numbers = std::move(numbers);
  n.delimiter = delimiter;
  n.upperCase = upper ? 255 : 0;
  return n;
}

TEST(ListNumbering, ItemsThatContinueAList) {
  using L = ocr::ListNumbering;
  // Siblings share all numbers but the last, which goes up by exactly one; {2, 5} after {2, 3} is
  // refused.
  EXPECT_TRUE(L::IsNextSibling(Item(2, {2, 3}), Item(2, {2, 4})));
  EXPECT_FALSE(L::IsNextSibling(Item(2, {2, 3}), Item(2, {2, 4}, u'.')));
  EXPECT_TRUE(L::IsNextSibling(Item(1, {}), Item(1, {})));
  EXPECT_FALSE(L::IsNextSibling(Item(2, {2, 3}), Item(2, {2, 5})));
  EXPECT_TRUE(L::IsFirstChild(Item(2, {2}), Item(2, {2, 1})));
  // A child need not repeat its parent's numbers: here it starts again at 1, and the letter case
  // differs between the two levels.
  EXPECT_TRUE(L::IsFirstChild(Item(3, {2}, u')', true), Item(3, {1})));
  EXPECT_FALSE(L::IsFirstChild(Item(1, {}), Item(2, {1})));
  // Going back up drops the child's last number and raises the one before it: {2, 1} is followed
  // by {3}, while {4} would skip an item.
  EXPECT_TRUE(L::IsNextAfterChild(Item(2, {2, 1}), Item(2, {3})));
  EXPECT_FALSE(L::IsNextAfterChild(Item(2, {2, 1}), Item(2, {4})));
}

TEST(Page, RegionsAndRecognitionStart) {
  ocr::ODocument document;
  ocr::OPage* page = document.AddPage();
  page->AddRegion(nullptr)->kind = ocr::kRegionText;
  page->AddRegion(nullptr)->kind = ocr::kRegionPicture;
  // Positions count from 1, so 0 is refused, 3 is past the two regions, and 1 removes the text
  // region added first.
  EXPECT_FALSE(page->RemoveRegionAt(0));
  EXPECT_FALSE(page->RemoveRegionAt(3));
  EXPECT_TRUE(page->RemoveRegionAt(1));
  ASSERT_EQ(page->regions.size(), 1u);
  EXPECT_EQ(page->regions[0]->kind, ocr::kRegionPicture);
  EXPECT_EQ(page->GetDpiY(), 72);

  ocr::OTask* task = nullptr;
  EXPECT_EQ(page->StartRecognition(nullptr, &task), -6);  // no image yet
  page->image->Create(ocr::kFormatGrey, nullptr, 20, 20, ocr::OColor::Grey(255));
  // The image is created first, because a page without one answers -6 and the status would not
  // show in the result.
  page->status = ocr::kPageLocalizing;
  EXPECT_EQ(page->StartRecognition(nullptr, &task), -5);  // another task works on the page
  EXPECT_EQ(task, nullptr);
}

TEST(Page, CopiedRegionTakesBoxKindAndLinesOnly) {
  ocr::PageRegion source;
  source.box = ocr::ORectD{1, 2, 3, 4};
  source.kind = ocr::kRegionText;
  source.lines.resize(2);
  source.styles.resize(3);
  source.excludedRects.resize(1);
  // The block analysis of the source stays with the source.
  source.paragraphs.resize(2);
  source.lineGlyphScales = {1.1, 0.9};
  source.fontClass = ocr::kFontMono;
  source.fontSize = 31;
  source.lineSpacing = 1.4;
  source.indentUnit = 20;
  source.tracking = 2;
  source.lineLefts = {3};
  // 0 is a real line index; the unset value is -1, so a copied 0 would be noticed.
  source.firstLineIndex = 0;
  source.usedAsInitialGlyph = 255;
  auto* image = new ocr::OImage(nullptr);
  ocr::OImage::AddRef(image);  // the test's own reference
  ocr::ImageView::InitFromRect(ocr::ORect{0, 0, 9, 9}, image, source.view);
  // Counted after the source's view was set up, so any reference taken by the copy would show as a
  // higher number.
  const int32_t references = image->refCount;
  std::unique_ptr<ocr::PageRegion> copy(ocr::PageRegion::CopyConstruct(source));
  EXPECT_EQ(copy->kind, ocr::kRegionText);
  EXPECT_EQ(copy->lines.size(), 2u);
  EXPECT_TRUE(copy->styles.empty());
  EXPECT_TRUE(copy->excludedRects.empty());
  EXPECT_TRUE(copy->paragraphs.empty());
  EXPECT_TRUE(copy->lineGlyphScales.empty());
  EXPECT_TRUE(copy->lineLefts.empty());
  EXPECT_EQ(copy->fontClass, ocr::kFontUndecided);
  EXPECT_EQ(copy->fontSize, 0);
  EXPECT_EQ(copy->lineSpacing, 1.0);
  EXPECT_EQ(copy->paragraphSpacing, 5.0);
  EXPECT_EQ(copy->indentUnit, -1.0);
  EXPECT_EQ(copy->tracking, 0);
  EXPECT_EQ(copy->firstLineIndex, -1);
  EXPECT_EQ(copy->usedAsInitialGlyph, 0);
  EXPECT_EQ(copy->view.image, nullptr);
  EXPECT_EQ(image->refCount, references);  // the copy holds no reference to the source's pixels
  // The view lets go of the image while the test's own reference still stands; Release then gives
  // that one back.
  ocr::ImageView::SetImage(source.view, nullptr);
  ocr::OImage::Release(image);
}

TEST(Document, ProcessTablesOutliveEveryDocument) {
  const double* table = nullptr;
  {
    ocr::ODocument first;
    table = ocr::FourthRootTable().data();
  }
  ocr::ODocument second;
  EXPECT_EQ(ocr::FourthRootTable().data(), table);  // not freed by the first document
  EXPECT_DOUBLE_EQ(ocr::FourthRootTable()[65535], 1.0);
  // Entry i is the fourth root of i / 65535: 4096 / 65535 is about 0.0625, whose fourth root is
  // about 0.5.
  EXPECT_NEAR(ocr::FourthRootTable()[4096], std::pow(4096.0 / 65535.0, 0.25), 1e-12);
  EXPECT_EQ(second.replacementCode, u'~');
  EXPECT_EQ(second.nextGlyphPosition, 10000);
  EXPECT_EQ(second.currentLanguage, -1);
  EXPECT_EQ(second.GetCurrentPage(), nullptr);
}

}  // namespace
