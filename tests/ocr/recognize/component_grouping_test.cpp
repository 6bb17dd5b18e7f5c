#include "ocr/recognize/component_grouping.h"

#include <gtest/gtest.h>

#include "model_fixture.h"
#include "ocr/model/image_view.h"
#include "ocr/recognize/char_hypothesis.h"
#include "ocr/recognize/word_reading_task.h"

namespace ocr {
namespace {

TEST(GroupReadingLimitTest, LargestPerGroupLimitWithinTheBudget) {
  struct Case {
    std::vector<int32_t> counts;
    int64_t budget;
    int32_t k;
  };
  const Case cases[] = {
      {{30, 40, 50}, 10000, 21},  // 21^3 = 9261, 22^3 = 10648
      {{100, 150}, 10000, 100},   // 100 x 100 fits, 100 x 101 does not
      {{5, 7}, 10000, 7},         // the full counts fit
      {{0, 12}, 10000, 12},       // a group without readings leaves nothing to bound
      {{3, 3, 3}, 1, 1},          // never below one
  };
  for (const Case& c : cases) EXPECT_EQ(GroupReadingLimit(c.counts, c.budget), c.k) << c.budget;
}

TEST(GroupShapePenaltyTest, NearAGlyphsProportionsOnly) {
  EXPECT_DOUBLE_EQ(GroupShapePenalty(30, 20, 0), 0.0);       // 1.5 x as wide as high
  EXPECT_DOUBLE_EQ(GroupShapePenalty(40, 20, 0), 1.5 / 20);  // twice as wide: r = 0.5
  EXPECT_DOUBLE_EQ(GroupShapePenalty(10, 20, 0), 1.0 / 20);  // r = -1
  EXPECT_GT(GroupShapePenalty(41, 20, 0), 1e300);            // wider than that
  EXPECT_GT(GroupShapePenalty(31, 20, 30.0), 1e300);         // wider than 1.5 line heights
  EXPECT_DOUBLE_EQ(GroupShapePenalty(30, 20, 30.0), 0.0);
}

TEST(LoneComponentPenaltyTest, ALowFlatMarkIsAGlyphWhateverItsProportions) {
  const double widest = 60, mark = 12;  // a line 40 pixels high
  EXPECT_DOUBLE_EQ(LoneComponentPenalty(13, 4, widest, mark), 0.0);  // a hyphen: 3 x as wide as high
  EXPECT_DOUBLE_EQ(LoneComponentPenalty(40, 3, widest, mark), 0.0);  // an em dash
  EXPECT_GT(LoneComponentPenalty(61, 3, widest, mark), 1e300);       // a rule wider than any glyph
  EXPECT_GT(LoneComponentPenalty(30, 13, widest, mark), 1e300);      // as flat, but too high for a mark
  EXPECT_DOUBLE_EQ(LoneComponentPenalty(8, 4, widest, mark), GroupShapePenalty(8, 4, widest));  // a dot's shape
}

// A hyphen standing two pixels before a "t", as the groff pages set
// "peer-to-peer": the hyphen is a group of its own, so the pair reads "-t"
// rather than as one glyph that fits nothing ("peer~o-peer").
TEST(SearchComponentGroupingsTest, AHyphenBeforeALetterIsAGroupOfItsOwn) {
  FontModel font;
  const GlyphModel& dash = testing::HandModel(font, 0, u'-');
  const GlyphModel& tee = testing::HandModel(font, 0, u't');
  const GlyphModel& four = testing::HandModel(font, 0, u'4');
  std::vector<OSimpleArea> components(2);
  components[0].box = ORect{14, 0, 11, 17};  // the hyphen: 12 x 4 at mid x-height
  components[1].box = ORect{0, 14, 22, 24};  // the "t": 9 x 25
  GroupTable table;
  GroupIndexPairs pairs;
  InitGroupTable(2, table, pairs);
  const auto reading = [](CharRecord& r, const GlyphModel& model, double fit, const ORect& b) {
    GlyphMatch m;
    m.model = &model;
    m.shapeDistance = m.penalizedDistance = fit;
    m.box = ORectD{double(b.top), double(b.left), double(b.right), double(b.bottom)};
    CharHypothesis h;
    h.glyphMatches = {m};
    ComputeStatistics(h);
    r.hypotheses = {h};
    r.chosen = 0;
    r.kind = kCharRecognised;
  };
  const GroupReader read = [&](int32_t first, int32_t last, CharRecord& r) {
    ORect b = components[first].box;
    for (int32_t i = first + 1; i <= last; ++i) ORect::Union(b, components[i].box);
    if (first == 0 && last == 0) reading(r, dash, 0.09, b);
    if (first == 1) reading(r, tee, 0.08, b);
    if (first == 0 && last == 1) reading(r, four, 0.196, b);  // the pair as one glyph: an outlier
    return 0;
  };
  WordReadingTask task;
  ImageView view;
  view.lineHeight = 40;
  GroupPaths paths(1);
  ASSERT_EQ(SearchComponentGroupings(task, view, nullptr, paths, table, pairs, components, 2, 0, 0, false, 0.0, &read),
            0);
  ASSERT_GE(paths.size(), 2u);
  EXPECT_EQ(paths[0], (std::vector<int32_t>{0, 1, 2}));
  CharRecord record;
  BuildGroupHypotheses(paths, table, record, nullptr, pairs);
  ASSERT_FALSE(record.hypotheses.empty());
  ASSERT_EQ(record.hypotheses[0].glyphMatches.size(), 2u);
  EXPECT_EQ(record.hypotheses[0].glyphMatches[0].model, &dash);
  EXPECT_EQ(record.hypotheses[0].glyphMatches[1].model, &tee);
}

// One complete grouping of two groups with 100 and 150 readings, and one
// whose single group has no reading: the combinations stay within the
// budget, the 200 best by outliers then fit are kept, and every match
// keeps the reading of its group after the table is gone.
TEST(BuildGroupHypothesesTest, CombinesTheGroupsReadingsBestFirst) {
  FontModel font;
  const GlyphModel* models[2] = {&testing::HandModel(font, 0, u'r'), &testing::HandModel(font, 0, u'n')};
  GroupTable table;
  GroupIndexPairs pairs;
  InitGroupTable(2, table, pairs);
  const int32_t counts[2] = {100, 150};
  for (int32_t g = 0; g < 2; ++g) {
    CharRecord& r = table[g][0];
    r.kind = kCharRecognised;
    for (int32_t t = 0; t < counts[g]; ++t) {
      GlyphMatch m;
      m.model = models[g];
      m.shapeDistance = m.penalizedDistance = t == 0 && g == 1 ? 0.3 : 0.02 + 0.001 * t;  // one outlier
      m.box = ORectD{0, 10.0 * g, 10.0 * g + 8, 20};
      CharHypothesis h;
      h.glyphMatches = {m};
      ComputeStatistics(h);
      r.hypotheses.push_back(h);
    }
  }
  const GroupPaths paths = {{0, 1, 2}, {0, 2}, {}};  // table[0][1] (both components) has no reading
  CharRecord record;
  EXPECT_EQ(BuildGroupHypotheses(paths, table, record, nullptr, pairs), 0);
  table.clear();  // the readings outlive the search's table
  ASSERT_EQ(record.hypotheses.size(), 200u);
  for (size_t i = 1; i < record.hypotheses.size(); ++i) {
    const CharHypothesis &a = record.hypotheses[i - 1], &b = record.hypotheses[i];
    EXPECT_TRUE(a.outlierCount < b.outlierCount ||
                (a.outlierCount == b.outlierCount && a.penalizedFit <= b.penalizedFit));
  }
  const CharHypothesis& best = record.hypotheses[0];
  ASSERT_EQ(best.glyphMatches.size(), 2u);
  EXPECT_EQ(best.outlierCount, 0);
  EXPECT_DOUBLE_EQ(best.glyphMatches[0].shapeDistance, 0.02);
  EXPECT_DOUBLE_EQ(best.glyphMatches[1].shapeDistance, 0.021);  // the outlier reading comes last
  ASSERT_NE(SubRecordOf(best, best.glyphMatches[1]), nullptr);
  EXPECT_EQ(SubRecordOf(best, best.glyphMatches[1])->hypotheses.size(), 150u);
  EXPECT_EQ(record.box.right, 18);
  GlyphMatch cleared = best.glyphMatches[0];
  ClearSubRecord(cleared);
  EXPECT_EQ(SubRecordOf(best, cleared), nullptr);
}

}  // namespace
}  // namespace ocr
