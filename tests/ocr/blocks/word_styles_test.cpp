// Word styles of a text block: the weight split, sizes merged or split word
// by word, runs across a hyphenated line end, numbering prefixes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_kit.h"
#include "ocr/blocks/word_styles.h"

namespace {

using ocr_test::BlockKit;

// A case with a split expects it strictly inside the empty stretch between the clusters, here
// between 1.08 and 1.5. A wide gap alone is not enough: 1.0 and 1.6 lie further apart, yet two
// values give no split.
TEST(WordStyles, WeightSplitBetweenRegularAndBoldClusters) {
  const struct {
    const char* name;
    std::vector<double> ratios;
    double low, high;  // -1, -1: no split
  } cases[] = {
      {"two values", {1.0, 1.6}, -1, -1},
      {"one cluster", {1.0, 1.01, 1.03, 1.04, 1.05, 1.07}, -1, -1},
      {"regular and bold", {1.0, 1.02, 1.04, 1.06, 1.08, 1.5, 1.52, 1.54, 1.56}, 1.08, 1.5},
  };
  for (const auto& c : cases) {
    std::vector<double> ratios = c.ratios;
    const double split = ocr::FindWeightSplit(ratios, 1.1);
    // A negative low marks the cases without a split, which must return exactly -1.
    if (c.low < 0) {
      EXPECT_EQ(split, -1.0) << c.name;
    } else {
      EXPECT_GT(split, c.low) << c.name;
      EXPECT_LT(split, c.high) << c.name;
    }
  }
}

// The block's own size, face and scale are set up front because a block without good matches takes
// its style from them.
class StyleKit : public BlockKit {
 public:
  StyleKit() {
    AddModelFonts();
    region().fontModel = &Font(0);
    region().fontClass = ocr::kFontSerif;
    region().glyphScale = 1.0;
    region().fontSize = 20;
  }
  // Words of glyphs `height` px high (the models' size factor is 1); ' ' a
  // space element.
  void AddLine(const std::string& text, double height, double shapeFit = 0.05) {
    region().lines.emplace_back();
    // The pen moves 10 px for a space too, so glyphs 8 px wide stand 2 px apart within a word and
    // 12 px apart across a space.
    double x = 0;
    for (char c : text) {
      if (c == ' ') {
        region().lines.back().characters.emplace_back(ocr::kCharSpace);
      } else {
        Add({&Model(0, c), ocr::ORectD{100 - height, x, x + 8, 100}, shapeFit});
      }
      x += 10;
    }
  }
  // One flat list over the lines, spaces included: "ab cd" gives five entries.
  std::vector<int32_t> Indexes() {
    std::vector<int32_t> out;
    for (const ocr::TextLine& line : region().lines)
      for (const ocr::CharRecord& c : line.characters) out.push_back(c.styleIndex);
    return out;
  }
};

TEST(WordStyles, BlockWithoutGoodMatchesGetsTheBlockStyle) {
  StyleKit kit;
  kit.region().bold = 255;
  // A fit of 0.3 instead of the default 0.05 leaves no glyph good enough to measure, so size 20,
  // bold 255 and the serif face can only come from the block.
  kit.AddLine("ab cd", 20, 0.3);
  ocr::AssignWordStyles(kit.region());
  ASSERT_EQ(kit.region().styles.size(), 1u);
  const ocr::TextStyle& s = kit.region().styles[0];
  EXPECT_DOUBLE_EQ(s.size, 20);
  EXPECT_EQ(s.bold, 255);
  EXPECT_EQ(s.italic, 0);
  EXPECT_EQ(s.underline, 0);
  EXPECT_EQ(s.family, ocr::kFontSerif);
  EXPECT_EQ(kit.Indexes(), (std::vector<int32_t>{0, 0, 0, 0, 0}));
}

TEST(WordStyles, CloseSizesMergeAndADifferentSizeStartsAStyle) {
  StyleKit kit;
  kit.AddLine("ab cd", 20);
  kit.AddLine("efg hi", 22);  // within 15 %: merged, weighted by samples
  kit.AddLine("jk", 30);      // a new style
  ocr::AssignWordStyles(kit.region());
  const auto& styles = kit.region().styles;
  ASSERT_EQ(styles.size(), 2u);
  // Four letters of 20 and five of 22 average 21.1; the spaces add no sample. 30 is some 42 %
  // above that and stays apart.
  EXPECT_NEAR(styles[0].size, (4 * 20 + 5 * 22) / 9.0, 1e-9);
  EXPECT_DOUBLE_EQ(styles[1].size, 30);
  EXPECT_EQ(kit.Indexes(), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
}

TEST(WordStyles, HyphenJoinsTheWordsOfTwoLinesButNotAfterTheLastLine) {
  StyleKit kit;
  kit.AddLine("ab", 20);
  kit.AddLine("cd-", 30);  // run "cd-" + "ef": sizes 30, 30, 30, 30 (the hyphen has no body)
  kit.AddLine("ef", 30);
  kit.AddLine("gh-", 20);  // last line: the hyphen ends nothing more
  ocr::AssignWordStyles(kit.region());
  // "gh-" is back at size 20 but gets index 2: the first style is not taken up again after another
  // one.
  EXPECT_EQ(kit.Indexes(), (std::vector<int32_t>{0, 0, 1, 1, 1, 1, 1, 2, 2, 2}));
}

TEST(WordStyles, ElementsBeforeTheResumePositionKeepTheirStyle) {
  StyleKit kit;
  kit.AddLine("Wab", 20);
  // 7 is an index this short block would not be given, so overwriting it would show.
  kit.region().lines[0].characters[0].styleIndex = 7;
  kit.region().firstLineIndex = 0;
  kit.region().dropCapFlag = 1;
  ocr::AssignWordStyles(kit.region());
  EXPECT_EQ(kit.Indexes(), (std::vector<int32_t>{7, 0, 0}));
}

TEST(WordStyles, NumberingPrefixesTakeTheFirstNumberedLinesStyle) {
  StyleKit kit;
  kit.AddLine("ab", 20);
  kit.AddLine("1. ab", 20);
  kit.AddLine("2. ab", 20);
  auto& lines = kit.region().lines;
  for (size_t i = 1; i < 3; ++i) {
    lines[i].numbering.kind = 2;
    // The prefix "1. " is three elements long, its space included.
    lines[i].numberingValue = 3;
  }
  for (auto& c : lines[1].characters) c.styleIndex = 4;
  for (auto& c : lines[2].characters) c.styleIndex = 5;
  ocr::CopyNumberingStyle(kit.region());
  // In the last line only the three prefix elements change from 5 to 4; its text keeps 5, and the
  // line without numbering keeps 0.
  EXPECT_EQ(kit.Indexes(), (std::vector<int32_t>{0, 0, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5}));
}

}  // namespace
