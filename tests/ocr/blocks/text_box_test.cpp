// The text box of a block, the region box fitted to it, and the move from
// pixels to points.
#include <gtest/gtest.h>

#include "block_kit.h"
#include "ocr/blocks/text_box.h"

namespace {

using ocr_test::BlockKit;

TEST(TextBox, SpansTheTextAndFallsBackToTheRegionBox) {
  BlockKit kit;
  kit.AddModelFonts();
  ocr::PageRegion& region = kit.region();
  region.page->dpiY = 100;
  region.box = ocr::ORectD{1.0, 0.5, 6.0, 3.0};
  // The reading's box counts for the sides, the element's for top and bottom.
  auto add = [&kit](char c, const ocr::ORectD& box, bool newLine) {
    ocr::CharRecord& record = kit.Add({&kit.Model(0, c), box}, newLine);
    record.hypotheses[0].box = box;
  };
  add('a', ocr::ORectD{110, 60, 70, 130}, true);
  add('b', ocr::ORectD{105, 75, 90, 130}, false);
  add('c', ocr::ORectD{150, 55, 65, 170}, true);
  ASSERT_EQ(ocr::ComputeTextBox(region), 0);
  EXPECT_EQ(region.thirdBox.top, 105);
  EXPECT_EQ(region.thirdBox.left, 55);
  EXPECT_EQ(region.thirdBox.right, 90);
  EXPECT_EQ(region.thirdBox.bottom, 170);

  // Nothing recognised: the region box at the page's resolution, 72 dpi for
  // a resolution of 0.
  region.lines.clear();
  region.lines.emplace_back();
  region.lines.back().characters.emplace_back(ocr::kCharUnrecognised);
  region.lines.back().characters.back().box = ocr::ORectD{20, 30, 40, 50};
  region.page->dpiY = 0;
  ocr::ComputeTextBox(region);
  EXPECT_EQ(region.thirdBox.left, 0.5 * 72);
  EXPECT_EQ(region.thirdBox.right, 6.0 * 72);
  EXPECT_EQ(region.thirdBox.top, 20);  // element boxes give top and bottom
  EXPECT_EQ(region.thirdBox.bottom, 50);
}

TEST(TextBox, RegionBoxMovesAtMostHalfItsSmallerSide) {
  BlockKit kit;
  ocr::PageRegion& region = kit.region();
  region.page->dpiY = 100;
  region.page->image->Create(ocr::kFormatGrey, nullptr, 800, 1000, ocr::OColor::Grey(255));
  region.box = ocr::ORectD{2.0, 2.0, 6.0, 3.0};  // m = 0.5 inch
  region.fontSize = 10;
  region.linePitch = 20;
  region.lines.resize(2);
  region.lines[0].baseLine = 150;  // top wants 1.324 inches
  region.lines[1].baseLine = 400;  // bottom wants 4.08
  region.thirdBox = ocr::ORectD{140, 50, 900, 390};
  ASSERT_EQ(ocr::FitRegionBoxToText(region), 0);
  EXPECT_DOUBLE_EQ(region.box.left, 1.5);
  EXPECT_DOUBLE_EQ(region.box.right, 6.5);
  EXPECT_DOUBLE_EQ(region.box.top, 1.5);
  EXPECT_DOUBLE_EQ(region.box.bottom, 3.5);
  // A wide block's output box reaches a little further right.
  EXPECT_DOUBLE_EQ(region.secondBox.right, 6.5 + 0.35 * 10 / 100);

  // A narrow block keeps its output box equal to its region box.
  region.box = ocr::ORectD{2.0, 2.0, 2.3, 3.0};
  region.fontSize = 40;
  region.thirdBox = ocr::ORectD{210, 205, 225, 290};
  ocr::FitRegionBoxToText(region);
  EXPECT_DOUBLE_EQ(region.secondBox.right, region.box.right);

  // A page that keeps its region boxes is left alone.
  region.page->analysisFlag = 255;
  const ocr::ORectD before = region.box;
  region.thirdBox = ocr::ORectD{0, 0, 10, 10};
  ocr::FitRegionBoxToText(region);
  EXPECT_EQ(region.box.left, before.left);
  EXPECT_EQ(region.box.right, before.right);
}

TEST(TextBox, PointsRoundStylesToHalfPoints) {
  BlockKit kit;
  ocr::PageRegion& region = kit.region();
  region.page->dpiY = 144;  // two pixels a point
  struct Case {
    double pixels;
    double points;
  };
  const Case cases[] = {{20.6, 10.5}, {20.4, 10.0}, {21.0, 10.5}, {24.0, 12.0}};
  for (const Case& c : cases) {
    ocr::TextStyle style;
    style.size = c.pixels;
    style.scale = 1.3;
    region.styles.push_back(style);
  }
  region.fontSize = 24;
  region.linePitch = 30;
  region.indentUnit = -1.0;
  ocr::TextParagraph p;
  p.leftIndent = 40;
  p.firstLineIndent = 10;
  region.paragraphs.push_back(p);
  ASSERT_EQ(ocr::ConvertBlockToPoints(region), 0);
  for (size_t i = 0; i < region.styles.size(); ++i) {
    EXPECT_EQ(region.styles[i].size, cases[i].points) << cases[i].pixels;
    EXPECT_EQ(region.styles[i].scale, 1.0);
  }
  EXPECT_EQ(region.fontSize, 12);
  EXPECT_EQ(region.linePitch, 15);
  EXPECT_EQ(region.indentUnit, -1.0);  // unset stays unset
  EXPECT_EQ(region.paragraphs[0].leftIndent, 20);
  EXPECT_EQ(region.paragraphs[0].firstLineIndent, 5);
}

}  // namespace
