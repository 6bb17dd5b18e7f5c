// Font class, glyph scale, font model, size and style of a text block.
#include <gtest/gtest.h>

#include "block_kit.h"
#include "ocr/blocks/block_font.h"

namespace {

using ocr_test::BlockKit;

// Corners run top, left, right, bottom, so the width is 30 - 10 and the height 130 - 100. The
// sizes expected below rest on these: 30 x 3 = 90, 30 x 2 = 60 and 20 x 0.25 = 5.
const ocr::ORectD kBox{100, 10, 30, 130};  // 20 wide, 30 high

// The majority decides the class, and the confidence is its share times a factor of that class: 3
// of 4 for serif gives 0.8 x 0.75 = 0.6, 2 of 3 for sans gives 0.75 x 2 / 3 = 0.5. A tie, 0:0
// included, stays undecided, and the confidence ends at the -1 it started from.
TEST(BlockFont, ClassFromTheSerifVotesOfLettersAndDigits) {
  const struct {
    int serif, sans;
    int32_t fontClass;
    double spaceWidth, confidence;
  } cases[] = {
      {0, 0, ocr::kFontUndecided, 0.265, -1},
      {2, 2, ocr::kFontUndecided, 0.265, -1},
      {3, 1, ocr::kFontSerif, 0.25, 0.8 * 0.75},
      {1, 2, ocr::kFontSans, 0.28, 0.75 * 2 / 3},
  };
  for (const auto& c : cases) {
    BlockKit kit;
    kit.AddModelFonts();
    for (int i = 0; i < c.serif; ++i) kit.Add({&kit.Model(0, 'a'), kBox});
    for (int i = 0; i < c.sans; ++i) kit.Add({&kit.Model(1, '7'), kBox});
    // The comma comes from the sans font, so counting it would turn the 0:0 and 2:2 rows into
    // sans.
    kit.Add({&kit.Model(1, ','), kBox});  // punctuation has no vote
    double confidence = -1;
    int32_t fontClass = 9;
    EXPECT_EQ(ocr::DetectBlockFontClass(kit.region(), fontClass, confidence), 0);
    EXPECT_EQ(fontClass, c.fontClass) << c.serif << " " << c.sans;
    EXPECT_DOUBLE_EQ(kit.region().spaceWidthFactor, c.spaceWidth);
    EXPECT_NEAR(confidence, c.confidence, 1e-12);
  }
}

// A glyph class counts once however often it occurs: (1.2 + 0.8) / 2 = 1.0, while averaging the
// eleven good glyphs would give about 1.16.
TEST(BlockFont, GlyphScaleAveragesTheMeansOfTheGlyphClasses) {
  BlockKit kit;
  kit.AddModelFonts();
  ocr::PageRegion& region = kit.region();
  region.fontClass = ocr::kFontSerif;
  region.lineGlyphScales = {0.5};  // from an earlier measurement
  for (int i = 0; i < 10; ++i) kit.Add({&kit.Model(0, 'e'), kBox, 0.05, 1.2f}, i == 0);
  kit.Add({&kit.Model(0, 'x'), kBox, 0.05, 0.8f}, true);
  // None of these may move the scale.
  kit.Add({&kit.Model(0, '_'), kBox, 0.05, 3.0f});
  kit.Add({&kit.Model(0, '\''), kBox, 0.05, 3.0f});
  kit.Add({&kit.Model(0, 'o'), kBox, 0.05, 3.0f, 1.16});  // penalised 16 % over its shape distance
  kit.Add({&kit.Model(0, 'a'), kBox, 0.2, 3.0f});         // a poor reading
  EXPECT_EQ(ocr::ComputeBlockGlyphScale(region), 0);
  EXPECT_NEAR(region.glyphScale, 1.0, 1e-6);
  // The two lines add to the one earlier entry. All three then hold the block's scale: the old 0.5
  // is overwritten and the first line does not keep its own 1.2.
  ASSERT_EQ(region.lineGlyphScales.size(), 3u);
  for (double scale : region.lineGlyphScales) EXPECT_NEAR(scale, 1.0, 1e-6);
}

TEST(BlockFont, ABorrowedModelIsMeasuredInItsLendersFont) {
  BlockKit kit;
  kit.AddModelFonts();
  ocr::PageRegion& region = kit.region();
  region.fontClass = ocr::kFontMono;
  ocr::GlyphModel& lent = kit.Model(0, 'e');
  lent.extentFigure = 2.0f;  // twice as wide as high
  lent.sizeFactor = 3.0f;
  ocr::GlyphModel& borrowed = kit.Font(2).Slot(0, 'e' - 33);
  borrowed.present = ocr::kSlotBorrowed;
  borrowed.lenderFont = 0;
  // The match is an Arial 'e' but is measured against the 'e' of the class's font, whose slot is
  // borrowed: its ratio of 3.0 over the lender's 2.0 gives 1.5.
  kit.Add({&kit.Model(1, 'e'), kBox, 0.05, 3.0f});
  EXPECT_EQ(ocr::ComputeBlockGlyphScale(region), 0);
  EXPECT_NEAR(region.glyphScale, 1.5, 1e-6);
  region.fontModel = &kit.Font(2);
  EXPECT_EQ(ocr::EstimateBlockFontSize(region), 0);
  EXPECT_DOUBLE_EQ(region.fontSize, 90.0);  // 30 high x the lender's 3
}

TEST(BlockFont, GlyphScaleWithoutUsableMatches) {
  BlockKit kit;
  kit.AddModelFonts();
  kit.region().fontClass = ocr::kFontSerif;
  kit.Add({&kit.Model(0, 'a'), kBox, 0.2});
  kit.Add({&kit.Model(0, 'b'), kBox, 0.2}, true);
  // A fit of 0.2 is too poor to measure, so the call reports -8 and notes -1 for each of the two
  // lines.
  EXPECT_EQ(ocr::ComputeBlockGlyphScale(kit.region()), -8);
  EXPECT_EQ(kit.region().glyphScale, 1.0);
  EXPECT_EQ(kit.region().lineGlyphScales, (std::vector<double>{-1.0, -1.0}));
}

TEST(BlockFont, AMissingModelFontIsACorruptedDatabase) {
  BlockKit kit;
  kit.AddFont(0, u"Times New Roman", 2);
  kit.Add({&kit.Model(0, 'a'), kBox});
  kit.region().fontClass = ocr::kFontSans;  // no "Arial" in the document
  EXPECT_THROW(ocr::ComputeBlockGlyphScale(kit.region()), ocr::CorruptedFontDatabase);
  EXPECT_THROW(ocr::SelectBlockFontModel(kit.region()), ocr::CorruptedFontDatabase);
  kit.region().fontClass = 7;  // no class of that number
  EXPECT_THROW(ocr::SelectBlockFontModel(kit.region()), ocr::CorruptedFontDatabase);

  // A font already chosen is measured against whatever the class says.
  kit.region().fontClass = ocr::kFontSans;
  // The chosen font bypasses the lookup by class, so the scale can be measured. Selecting a model
  // looks the class up again and throws although fontModel is set.
  kit.region().fontModel = &kit.Font(0);
  EXPECT_EQ(ocr::ComputeBlockGlyphScale(kit.region()), 0);
  try {
    ocr::SelectBlockFontModel(kit.region());
    FAIL() << "no Arial";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Corrupted Font Database");
  }
}

TEST(BlockFont, ModelOfTheClass) {
  BlockKit kit;
  kit.AddModelFonts();
  kit.Add({&kit.Model(1, 'a'), kBox});
  EXPECT_EQ(ocr::SelectBlockFontModel(kit.region()), 0);  // detects the class and the scale first
  EXPECT_EQ(kit.region().fontClass, ocr::kFontSans);
  EXPECT_EQ(kit.region().fontModel, &kit.Font(1));
  EXPECT_GT(kit.region().glyphScale, 0);
}

TEST(BlockFont, SizeAndTheBoldAndItalicVotes) {
  // The bold glyphs are italic too, so the same counts feed both votes. Italic needs a plain
  // majority, bold a clearer one: 28:20 = 1.4 passes and 27:20 = 1.35 does not.
  const struct {
    int bold, regular;
    uint8_t expectBold;
  } cases[] = {{28, 20, 255}, {27, 20, 0}, {0, 5, 0}};
  for (const auto& c : cases) {
    BlockKit kit;
    kit.AddModelFonts();
    ocr::PageRegion& region = kit.region();
    region.fontModel = &kit.Font(0);
    region.glyphScale = 1.0;
    // Model() fills in a size factor only where it is 0, so this 2.0 survives the later calls.
    kit.Model(0, 'a').sizeFactor = 2.0f;  // the block's own font sizes the glyphs
    kit.Model(0, 'a', true, true).sizeFactor = 2.0f;
    for (int i = 0; i < c.bold; ++i) kit.Add({&kit.Model(0, 'a', true, true), kBox});
    for (int i = 0; i < c.regular; ++i) kit.Add({&kit.Model(0, 'a'), kBox});
    // The three extra glyphs are regular. If even one voted, 28:21 = 1.33 would fall below the
    // ratio that already fails, and the first row would lose its bold.
    kit.Add({&kit.Model(0, '.'), kBox});  // no body: only in the fallback
    kit.Add({&kit.Model(0, 'o'), kBox});  // cases differ only in size
    kit.Model(0, 'o').shapeFlag = 255;
    kit.Add({&kit.Model(0, 'a'), ocr::ORectD{100, 10, 15, 104}});  // too small to vote
    EXPECT_EQ(ocr::EstimateBlockFontSize(region), 0);
    EXPECT_EQ(region.bold, c.expectBold) << c.bold;
    EXPECT_EQ(region.italic, c.bold > c.regular ? 255 : 0);
    EXPECT_DOUBLE_EQ(region.fontSize, 60.0);  // 30 pixels high x 2
  }
}

TEST(BlockFont, SizeFallsBackToEveryMatchThenKeepsItsValue) {
  BlockKit kit;
  kit.AddModelFonts();
  ocr::PageRegion& region = kit.region();
  region.fontModel = &kit.Font(0);
  region.glyphScale = 1.0;
  region.fontSize = 17;
  EXPECT_EQ(ocr::EstimateBlockFontSize(region), -13);
  EXPECT_EQ(region.fontSize, 17);
  ocr::GlyphModel& dash = kit.Model(0, '-');
  // The two factors differ so that the result shows which side was used: the height would give 30
  // x 1 = 30.
  dash.sizeFactor = 1.0f;
  dash.widthSizeFactor = 0.25f;  // a wide glyph is sized by its width
  kit.Add({&dash, kBox, 0.3});
  EXPECT_EQ(ocr::EstimateBlockFontSize(region), 0);
  EXPECT_DOUBLE_EQ(region.fontSize, 5.0);  // 20 wide x 0.25
}

}  // namespace
