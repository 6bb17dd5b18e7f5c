// Text bands of the first pass on small synthetic pages.
#include "ocr/recognize/text_bands.h"

#include <gtest/gtest.h>

#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/page.h"
#include "ocr/recognize/recognition_task.h"

namespace ocr {
namespace {

OSimpleArea Block(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  OSimpleArea a;
  for (int32_t y = top; y <= bottom; ++y) {
    for (int32_t x = left; x <= right; ++x) a.AddPixel({x, y});
  }
  return a;
}

// A white page image with a view over all of it; blocks are drawn black.
struct BandSheet {
  explicit BandSheet(int32_t width = 200, int32_t height = 300) {
    page = document.AddPage();
    page->dpiX = page->dpiY = 300;
    page->image->Create(2, nullptr, width, height, OColor::Grey(255));
    ImageView::InitFromRect(ORect{0, 0, width - 1, height - 1}, page->image, view);
    view.background = OColor::Grey(255);
    view.maxContrast = 255;
  }
  OSimpleArea Ink(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    OSimpleArea a = Block(left, top, right, bottom);
    a.Draw(*page->image, OColor::Grey(0), 0, 0);
    return a;
  }
  bool IsInk(const OSimpleArea& a) const { return page->image->GetPixel(a.box.left, a.box.top).ToGray() == 0; }

  ODocument document;
  OPage* page = nullptr;
  ImageView view;
};

TEST(TextBands, AComponentAcrossAValleySpansTwoLinesOnlyWhenItsNeighboursDo) {
  std::vector<double> profile(40, 0.0);
  for (int i = 0; i < 10; ++i) profile[static_cast<size_t>(i)] = profile[static_cast<size_t>(15 + i)] = 20.0;
  const OSimpleArea tall = Block(0, 0, 3, 24);
  EXPECT_FALSE(IsSingleLineComponent(0, profile, {tall, Block(10, 0, 14, 9), Block(20, 15, 24, 24)}, 0));
  EXPECT_TRUE(IsSingleLineComponent(0, profile, {tall, Block(10, 0, 14, 9), Block(20, 2, 24, 8)}, 0));
  // Too few components, or a component too flat to hold a valley.
  EXPECT_TRUE(IsSingleLineComponent(0, profile, {tall, Block(10, 0, 14, 9)}, 0));
  EXPECT_TRUE(IsSingleLineComponent(0, profile, {Block(0, 9, 9, 10), Block(10, 0, 14, 9), Block(20, 15, 24, 24)}, 0));
  // The offset moves the rows into the profile: shifted by 5, no valley inside.
  EXPECT_TRUE(
      IsSingleLineComponent(-15, profile, {Block(0, 15, 3, 24), Block(10, 0, 14, 9), Block(20, 15, 24, 24)}, 0));
}

TEST(TextBands, ProfileMaxInRange) {
  const std::vector<double> profile = {1, 3, 3, 2};
  int32_t at = -7;
  EXPECT_EQ(ProfileMaxInRange(0, 3, profile, &at), 3.0);
  EXPECT_EQ(at, 1);  // the first of equal values
  at = -7;
  EXPECT_EQ(ProfileMaxInRange(0, 4, profile, &at), 0.0);
  EXPECT_EQ(at, -7);
  EXPECT_EQ(ProfileMaxInRange(3, 2, profile, &at), 0.0);
  EXPECT_EQ(ProfileMaxInRange(3, 3, profile, &at), 2.0);
  EXPECT_EQ(at, 3);
}

TEST(TextBands, AFragmentJoinsTheLineItHangsFrom) {
  BandSheet s;
  std::vector<TextBand> bands(2);
  bands[0].top = 10;
  bands[0].bottom = 39;
  bands[0].components = {s.Ink(0, 10, 9, 39), s.Ink(20, 12, 29, 39)};
  bands[1].top = 42;
  bands[1].bottom = 47;
  bands[1].components = {s.Ink(40, 42, 45, 47)};
  std::vector<double> profile(300, 0.0);
  for (int y = 10; y <= 47; ++y) profile[static_cast<size_t>(y)] = y < 40 ? 20.0 : 5.0;
  ASSERT_EQ(MergeTextBands(bands, nullptr, s.view, profile, 0), 0);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].top, 10);
  EXPECT_EQ(bands[0].bottom, 47);
  EXPECT_EQ(bands[0].components.size(), 3u);
}

TEST(TextBands, ANoiseBandIsErasedAndDropped) {
  BandSheet s;
  ORecognitionTask task;
  task.page = s.page;
  std::vector<TextBand> bands;
  std::vector<double> profile(300, 0.0);
  auto add = [&](int32_t top, int32_t bottom, double ink) {
    TextBand b;
    b.top = top;
    b.bottom = bottom;
    for (int32_t x = 0; x < 3; ++x) b.components.push_back(s.Ink(x * 20, top, x * 20 + 1, bottom));
    for (int32_t y = top; y <= bottom; ++y) profile[static_cast<size_t>(y)] = ink;
    bands.push_back(b);
  };
  add(0, 29, 20.0);
  add(60, 61, 1.0);  // 2 rows on a 300-dpi page (2 < 300 / 40), well below the lines
  add(100, 129, 20.0);
  add(200, 229, 20.0);
  const OSimpleArea speck = bands[1].components[0];
  ASSERT_TRUE(s.IsInk(speck));
  ASSERT_EQ(MergeTextBands(bands, &task, s.view, profile, 0), 0);
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(bands[1].top, 100);
  EXPECT_FALSE(s.IsInk(speck));
  EXPECT_TRUE(s.IsInk(bands[0].components[0]));
}

TEST(TextBands, NeighbourInkIsErasedOnlyWhereItReachesALittleIntoTheLine) {
  BandSheet s;
  s.view.rectangle = ORect{100, 0, 99, 139};  // a 40-row line
  TextBand neighbour;
  neighbour.components = {s.Ink(0, 80, 5, 102),      // a descender 3 rows in (3 <= 40 / 7)
                          s.Ink(20, 80, 25, 109),    // 10 rows in from above
                          s.Ink(40, 130, 45, 150)};  // starts inside the line
  ASSERT_EQ(EraseNeighbourBandInk(s.view, 0, 0, neighbour), 0);
  EXPECT_FALSE(s.IsInk(neighbour.components[0]));
  EXPECT_TRUE(s.IsInk(neighbour.components[1]));
  EXPECT_FALSE(s.IsInk(neighbour.components[2]));
}

TEST(TextBands, IsolatedSpecksGoAndSpecksBesideLettersStay) {
  for (bool keep : {false, true}) {
    BandSheet s;
    TextBand band;
    band.top = 0;
    band.bottom = 29;  // 30 rows: a speck is at most 2, a mark at most 7.5
    band.components = {s.Ink(10, 5, 24, 24),    s.Ink(40, 5, 54, 24),   s.Ink(70, 5, 84, 24),
                       s.Ink(120, 10, 121, 11),  // alone
                       s.Ink(90, 10, 91, 11),    // 5 pixels right of a letter, within 3 x 2
                       s.Ink(140, 5, 149, 24),  s.Ink(160, 5, 169, 24), s.Ink(180, 5, 189, 24)};
    // Two specks among eight are few: only the isolated one goes.
    ASSERT_EQ(EraseBandSpecks(s.view, 0, 0, band, keep), 0);
    EXPECT_TRUE(s.IsInk(band.components[0]));
    EXPECT_FALSE(s.IsInk(band.components[3]));
    // Keeping the flag set erases every speck at once.
    EXPECT_EQ(s.IsInk(band.components[4]), !keep) << keep;
  }
}

TEST(TextBands, LeaderDotsStayWhereLoneSpecksGo) {
  // A contents line in a 30-row band: a title, dots of 3 x 3 pixels 12
  // columns apart (each beyond the 3 x 3 pixels of its neighbourhood), a
  // page number. Four dots in a row are a leader and stay; three are not,
  // and go as lone specks. Specks on rows of their own never line up.
  struct Case {
    const char* name;
    int dots;
    bool sameRows;
    bool kept;
  };
  for (const Case& c : {Case{"leader", 6, true, true}, Case{"three dots", 3, true, false},
                        Case{"scattered", 6, false, false}}) {
    BandSheet s(300, 300);
    TextBand band;
    band.top = 0;
    band.bottom = 29;
    band.components = {s.Ink(10, 5, 24, 24), s.Ink(30, 5, 44, 24), s.Ink(50, 5, 64, 24)};
    for (int k = 0; k < c.dots; ++k) {
      const int32_t y = c.sameRows ? 22 : 2 + 5 * k;
      band.components.push_back(s.Ink(80 + 12 * k, y, 82 + 12 * k, y + 2));
    }
    band.components.push_back(s.Ink(250, 5, 264, 24));
    ASSERT_EQ(EraseBandSpecks(s.view, 0, 0, band, false), 0);
    for (int k = 0; k < c.dots; ++k) EXPECT_EQ(s.IsInk(band.components[3 + k]), c.kept) << c.name << " dot " << k;
    EXPECT_TRUE(s.IsInk(band.components.back())) << c.name;
  }
}

}  // namespace
}  // namespace ocr
