// One element per character before output: underlined spaces, glyph runs,
// quote pairs and hyphen runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "block_kit.h"
#include "ocr/blocks/element_expansion.h"

namespace {

using ocr_test::BlockKit;

ocr::GlyphModel& Coded(ocr::GlyphModel& model) {
  model.utf16 = static_cast<uint16_t>(model.code);
  return model;
}

TEST(ElementExpansion, UnderlinedSpacesBecomeOneElementPerBlank) {
  BlockKit kit;
  kit.AddModelFonts();
  ocr::PageRegion& region = kit.region();
  region.styles.resize(1);
  kit.Add({&Coded(kit.Model(0, 'a')), ocr::ORectD{0, 0, 10, 20}}, true);
  ocr::TextLine& line = region.lines[0];
  ocr::CharRecord space(ocr::kCharSpace);
  space.flagA = 255;  // underlined
  space.chosen = 3;   // three blanks
  line.characters.push_back(space);
  ocr::CharRecord plain(ocr::kCharSpace);
  plain.chosen = 4;
  line.characters.push_back(plain);
  kit.Add({&Coded(kit.Model(0, 'b')), ocr::ORectD{0, 50, 60, 20}});
  ASSERT_EQ(ocr::ExpandElements(region), 0);
  ASSERT_EQ(line.characters.size(), 6u);
  ASSERT_EQ(region.styles.size(), 2u);  // one underlined copy shared by the three
  EXPECT_EQ(region.styles[1].underline, 255);
  for (size_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(line.characters[i].kind, ocr::kCharSpace);
    EXPECT_EQ(line.characters[i].styleIndex, 1);
    EXPECT_EQ(line.characters[i].chosen, 1);
  }
  EXPECT_EQ(line.characters[4].chosen, 4);  // a plain space is left as it is
  EXPECT_EQ(line.characters[5].code, u'b');
}

TEST(ElementExpansion, AGlyphRunBecomesOneElementPerGlyph) {
  BlockKit kit;
  kit.AddModelFonts();
  ocr::PageRegion& region = kit.region();
  ocr::CharRecord& fi = kit.Add({&Coded(kit.Model(0, 'f')), ocr::ORectD{0, 0, 20, 20}, 0.07}, true);
  ocr::GlyphMatch second = fi.hypotheses[0].glyphMatches[0];
  second.model = &Coded(kit.Model(0, 'i'));
  second.box = ocr::ORectD{0, 11, 20, 20};
  second.shapeDistance = 0.04;
  fi.hypotheses[0].glyphMatches.push_back(second);
  fi.code = u'?';
  ocr::ExpandElements(region);
  const auto& elements = region.lines[0].characters;
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0].code, u'f');
  EXPECT_EQ(elements[0].lastInteger, 2);
  EXPECT_EQ(elements[0].hypotheses[0].glyphMatches.size(), 1u);
  EXPECT_EQ(elements[1].code, u'i');
  EXPECT_EQ(elements[1].lastInteger, 1);
  EXPECT_EQ(elements[1].box.left, 11);
  ASSERT_EQ(elements[1].hypotheses.size(), 1u);
  EXPECT_EQ(elements[1].hypotheses[0].shapeFit, 0.07);
  EXPECT_EQ(elements[1].hypotheses[0].glyphMatches[0].penalizedDistance, 0.04);
}

TEST(ElementExpansion, QuotePairsAndHyphenRunsMerge) {
  BlockKit kit;
  kit.AddModelFonts();
  ocr::PageRegion& region = kit.region();
  kit.document().classMap[34] = 1;  // '"' in the kit's classes
  const ocr::GlyphModel& doubleQuote = Coded(kit.Model(0, '"'));
  ocr::GlyphModel& apostrophe = Coded(kit.Model(0, '\''));
  ocr::GlyphModel& hyphen = Coded(kit.Model(0, '-'));
  kit.Add({&apostrophe, ocr::ORectD{0, 0, 3, 5}}, true);
  kit.Add({&apostrophe, ocr::ORectD{0, 4, 7, 5}});
  // Three short hyphens within 1.1 line heights (22 pixels), then two long
  // dashes whose union would pass it.
  for (double x : {20.0, 27.0, 34.0}) kit.Add({&hyphen, ocr::ORectD{10, x, x + 6, 12}});
  kit.Add({&Coded(kit.Model(0, 'x')), ocr::ORectD{0, 45, 50, 20}});
  for (double x : {60.0, 76.0}) kit.Add({&hyphen, ocr::ORectD{10, x, x + 14, 12}});
  region.lines[0].box = ocr::ORectD{0, 0, 100, 20};
  ocr::ExpandElements(region);
  const auto& elements = region.lines[0].characters;
  ASSERT_EQ(elements.size(), 5u);
  EXPECT_EQ(elements[0].code, u'"');
  EXPECT_EQ(elements[0].hypotheses[0].glyphMatches[0].model, &doubleQuote);
  EXPECT_EQ(elements[1].code, u'-');
  EXPECT_EQ(elements[1].box.left, 20);
  EXPECT_EQ(elements[1].box.right, 40);
  EXPECT_FLOAT_EQ(elements[1].hypotheses[0].glyphMatches[0].anchorX, 30);
  EXPECT_FLOAT_EQ(elements[1].hypotheses[0].glyphMatches[0].modelExtent, 5);
  EXPECT_EQ(elements[3].box.right, 74);  // the long dashes stay apart
  EXPECT_EQ(elements[4].box.left, 76);
}

// An em dash read as touching hyphen pieces is wider than the box of a line
// without descenders is high (33 here); the line's x-height (18) measures it.
// Wider touching runs keep the line box rule (1.1 line heights per dash).
TEST(ElementExpansion, TouchingHyphenPiecesUpToAnEmDashMakeOneDash) {
  struct Case {
    std::vector<std::pair<double, double>> pieces;  // left and right
    bool withLetters;                               // the line shows its x-height
    size_t dashes;
  };
  const Case cases[] = {
      {{{0, 14}, {14, 28}, {28, 42}}, true, 1},                                // an em dash in three pieces
      {{{0, 14}, {15, 29}, {30, 44}}, true, 1},                                // a blurred pixel between them
      {{{0, 44}, {3, 24}, {24, 45}}, true, 1},                                 // a glyph run: the whole, then its parts
      {{{0, 14}, {24, 38}}, true, 2},                                          // a clear gap: two hyphens
      {{{0, 14}, {14, 28}, {28, 42}, {42, 56}}, true, 2},                      // wider than an em dash
      {{{0, 14}, {14, 28}, {28, 42}, {42, 56}, {56, 70}, {70, 84}}, true, 3},  // a row of hyphens
      {{{0, 14}, {14, 28}, {28, 42}, {52, 66}}, true, 3},                      // one group of a row with gaps
      {{{0, 14}, {14, 28}, {28, 42}}, false, 2},                               // no x-height: the line box rule
  };
  for (const Case& c : cases) {
    BlockKit kit;
    kit.AddModelFonts();
    ocr::GlyphModel& hyphen = Coded(kit.Model(0, '-'));
    bool first = true;
    for (const auto& [left, right] : c.pieces) {
      kit.Add({&hyphen, ocr::ORectD{20, left, right, 23}}, first);
      first = false;
    }
    const char letter = c.withLetters ? 'n' : 'H';
    const double top = c.withLetters ? 15 : 0;
    for (double x : {70.0, 90.0}) kit.Add({&Coded(kit.Model(0, letter)), ocr::ORectD{top, x, x + 16, 33}});
    kit.region().lines[0].box = ocr::ORectD{0, 0, 110, 33};
    ocr::ExpandElements(kit.region());
    const auto& elements = kit.region().lines[0].characters;
    const auto dashes =
        std::count_if(elements.begin(), elements.end(), [](const ocr::CharRecord& e) { return e.code == u'-'; });
    EXPECT_EQ(static_cast<size_t>(dashes), c.dashes)
        << c.pieces.size() << " pieces from " << c.pieces.front().first << " to " << c.pieces.back().second;
  }
}

TEST(ElementExpansion, ReadingsPastTheSixthGo) {
  BlockKit kit;
  kit.AddModelFonts();
  ocr::CharRecord& record = kit.Add({&Coded(kit.Model(0, 'a')), ocr::ORectD{0, 0, 10, 20}}, true);
  record.hypotheses.resize(9, record.hypotheses[0]);
  kit.Add({&Coded(kit.Model(0, 'b')), ocr::ORectD{0, 12, 22, 20}});
  ocr::ExpandElements(kit.region());
  EXPECT_EQ(kit.region().lines[0].characters[0].hypotheses.size(), 6u);
}

}  // namespace
