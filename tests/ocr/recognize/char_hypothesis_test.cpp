/*
 * Tests the figures worked out for a hypothesis from its glyph matches, and the two functions that
 * reorder a list of hypotheses. Matches are made by hand from a shape distance, a penalized
 * distance and a box, against models of one hand-made font. The reordering functions answer 5 when
 * they moved a hypothesis, 0 when the right one was already first and -11 when the input gives
 * them nothing to work with.
 */
#include "ocr/model/char_hypothesis.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model_fixture.h"
#include "ocr/recognize/char_hypothesis.h"

namespace ocr {
namespace {

class CharHypothesisTest : public ::testing::Test {
 protected:
  CharHypothesisTest() {
    font.fontIndex = 0;
    period = &testing::HandModel(font, 0, u'.');
    letter = &testing::HandModel(font, 0, u'a');
    other = &testing::HandModel(font, 0, u'b');
  }
  static GlyphMatch Match(const GlyphModel* m, double shape, double penalized, double left = 0) {
    GlyphMatch g;
    g.model = m;
    g.shapeDistance = shape;
    g.penalizedDistance = penalized;
    g.box = ORectD{0, left, left + 5, 10};
    return g;
  }
  FontModel font;
  const GlyphModel* period;
  const GlyphModel* letter;
  const GlyphModel* other;
};

TEST_F(CharHypothesisTest, FiguresFollowTheOrdinaryGlyphsAndTheOutliers) {
  const double none = 1.7e308;
  // A glyph is an outlier by its penalized distance: 0.17425 still passes, 0.2 does not. Outliers
  // stay in the counts and the shape figures but leave penalizedFit, which becomes 1.7e308 when no
  // glyph remains. A period counts as a glyph but not as an ordinary one, and shapeFit falls back
  // on it only when there is no ordinary glyph.
  struct Case {
    const char* name;
    std::vector<GlyphMatch> matches;
    double shapeFit, shapeFitAll, penalizedFit;
    int32_t ordinary, glyphs, outliers;
  } cases[] = {
      {"no match", {}, none, none, none, 0, 0, 0},
      {"a period alone", {Match(period, 0.1, 0.1)}, 0.1, 0.1, 0.1, 0, 1, 0},
      {"one letter", {Match(letter, 0.1, 0.15)}, 0.1, 0.1, 0.15, 1, 1, 0},
      {"a letter priced out", {Match(letter, 0.1, 0.2)}, 0.1, 0.1, none, 1, 1, 1},
      {"a period priced out", {Match(period, 0.1, 0.3)}, 0.1, 0.1, none, 0, 1, 1},
      {"at the limit", {Match(letter, 0.17425, 0.17425)}, 0.17425, 0.17425, 0.17425, 1, 1, 0},
      // Every ordinary glyph an outlier: the all-glyph figure stands in.
      {"letter outlier beside a period",
       {Match(letter, 0.3, 0.3), Match(period, 0.1, 0.1, 6)},
       0.3,
       std::sqrt((0.09 + 0.01) / 2),
       0.1,
       1,
       2,
       1},
  };
  for (Case& c : cases) {
    CharHypothesis h;
    h.glyphMatches = c.matches;
    EXPECT_EQ(ComputeStatistics(h), 0);
    EXPECT_DOUBLE_EQ(h.shapeFit, c.shapeFit) << c.name;
    EXPECT_DOUBLE_EQ(h.shapeFitAll, c.shapeFitAll) << c.name;
    EXPECT_DOUBLE_EQ(h.penalizedFit, c.penalizedFit) << c.name;
    EXPECT_EQ(h.ordinaryCount, c.ordinary) << c.name;
    EXPECT_EQ(h.glyphCount, c.glyphs) << c.name;
    EXPECT_EQ(h.outlierCount, c.outliers) << c.name;
    EXPECT_EQ(ORectD::IsValid(h.box), !c.matches.empty()) << c.name;
  }
  CharHypothesis one;
  one.glyphMatches = {Match(letter, 0.1, 0.15)};
  ComputeStatistics(one);
  EXPECT_DOUBLE_EQ(one.penalizedFitAll, 0.15);
}

TEST_F(CharHypothesisTest, ADistanceThatIsNoNumberCountsAsUnusable) {
  CharHypothesis h;
  // A NaN compares false with any limit and would turn a whole mean into NaN, so it has to be
  // counted as an outlier and kept out of the figures.
  h.glyphMatches = {Match(letter, std::nan(""), std::nan("")), Match(other, 0.05, 0.05, 6)};
  ComputeStatistics(h);
  EXPECT_FALSE(std::isnan(h.shapeFit));
  EXPECT_FALSE(std::isnan(h.penalizedFit));
  EXPECT_DOUBLE_EQ(h.penalizedFit, 0.05);
  EXPECT_EQ(h.outlierCount, 1);
}

TEST_F(CharHypothesisTest, PromotionMovesTheReadingFirstWithTheBestDistance) {
  std::vector<CharHypothesis> hs(3);
  const GlyphModel* models[] = {letter, other, period};
  const double fits[] = {0.05, 0.08, 0.12};
  for (int i = 0; i < 3; ++i) {
    hs[i].glyphMatches = {Match(models[i], fits[i], fits[i])};
    hs[i].shapeFit = fits[i];
  }
  EXPECT_EQ(PromoteHypothesisOfModel(hs, period), 5);
  EXPECT_EQ(hs[0].glyphMatches[0].model, period);
  EXPECT_DOUBLE_EQ(hs[0].shapeFit, 0.05);
  // The promoted reading takes over the best fit, 0.05. Each reading it passes moves a tenth of
  // the way towards its old fit, 0.12: 0.05 becomes 0.057 and 0.08 becomes 0.084, so the fits
  // still rise down the list.
  EXPECT_DOUBLE_EQ(hs[1].shapeFit, 0.05 + (0.12 - 0.05) * 0.1);
  EXPECT_DOUBLE_EQ(hs[2].shapeFit, 0.08 + (0.12 - 0.08) * 0.1);
  EXPECT_DOUBLE_EQ(hs[2].glyphMatches[0].shapeDistance, hs[2].shapeFit);
  EXPECT_EQ(PromoteHypothesisOfModel(hs, period), 0);
  std::vector<CharHypothesis> empty;
  EXPECT_EQ(PromoteHypothesisOfModel(empty, period), -11);
  EXPECT_EQ(PromoteHypothesisOfModel(hs, nullptr), -11);
}

TEST_F(CharHypothesisTest, BestReadingFirstKeepsTheEarlierOfEquals) {
  std::vector<CharHypothesis> hs(3);
  // The shape distances are all equal, so only the penalized ones can decide; of the two at 0.1
  // the earlier wins.
  hs[0].glyphMatches = {Match(letter, 0.1, 0.2)};
  hs[1].glyphMatches = {Match(other, 0.1, 0.1)};
  hs[2].glyphMatches = {Match(period, 0.1, 0.1)};
  EXPECT_EQ(BringBestHypothesisFirst(hs), 5);
  EXPECT_EQ(hs[0].glyphMatches[0].model, other);
  EXPECT_EQ(hs[1].glyphMatches[0].model, letter);
  EXPECT_EQ(BringBestHypothesisFirst(hs), 0);
  std::vector<CharHypothesis> bare(2);
  EXPECT_EQ(BringBestHypothesisFirst(bare), -11);
}

}  // namespace
}  // namespace ocr
