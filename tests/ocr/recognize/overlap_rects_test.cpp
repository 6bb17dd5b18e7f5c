// The parts of a text region that other regions cover.
#include "ocr/recognize/overlap_rects.h"

#include <gtest/gtest.h>

#include <memory>

#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

bool Same(const ORect& a, const ORect& b) {
  return a.top == b.top && a.left == b.left && a.right == b.right && a.bottom == b.bottom;
}

struct PageFixture {
  PageFixture() {
    page = document.AddPage();
    page->dpiX = page->dpiY = 100;
    page->image->Create(2, nullptr, 1000, 1000, OColor::Grey(255));
  }
  PageRegion* Add(int32_t kind, ORectD inches) {
    PageRegion* r = page->AddRegion();
    r->kind = kind;
    r->box = inches;
    return r;
  }
  ODocument document;
  OPage* page = nullptr;
};

TEST(OverlapRects, OtherRegionsInsideATextRegionAreListedGrownByOnePixel) {
  PageFixture f;
  PageRegion* text = f.Add(kRegionText, {1.0, 1.0, 5.0, 5.0});   // pixels 100..500
  f.Add(kRegionPicture, {2.0, 2.0, 3.0, 3.0});                   // inside
  f.Add(kRegionPicture, {4.5, 4.5, 6.0, 6.0});                   // over a corner
  PageRegion* small = f.Add(kRegionText, {1.5, 1.5, 1.8, 1.8});  // a smaller text block
  ASSERT_EQ(CollectOverlapRects(nullptr, *text, f.page), 0);
  ASSERT_EQ(text->excludedRects.size(), 3u);
  EXPECT_TRUE(Same(text->excludedRects[0], ORect{199, 199, 301, 301}));
  EXPECT_TRUE(Same(text->excludedRects[1], ORect{449, 449, 500, 500}));  // clipped to the region
  EXPECT_TRUE(Same(text->excludedRects[2], ORect{149, 149, 181, 181}));

  // The larger text region is never listed in the smaller one's rectangles;
  // a region covering the whole of this one is not either.
  ASSERT_EQ(CollectOverlapRects(nullptr, *small, f.page), 0);
  EXPECT_TRUE(small->excludedRects.empty());
  PageRegion* inside = f.Add(kRegionText, {2.2, 2.2, 2.4, 2.4});
  ASSERT_EQ(CollectOverlapRects(nullptr, *inside, f.page), 0);
  EXPECT_TRUE(inside->excludedRects.empty());
}

TEST(OverlapRects, PixelsComeFromEachAxisOwnResolutionAndTheImage) {
  PageFixture f;
  f.page->dpiX = 50;
  PageRegion* text = f.Add(kRegionText, {1.0, 1.0, 9.0, 9.0});
  f.Add(kRegionPicture, {2.0, 2.0, 3.0, 3.0});
  ASSERT_EQ(CollectOverlapRects(nullptr, *text, f.page), 0);
  ASSERT_EQ(text->excludedRects.size(), 1u);
  EXPECT_TRUE(Same(text->excludedRects[0], ORect{199, 99, 151, 301}));

  // A given pixel rectangle replaces the box; without a page nothing happens.
  PageRegion other;
  const ORect given{0, 0, 120, 220};
  ASSERT_EQ(CollectOverlapRects(&given, other, f.page), 0);
  // The picture reaches into it; the text region is larger and does not count.
  ASSERT_EQ(other.excludedRects.size(), 1u);
  EXPECT_TRUE(Same(other.excludedRects[0], ORect{199, 99, 120, 220}));
  EXPECT_EQ(CollectOverlapRects(nullptr, other, nullptr), -1);
}

TEST(OverlapRects, FillRectsClipsToTheImage) {
  OImage image;
  image.Create(2, nullptr, 10, 10, OColor::Grey(255));
  const std::vector<ORect> rects = {ORect{-5, -5, 1, 1}, ORect{20, 20, 30, 30}, ORect{4, 4, 4, 4}};
  ASSERT_EQ(FillRects(rects, image, OColor::Grey(0), 1, 0), 0);
  int dark = 0;
  for (int32_t y = 0; y < 10; ++y) {
    for (int32_t x = 0; x < 10; ++x) dark += image.GetPixel(x, y).ToGray() == 0 ? 1 : 0;
  }
  EXPECT_EQ(dark, 3 * 2 + 1);  // columns 0..2 of rows 0..1, and (5, 4)
  EXPECT_EQ(image.GetPixel(5, 4).ToGray(), 0);
}

}  // namespace
}  // namespace ocr
