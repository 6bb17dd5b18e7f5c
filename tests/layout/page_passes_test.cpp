/*
 * Exercises page-level layout checks and clean-up passes on small pages built in memory, one pass
 * at a time. A PageBuilder places images, rectangles and text runs at known coordinates, the pass
 * runs on the page it holds, and the test then reads back return values, object counts or fields.
 * Where a pass deletes objects, the table-driven tests build a fresh page for each case, so that a
 * count reflects that case alone. Drawing order matters in several tables, since a rectangle can
 * only hide what was added before it.
 */
#include "layout/page_passes.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "layoutkit/fake_document.h"
#include "layoutkit/geometry_text.h"
#include "layoutkit/page_builder.h"

namespace {

using namespace pagemodel;
using layoutkit::PageBuilder;

TEST(IsFullPageImage, OneImageOverFourFifthsOfThePage) {
  // Declared ahead of the table because the greyscale case captures it by reference and hands its
  // address to an image; it has to outlive the pages built in the loop.
  layoutkit::FixtureImageRecord grey(false, true);
  const struct {
    const char* name;
    std::function<void(PageBuilder&)> fill;
    bool full, greyImage, empty;
  } cases[] = {
      {"80 % of the page", [](PageBuilder& b) { b.AddImage({0, 0, 1000, 800}); }, true, false,
       false},
      {"79 % of the page", [](PageBuilder& b) { b.AddImage({0, 0, 1000, 790}); }, false, false,
       false},
      {"larger than the page", [](PageBuilder& b) { b.AddImage({-50, -50, 1050, 1050}); }, true,
       false, false},
      {"greyscale", [&grey](PageBuilder& b) { b.AddImage({0, 0, 1000, 1000})->SetRecord(&grey); },
       true, true, false},
      {"an image and a text run",
       [](PageBuilder& b) {
         b.AddImage({0, 0, 1000, 1000});
         b.AddRun(u"a", 100, 100);
       },
       false, false, false},
      {"two images",
       [](PageBuilder& b) {
         // Either image alone would fill the page. The answer is still false, because the image
         // must be the only object there.
         b.AddImage({0, 0, 1000, 1000});
         b.AddImage({0, 0, 1000, 1000});
       },
       false, false, false},
      {"nothing", [](PageBuilder&) {}, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageBuilder b(1000, 1000);
    c.fill(b);
    // Both start as true, so a function that left them unwritten would fail the cases that expect
    // false.
    bool greyImage = true, empty = true;
    EXPECT_EQ(layout::IsFullPageImage(b.Page(), &greyImage, &empty), c.full);
    EXPECT_EQ(greyImage, c.greyImage);
    EXPECT_EQ(empty, c.empty);
  }
}

// Being mostly outside is not enough to lose an object. The box from -900 to 100 shows 100 x 100 =
// 10000 square twips, 1 % of the page, and stays; the one from -90 to 10 shows only 100 and goes.
// The line has no area at all, so a bare area limit would wrongly delete it.
TEST(RemoveObjectsOffPage, KeepsWhatShowsEnoughOfItself) {
  // The page is 1000 x 1000: 0.2 % of it is 2000 square twips.
  const struct {
    const char* name;
    RECT r;
    bool kept;
  } cases[] = {
      {"inside", {100, 100, 200, 200}, true},
      {"90 % outside, the rest 1 % of the page", {-900, 0, 100, 100}, true},
      {"90 % outside, the rest 0.01 % of the page", {-90, 0, 10, 10}, false},
      {"80 % inside", {-20, 0, 80, 100}, true},
      {"wholly outside", {-200, 0, -100, 100}, false},
      {"below the page", {0, 1100, 100, 1200}, false},
      {"a line without area on the page", {100, 500, 600, 500}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageBuilder b(1000, 1000);
    b.AddRect(c.r, 0);
    const RECT page{0, 0, 1000, 1000};
    layout::RemoveObjectsOffPage(b.Page(), &page);
    EXPECT_EQ(b.Page().GetCount(), c.kept ? 1 : 0);
  }
}

TEST(RemoveObjectsOffPage, EmptyTextRunsAreLeftAlone) {
  PageBuilder b(1000, 1000);
  // Both runs lie equally far off the page and differ only in their text, so the survivor shows
  // that emptiness is what spares a run.
  b.AddRun(u"", -5000, -5000);
  b.AddRun(u"x", -5000, -5000);
  const RECT page{0, 0, 1000, 1000};
  layout::RemoveObjectsOffPage(b.Page(), &page);
  // Asserted rather than expected, because the next line dereferences the first object.
  ASSERT_EQ(b.Page().GetCount(), 1);
  EXPECT_TRUE(static_cast<PDFTextRun*>(b.Page().GetAt(0))->text.empty());
}

// The count covers everything left on the page, text included: 2 means the run and the rectangle
// both stayed, 1 after a run means the rectangle went. Blank runs do not count as something to
// hide.
TEST(RemoveWhiteRectangles, WhiteRectanglesOverNothingGo) {
  const RECT over{900, 1700, 1500, 2100};
  const struct {
    const char* name;
    std::function<void(PageBuilder&)> draw;
    int count;
  } cases[] = {
      {"after a text line it overlaps",
       [&over](PageBuilder& b) {
         b.AddRun(u"text", 1000, 2000);
         b.AddRect(over, 0xFFFFFF);
       },
       2},
      {"over blank runs only",
       [&over](PageBuilder& b) {
         b.AddRun(u"    ", 1000, 2000);
         b.AddRect(over, 0xFFFFFF);
       },
       1},
      {"first entry", [&over](PageBuilder& b) { b.AddRect(over, 0xFFFFFF); }, 0},
      {"first entry but coloured", [&over](PageBuilder& b) { b.AddRect(over, 0xFF0000); }, 1},
      {"drawn in Darken mode over text",
       [&over](PageBuilder& b) {
         b.AddRun(u"text", 1000, 2000);
         PDFShape* s = b.AddRect(over, 0xFFFFFF);
         // Darken keeps the darker of the two colours, so white painted this way changes nothing
         // beneath it and the rectangle can go even over text.
         s->graphicState.blendMode = kBlendDarken;
       },
       1},
      {"over another white rectangle that hides nothing",
       [&over](PageBuilder& b) {
         // The text lies far from both rectangles, so it is the one object left. The first white
         // rectangle does not count as content that the second one hides.
         b.AddRun(u"text", 5000, 5000);
         b.AddRect(over, 0xFFFFFF);
         b.AddRect(over, kNoColour, 0xFFFFFF);
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageBuilder b;
    c.draw(b);
    layout::RemoveWhiteRectangles(b.Page());
    EXPECT_EQ(b.Page().GetCount(), c.count);
  }
}

TEST(UnderscoresToRules, FiveOrMoreUnderscoresBecomeARule) {
  for (int n : {4, 5, 8}) {
    SCOPED_TRACE(n);
    PageBuilder b;
    PDFObjectDomain* region = b.AddDomain({0, 0, 6000, 6000});
    // The line sits in a nested region, but the finished rule is expected on the root page, behind
    // the region itself: hence index 1 and a page count of 2 below.
    region->SetRootDomain(&b.Page());
    std::vector<PDFTextRun*> line =
        b.AddLine(std::u16string(static_cast<size_t>(n), u'_'), 1000, 2000, 240, region);
    line[0]->style.colour = 0x0000FF;
    // Read before the pass runs, since the pass takes the underscore runs out of the region and
    // the pointers in the line should not be used afterwards.
    const int headZ = line[0]->zOrder;
    EXPECT_EQ(layout::UnderscoresToRules(b.Page()), n >= 5);
    if (n < 5) {
      EXPECT_EQ(region->GetCount(), n);
      continue;
    }
    EXPECT_EQ(region->GetCount(), 0);
    ASSERT_EQ(b.Page().GetCount(), 2);
    ASSERT_EQ(b.Page().GetAt(1)->GetType(), kTypeShape);
    auto* rule = static_cast<PDFShape*>(b.Page().GetAt(1));
    EXPECT_EQ(rule->paintOp, kPaintStroke);
    EXPECT_EQ(rule->strokeColor, 0x0000FFu);
    EXPECT_EQ(rule->lineWidth, 3175);
    EXPECT_EQ(rule->zOrder, headZ);
    EXPECT_TRUE(rule->synthetic);
    EXPECT_FALSE(rule->graphicState.IsDefault());
    // Each underscore is 120 twips wide at size 240, so five give a rule from 1000 to 1600 and
    // eight one from 1000 to 1960. It is flat, 40 twips below the baseline of 2000.
    EXPECT_EQ(layoutkit::Text(rule->box), "1000 2040 " + std::to_string(1000 + n * 120) + " 2040");
  }
}

// Both lines hold five underscores, enough for a rule by count alone. The trailing letter rules
// out the first and the text box the second, whose five one-character runs must all remain.
TEST(UnderscoresToRules, TextBoxesAndMixedLinesAreLeft) {
  PageBuilder b;
  b.AddLine(u"_____x", 1000, 2000);
  PDFObjectDomain* box = b.AddDomain({0, 3000, 6000, 6000});
  box->isTextBox = 1;
  b.AddLine(u"_____", 1000, 4000, 240, box);
  EXPECT_FALSE(layout::UnderscoresToRules(b.Page()));
  EXPECT_EQ(box->GetCount(), 5);
}

TEST(MarkBackgroundImages, ImagesOfACellGoBehindItsText) {
  layoutkit::FakeDocument doc;
  layoutkit::PageBuilder page(12240, 15840, &doc);
  PDFImage* image = page.AddImage(RECT{100, 100, 900, 900});
  image->zOrder = 7;
  PDFImage* already = page.AddImage(RECT{100, 100, 900, 900});
  already->background = 1;
  already->zOrder = 8;
  PDFImage* gone = page.AddImage(RECT{100, 100, 900, 900});
  gone->zOrder = 9;
  gone->deleted = 1;
  PDFImage* last = page.AddImage(RECT{100, 100, 900, 900});
  // Adding the 1000000 that takes the first image from 7 to 1000007 would overflow here, so the
  // result must stop at INT_MAX.
  last->zOrder = INT_MAX - 10;
  PDFShape* shape = page.AddRect(RECT{0, 0, 1000, 1000}, 0);
  shape->zOrder = 10;
  PDFTextRun* run = page.AddRun(u"a", 200, 500);
  run->zOrder = 11;
  layout::MarkBackgroundImages(page.Page());
  struct Case {
    const char* name;
    const PDFObject* object;
    int background, zOrder;
  } cases[] = {
      {"image", image, 1, 1000007},       {"already background", already, 1, 8},
      {"deleted image", gone, 0, 9},       {"z-order saturates", last, 1, INT_MAX},
      {"shape", shape, 0, 10},             {"text", run, 0, 11},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.object->background, c.background) << c.name;
    EXPECT_EQ(c.object->zOrder, c.zOrder) << c.name;
  }
  // Only the first and last images count: one was already marked and keeps its z-order of 8, and
  // the deleted one is passed over.
  EXPECT_EQ(doc.GetStatistic("backgroundImages.marked"), 2);
  // The layout order now writes the marked images after the cell's text.
  page.Page().Compact();
  page.Page().SortObjects();
  // INT_MAX sorts after 1000007, so the saturated image closes the list.
  EXPECT_EQ(page.Page().GetAt(page.Page().GetCount() - 1), last);
}

}  // namespace
