// The first and last steps of a block's analysis: noise lines dropped, the
// first line's start scored again, reading lists cut short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_kit.h"
#include "ocr/blocks/block_steps.h"

namespace {

using ocr_test::BlockKit;

class StepsKit : public BlockKit {
 public:
  StepsKit() { AddModelFonts(); }
  // One line of glyphs; ' ' is a space element.
  void AddLine(const std::string& text) {
    region().lines.emplace_back();
    double x = 0;
    for (char c : text) {
      if (c == ' ')
        region().lines.back().characters.emplace_back(ocr::kCharSpace);
      else
        Add({&Model(0, c), ocr::ORectD{80, x, x + 8, 100}});
      x += 10;
    }
  }
  std::string Lines() {
    std::string out;
    for (const ocr::TextLine& line : region().lines) {
      out += '[';
      for (const ocr::CharRecord& r : line.characters) out += r.kind == ocr::kCharSpace ? ' ' : char(r.code);
      out += ']';
    }
    return out;
  }
};

TEST(BlockSteps, LinesOfMarksOnlyAreDropped) {
  const struct {
    std::vector<std::string> lines;
    const char* expected;
  } cases[] = {
      {{"...", "word"}, "[word]"},           // three specks go
      {{".....", "word"}, "[.....][word]"},  // five marks stay: too long for noise
      {{",a"}, "[,a]"},                      // a letter keeps the line
      {{"", "ab", "", "''"}, "[ab]"},        // empty lines go, one after another
      {{". ."}, ""},                         // a space without reading counts as a mark
      // A frame's border read as commas goes, stray letters and all; code
      // between commas and a leader's periods stay.
      {{",, , ,, ,in,, ,, , ,,'\",,", "word"}, "[word]"},
      {{"'a','b','c'"}, "['a','b','c']"},
      {{"...........,5"}, "[...........,5]"},
  };
  for (const auto& c : cases) {
    StepsKit kit;
    for (const std::string& line : c.lines) kit.AddLine(line);
    EXPECT_EQ(ocr::DropMarkOnlyLines(kit.region()), 0);
    EXPECT_EQ(kit.Lines(), c.expected) << c.lines[0];
  }
}

TEST(BlockSteps, TrimKeepsTheChosenReadingFirstAndSixInAll) {
  StepsKit kit;
  kit.AddLine("ab");
  ocr::CharRecord& a = kit.region().lines[0].characters[0];
  ocr::CharRecord& b = kit.region().lines[0].characters[1];
  a.hypotheses.resize(10);
  for (size_t i = 0; i < 10; ++i) a.hypotheses[i].shapeFit = 0.01 * i;
  a.chosen = 7;
  b.hypotheses.resize(3);
  b.chosen = -1;  // no choice: left alone
  ocr::TrimHypotheses(kit.region());
  ASSERT_EQ(a.hypotheses.size(), 6u);
  EXPECT_EQ(a.chosen, 0);
  const double expected[] = {0.07, 0.0, 0.01, 0.02, 0.03, 0.04};
  for (size_t i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(a.hypotheses[i].shapeFit, expected[i]) << i;
  EXPECT_EQ(b.hypotheses.size(), 3u);
}

// Each element of the first half of the first line gets its best reading
// first after the rescoring: the fewest outliers, then the smaller fit.
TEST(BlockSteps, FirstLineStartIsRescored) {
  StepsKit kit;
  kit.AddLine("abcdef");
  auto& line = kit.region().lines[0].characters;
  auto twoReadings = [&](ocr::CharRecord& e, double first, double second) {
    ocr::CharHypothesis h = e.hypotheses[0];
    e.hypotheses.assign(2, h);
    e.hypotheses[0].glyphMatches[0].shapeDistance = first;
    e.hypotheses[1].glyphMatches[0].shapeDistance = second;
    e.hypotheses[1].glyphMatches[0].model = &kit.Model(0, 'z');
    for (ocr::CharHypothesis& r : e.hypotheses) {
      r.glyphMatches[0].penalizedDistance = r.glyphMatches[0].shapeDistance;
      r.shapeFit = r.glyphMatches[0].shapeDistance;
    }
  };
  twoReadings(line[0], 0.2, 0.08);  // an outlier first
  twoReadings(line[1], 0.1, 0.05);  // a worse fit first
  twoReadings(line[2], 0.2, 0.08);
  for (ocr::CharHypothesis& h : line[2].hypotheses) h.shapeFit = ocr::kUnusableScore;  // nothing usable
  twoReadings(line[3], 0.2, 0.08);  // past the first half (6 / 2 - 1 = 2)
  ocr::RescoreFirstLineStart(kit.region());
  auto firstCode = [&](size_t i) { return char(line[i].hypotheses[0].glyphMatches[0].model->code); };
  EXPECT_EQ(firstCode(0), 'z');
  EXPECT_EQ(firstCode(1), 'z');
  EXPECT_EQ(firstCode(2), 'c');
  EXPECT_EQ(firstCode(3), 'd');
}

// On a long first line the start stops before the third element whose
// height penalty changed its reading: those are too unsure to rescore.
TEST(BlockSteps, LongFirstLineStopsAtTheThirdDoubtfulElement) {
  StepsKit kit;
  kit.AddLine(std::string(24, 'a'));
  for (ocr::CharRecord& e : kit.region().lines[0].characters) {
    ocr::CharHypothesis h = e.hypotheses[0];
    e.hypotheses.assign(2, h);
    e.hypotheses[1].glyphMatches[0].model = &kit.Model(0, 'z');
    e.hypotheses[0].glyphMatches[0].shapeDistance = e.hypotheses[0].glyphMatches[0].penalizedDistance = 0.1;
    for (ocr::CharHypothesis& r : e.hypotheses) r.penalizedFit = r.shapeFit = r.glyphMatches[0].shapeDistance;
  }
  for (size_t k : {1, 3, 6}) kit.region().lines[0].characters[k].hypotheses[0].penalizedFit = 0.12;
  ocr::RescoreFirstLineStart(kit.region());
  std::string firsts;
  for (const ocr::CharRecord& e : kit.region().lines[0].characters)
    firsts += char(e.hypotheses[0].glyphMatches[0].model->code);
  EXPECT_EQ(firsts, "zzzzzz" + std::string(18, 'a'));
}

}  // namespace
