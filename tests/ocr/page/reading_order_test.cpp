// Reading order and the joins of neighbouring text regions, on pages of
// 8.5 x 11 inches (850 x 1100 pixels at 100 dpi).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "ocr/page/page.h"
#include "ocr/page/reading_order.h"

namespace {

using ocr::OPage;
using ocr::PageRegion;

struct LetterPage {
  LetterPage() : page(nullptr) {
    page.image->Create(ocr::kFormatGrey, nullptr, 850, 1100, ocr::OColor::Grey(255));
    page.dpiX = page.dpiY = 100;
  }
  // A region with `lines` lines of text in `size` points (no styles when size is 0).
  PageRegion* Add(double top, double left, double right, double bottom, int lines = 1, double size = 12,
                  int kind = ocr::kRegionText) {
    PageRegion* r = page.AddRegion();
    r->box = ocr::ORectD{top, left, right, bottom};
    r->kind = kind;
    r->lines.resize(static_cast<size_t>(lines));
    if (size > 0) r->styles.push_back(ocr::TextStyle{});
    if (size > 0) r->styles.back().size = size;
    return r;
  }
  OPage page;
};

// Joins that only grow the surviving box, so the tests see which joins happened.
int32_t Grow(PageRegion& into, PageRegion& from) {
  ocr::ORectD::Union(from.box, into.box);
  return 0;
}
const ocr::RegionJoiner kJoiner{&Grow, &Grow};

int Sort(LetterPage& p) {
  ocr::ReadingOrderParams params;
  return ocr::SortRegionsReadingOrder(&p.page, params, kJoiner);
}

TEST(ReadingOrder, PiecesOfOneLineJoinAcrossSmallGapsOnly) {
  for (double gap : {0.5, 1.2}) {
    LetterPage p;
    p.Add(2.0, 1.0, 3.0, 2.2);
    p.Add(2.005, 3.0 + gap, 3.4 + gap, 2.205);  // too narrow to count as stacked
    p.Add(5.0, 1.0, 7.0, 8.0, 20);              // the body below, so neither piece is the last line
    EXPECT_EQ(Sort(p), 0);
    EXPECT_EQ(p.page.regions.size(), gap < 1.1 ? 2u : 3u) << gap;
  }
}

TEST(ReadingOrder, OrderOfBlocksPicturesAndLines) {
  struct Case {
    const char* what;
    ocr::ORectD first, second;  // `second` is added first
    int firstLines, secondLines, firstKind;
  } cases[] = {
      {"columns side by side, the right one higher", {3, 1, 3.5, 9}, {1, 4.5, 7, 9}, 10, 10, ocr::kRegionText},
      {"overlapping blocks: the higher first", {1, 2, 5, 4}, {4.5, 1, 7, 9}, 10, 10, ocr::kRegionText},
      {"picture and line on one line: by left edge", {3.02, 1, 2, 4.0}, {3.9, 4, 6, 4.01}, 1, 1, ocr::kRegionPicture},
  };
  for (const Case& c : cases) {
    LetterPage p;
    PageRegion* second = p.Add(c.second.top, c.second.left, c.second.right, c.second.bottom, c.secondLines, 0);
    PageRegion* first = p.Add(c.first.top, c.first.left, c.first.right, c.first.bottom, c.firstLines, 0, c.firstKind);
    ocr::ReadingOrderParams params;
    params.repeat = 0;
    ocr::SortRegionsReadingOrder(&p.page, params);  // the default joins decline
    ASSERT_EQ(p.page.regions.size(), 2u) << c.what;
    EXPECT_EQ(p.page.regions[0], first) << c.what;
    EXPECT_EQ(p.page.regions[1], second) << c.what;
  }
}

TEST(ReadingOrder, RunningHeadsFootersAndBlockersStayApart) {
  {  // a small one-line head at the top
    LetterPage p;
    p.Add(0.5, 1.0, 7.0, 0.65, 1, 8);
    p.Add(0.8, 1.0, 7.0, 1.0, 1, 12);
    p.Add(1.1, 1.0, 7.0, 9.0, 30, 12);
    Sort(p);
    EXPECT_EQ(p.page.regions.size(), 2u);  // body line and body joined, the head alone
    EXPECT_DOUBLE_EQ(p.page.regions[0]->box.bottom, 0.65);
  }
  {  // a one-line footer in the lowest sixth
    LetterPage p;
    p.Add(1.0, 1.0, 7.0, 9.5, 30, 12);
    p.Add(10.0, 1.0, 7.0, 10.2, 1, 12);
    Sort(p);
    EXPECT_EQ(p.page.regions.size(), 2u);
  }
  {  // a third region between two stacked blocks
    for (double blockerHeight : {0.3, 0.02}) {
      LetterPage p;
      p.Add(1.0, 1.0, 7.0, 3.0, 10, 12);
      p.Add(3.5, 1.0, 7.0, 6.0, 10, 12);
      p.Add(3.1, 6.5, 6.9, 3.1 + blockerHeight, 1, 0, ocr::kRegionPicture);
      Sort(p);
      const bool joined = p.page.regions.size() == 2;
      EXPECT_EQ(joined, blockerHeight < 12.0 / 144) << blockerHeight;
    }
  }
}

TEST(ReadingOrder, EmptySingleAndInconsistentPages) {
  ocr::ReadingOrderParams params;
  EXPECT_EQ(ocr::SortRegionsReadingOrder(nullptr, params), -1);
  LetterPage empty;
  EXPECT_EQ(ocr::SortRegionsReadingOrder(&empty.page, params), -1);
  LetterPage one;
  PageRegion* only = one.Add(1, 1, 2, 2);
  EXPECT_EQ(Sort(one), 0);
  ASSERT_EQ(one.page.regions.size(), 1u);
  EXPECT_EQ(one.page.regions[0], only);

  // Many boxes on which the order is not consistent: the sort ends and keeps
  // every region (an unchecked comparison sort may run off the list).
  LetterPage many;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> at(0.0, 8.0);
  std::set<PageRegion*> before;
  for (int i = 0; i < 80; ++i) {
    const double top = at(random), left = at(random);
    before.insert(many.Add(top, left, left + 0.2 + at(random) / 4, top + 0.1 + at(random) / 8, 1 + i % 3, 0,
                           i % 5 == 0 ? ocr::kRegionPicture : ocr::kRegionText));
  }
  ocr::SortRegionList(many.page);
  EXPECT_EQ(std::set<PageRegion*>(many.page.regions.begin(), many.page.regions.end()), before);
}

}  // namespace
