// Base lines of a block's lines and the pitch and spacing of its lines.
#include <gtest/gtest.h>

#include <vector>

#include "block_kit.h"
#include "ocr/blocks/baselines.h"

namespace {

using ocr_test::BlockKit;

ocr::ORectD Box(double bottom, double height = 20) { return ocr::ORectD{bottom - height, 0, 12, bottom}; }

TEST(Baselines, MeanBottomOfTheGlyphsThatRestOnIt) {
  BlockKit kit;
  kit.AddModelFonts();
  // Line 0: 'a' and 'H' sit on 100, 'g' hangs to 108, a poor reading and a
  // speck do not count.
  kit.Add({&kit.Model(0, 'a'), Box(100)}, true);
  kit.Add({&kit.Model(0, 'H'), Box(100)});
  kit.Add({&kit.Model(0, 'g'), Box(108)});
  kit.Add({&kit.Model(0, 'b'), Box(120), 0.2});
  kit.Add({&kit.Model(0, 'e'), ocr::ORectD{84, 0, 6, 90}});
  // Line 1: descenders only: the mean of all bottoms.
  kit.Add({&kit.Model(0, 'g'), Box(150)}, true);
  kit.Add({&kit.Model(0, 'y'), Box(154)});
  // Line 2: a space and nothing read.
  kit.region().lines.emplace_back();
  kit.region().lines.back().characters.emplace_back();
  EXPECT_EQ(ocr::EstimateLineBaselines(kit.region()), 0);
  EXPECT_DOUBLE_EQ(kit.region().lines[0].baseLine, 100);
  EXPECT_DOUBLE_EQ(kit.region().lines[1].baseLine, 152);
  EXPECT_EQ(kit.region().lines[2].baseLine, -1.0);
}

TEST(Baselines, ALargeInitialGlyphIsNotMeasured) {
  BlockKit kit;
  kit.AddModelFonts();
  kit.Add({&kit.Model(0, 'T'), Box(200, 100)}, true);
  kit.Add({&kit.Model(0, 'h'), Box(120)});
  kit.region().firstLineIndex = 0;
  kit.region().dropCapFlag = 1;
  ocr::EstimateLineBaselines(kit.region());
  EXPECT_DOUBLE_EQ(kit.region().lines[0].baseLine, 120);
}

struct Spacing {
  std::vector<double> baselines;
  double size;
  double pitch, paragraphSpacing;
};

ocr::PageRegion& WithBaselines(BlockKit& kit, const Spacing& c) {
  ocr::PageRegion& region = kit.region();
  for (double b : c.baselines) {
    region.lines.emplace_back();
    region.lines.back().baseLine = b;
  }
  region.fontSize = c.size;
  return region;
}

TEST(Baselines, PitchAndSpacingOfTheBlock) {
  const Spacing cases[] = {
      {{100, 130, 160, 190}, 25, 30, 0},
      {{100, 131, 163, 194}, 30, 94.0 / 3, 0},  // 31 + 32 make the first guess 31.5
      {{100, 130, 160, 220, 250}, 25, 30, 30},  // the paragraph gap of 60 is no pitch
      {{100, 130, -1.0, 190, 220}, 25, 30, 0},  // a line without a base line gives no gap
      {{100}, 25, 28, 0},                       // one line: the font's own line height
  };
  for (const Spacing& c : cases) {
    BlockKit kit;
    ocr::PageRegion& region = WithBaselines(kit, c);
    EXPECT_EQ(ocr::EstimateLineSpacing(region, -1, -1, nullptr), 0);
    EXPECT_NEAR(region.linePitch, c.pitch, 1e-9) << c.baselines.size();
    EXPECT_NEAR(region.lineSpacing, c.pitch / (1.12 * c.size), 1e-9);
    EXPECT_NEAR(region.paragraphSpacing, c.paragraphSpacing, 1e-9);
  }
}

TEST(Baselines, ParagraphRecordTakesItsOwnPitchAndTheGapAfterIt) {
  BlockKit kit;
  ocr::PageRegion& region = WithBaselines(kit, {{100, 130, 160, 220, 250}, 25, 0, 0});
  ocr::TextParagraph first, second;
  ocr::EstimateLineSpacing(region, 0, 2, &first);
  ocr::EstimateLineSpacing(region, 3, 4, &second);
  EXPECT_DOUBLE_EQ(first.linePitch, 30);
  EXPECT_DOUBLE_EQ(first.spaceAfter, 30);   // 220 - 160 - 30
  EXPECT_DOUBLE_EQ(second.spaceAfter, 30);  // the last paragraph looks back
  EXPECT_DOUBLE_EQ(second.lineSpacing, 30 / 28.0);
  EXPECT_EQ(region.lineSpacing, 1.0);  // the region is left alone
  EXPECT_EQ(region.paragraphSpacing, 5.0);
}

TEST(Baselines, ABlockWithoutAFontSizeKeepsItsSpacing) {
  BlockKit kit;
  ocr::PageRegion& region = WithBaselines(kit, {{100, 130, 160}, 0, 0, 0});
  ocr::TextParagraph record;
  EXPECT_EQ(ocr::EstimateLineSpacing(region, -1, -1, nullptr), 0);
  EXPECT_EQ(ocr::EstimateLineSpacing(region, 0, 2, &record), 0);
  EXPECT_EQ(region.lineSpacing, 1.0);
  EXPECT_EQ(region.linePitch, 0);
  EXPECT_EQ(record.linePitch, -1.0);
}

}  // namespace
