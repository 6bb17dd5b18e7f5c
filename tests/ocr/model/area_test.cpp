// Row-and-column extents against exact masks: growth, membership, walks.
#include <gtest/gtest.h>

#include "ocr/model/area.h"
#include "ocr/model/image.h"

namespace {

using ocr::OExactArea;
using ocr::OPoint;
using ocr::ORect;
using ocr::OSimpleArea;

void ExpectRect(const ORect& r, int top, int left, int right, int bottom) {
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.right, right);
  EXPECT_EQ(r.bottom, bottom);
}

TEST(SimpleArea, ExtentsAndGrowth) {
  OSimpleArea a;
  a.AddPixel({100, 50});
  ExpectRect(a.box, 50, 100, 100, 50);
  ExpectRect(a.extentBox, 42, 92, 108, 58);
  int first = 0, last = 0;
  EXPECT_EQ(a.GetRowExtent(50, first, last), 0);
  EXPECT_EQ(first, 100);
  EXPECT_EQ(last, 100);
  EXPECT_EQ(a.GetRowExtent(60, first, last), -2);
  a.AddPixel({100, 49});
  EXPECT_EQ(a.GetRowExtent(49, first, last), 0);
  a.AddPixel({91, 50});
  EXPECT_EQ(a.extentBox.left, 76);
  EXPECT_EQ(a.columnTops.size(), 33u);
}

// A pixel far beyond the extents must grow the arrays enough to hold it.
TEST(SimpleArea, FarPixelGrowsByWholeBlocks) {
  OSimpleArea a;
  a.AddPixel({0, 0});
  a.AddPixel({100, -70});
  a.AddPixel({-45, 33});
  EXPECT_EQ(a.extentBox.right, 8 + 96);
  EXPECT_EQ(a.extentBox.top, -8 - 64);
  EXPECT_EQ(a.extentBox.left, -8 - 48);
  EXPECT_EQ(a.extentBox.bottom, 8 + 32);
  EXPECT_EQ(a.columnTops.size(), static_cast<size_t>(a.extentBox.right - a.extentBox.left + 1));
  EXPECT_EQ(a.rowLefts.size(), static_cast<size_t>(a.extentBox.bottom - a.extentBox.top + 1));
  for (OPoint p : {OPoint{0, 0}, OPoint{100, -70}, OPoint{-45, 33}}) EXPECT_TRUE(a.ContainsPixel(p));
}

TEST(SimpleArea, HullMembershipCountAndDraw) {
  OSimpleArea a;
  for (OPoint p : {OPoint{0, 1}, OPoint{1, 0}, OPoint{1, 2}, OPoint{2, 1}}) a.AddPixel(p);
  EXPECT_TRUE(a.ContainsPixel({1, 1}));
  EXPECT_FALSE(a.ContainsPixel({0, 0}));
  EXPECT_EQ(a.GetPixelCount(), 5);
  OPoint p;
  EXPECT_EQ(a.GetPixelAt(-1, p), -4);
  EXPECT_EQ(a.GetPixelAt(5, p), -4);
  EXPECT_EQ(a.GetPixelAt(4, p), 0);
  EXPECT_EQ(p.x, 2);

  ocr::OImage image;
  image.Create(ocr::kFormatGrey, nullptr, 8, 8, ocr::OColor::Grey(255));
  a.Draw(image, ocr::OColor::Grey(0), 3, 3);
  int drawn = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) drawn += image.GetPixel(x, y).blue == 0;
  EXPECT_EQ(drawn, 5);

  OSimpleArea empty;
  EXPECT_EQ(empty.Offset(1, 1), -3);
  EXPECT_EQ(a.Offset(5, -2), 0);
  for (int y = -1; y <= 3; ++y)
    for (int x = -1; x <= 3; ++x) {
      const bool before = (x == 1 && y >= 0 && y <= 2) || (y == 1 && x >= 0 && x <= 2);
      EXPECT_EQ(a.ContainsPixel({x + 5, y - 2}), before) << x << "," << y;
    }
}

// A drawn area covers exactly its own pixels, moved by the offset and cut at
// the image's sides, on grey and one-bit images. A frame with a short leg
// and a short foot, upright and upside down, has rows that reach past a
// column's ends at either side; it is placed to reach past each side of the
// image in turn.
TEST(SimpleArea, DrawCoversItsPixelsCutAtTheImage) {
  const struct {
    int format;
    int dx, dy;
  } cases[] = {{ocr::kFormatGrey, 10, 10},   {ocr::kFormatGrey, 3, 12},     {ocr::kFormatGrey, 17, 5},
               {ocr::kFormatGrey, 12, 17},   {ocr::kFormatBilevel, 10, 10}, {ocr::kFormatBilevel, 3, 12},
               {ocr::kFormatBilevel, 17, 5}, {ocr::kFormatBilevel, 30, 30}};
  for (const int flip : {1, -1}) {
    OSimpleArea a;
    for (int i = -9; i <= 9; ++i) {
      a.AddPixel({i, -9 * flip});             // top
      a.AddPixel({-9, i});                    // long leg
      if (i <= 0) a.AddPixel({9, i * flip});  // short leg
      if (i <= 0) a.AddPixel({i, 9 * flip});  // short foot
    }
    for (const auto& c : cases) {
      ocr::OImage image;
      image.Create(c.format, nullptr, 21, 22, ocr::OColor::Grey(255));
      a.Draw(image, ocr::OColor::Grey(0), c.dx, c.dy);
      int wrong = 0;
      for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
          wrong += (image.GetPixel(x, y).blue == 0) != a.ContainsPixel({x - c.dx, y - c.dy});
      EXPECT_EQ(wrong, 0) << c.format << " at " << c.dx << "," << c.dy << ", flip " << flip;
    }
  }
}

TEST(ExactArea, MaskPlacementAndGrowth) {
  struct Case {
    OPoint p;
    int top, left, right, bottom;
  } cases[] = {{{5, 5}, 0, 0, 31, 31}, {{3, 3}, -8, -8, 23, 23}, {{100, 200}, 184, 88, 119, 215}};
  for (const Case& c : cases) {
    OExactArea a;
    a.AddPixel(c.p);
    ExpectRect(a.maskBox, c.top, c.left, c.right, c.bottom);
  }
  OExactArea a;
  a.AddPixel({5, 5});
  a.AddPixel({40, 10});
  ExpectRect(a.maskBox, 0, 0, 47, 31);
  EXPECT_EQ(a.stride, 6);
  EXPECT_TRUE(a.ContainsPixel({5, 5}));
  EXPECT_TRUE(a.ContainsPixel({40, 10}));
  EXPECT_FALSE(a.ContainsPixel({6, 5}));
  // Far on every side at once: the old bits stay where they were.
  a.AddPixel({-70, -40});
  a.AddPixel({200, 150});
  for (OPoint p : {OPoint{5, 5}, OPoint{40, 10}, OPoint{-70, -40}, OPoint{200, 150}}) EXPECT_TRUE(a.ContainsPixel(p));
  EXPECT_FALSE(a.ContainsPixel({-69, -40}));
  int first = 0, last = 0;
  EXPECT_EQ(a.GetRowExtent(5, first, last), 0);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(last, 5);
  EXPECT_EQ(a.GetColumnExtent(0, first, last), 0);
  EXPECT_GT(first, last);
}

TEST(ExactArea, DuplicatesOffsetAndBounds) {
  OExactArea a;
  a.AddPixel({7, 7});
  a.AddPixel({7, 7});
  EXPECT_EQ(a.GetPixelCount(), 2);
  EXPECT_TRUE(a.ContainsPixel({7, 7}));
  OPoint p;
  EXPECT_EQ(a.GetPixelAt(-1, p), -4);
  EXPECT_EQ(a.GetPixelAt(2, p), -4);
  a.Offset(-10, 3);
  EXPECT_TRUE(a.ContainsPixel({-3, 10}));
  EXPECT_FALSE(a.ContainsPixel({7, 7}));
  a.Clear();
  EXPECT_EQ(a.GetPixelCount(), 0);
  EXPECT_FALSE(a.ContainsPixel({-3, 10}));
}

}  // namespace
