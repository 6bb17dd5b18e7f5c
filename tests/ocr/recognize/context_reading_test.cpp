#include "ocr/recognize/context_reading.h"

#include <gtest/gtest.h>

#include "model_fixture.h"
#include "ocr/recognize/classifier_terms.h"

namespace ocr {
namespace {

CharRecord Reading(const GlyphModel& model, double fit) {
  CharRecord r(kCharRecognised);
  CharHypothesis h;
  GlyphMatch m;
  m.model = &model;
  m.shapeDistance = fit;
  h.glyphMatches.push_back(m);
  h.shapeFit = fit;
  r.hypotheses.push_back(h);
  r.code = static_cast<char16_t>(model.code);
  return r;
}

// The context's fonts read a typewriter "b" of a face they lack as their
// "h", fairly; the whole pack, which holds the face, is asked and its
// closer reading is taken. A fair reading stands against a farther one,
// and against a look-alike the glyph cannot tell from it; a poor one gives
// way to any fair reading of a letter.
TEST(ContextReading, AFairReadingGivesWayOnlyToACloserOneOfAnotherShape) {
  FontModel font;
  struct Case {
    char16_t context;
    double contextFit;
    char16_t full;
    double fullFit;
    bool fullWins;
  };
  const double good = kDistanceGood, fair = kDistanceFair;
  const Case cases[] = {
      {u'h', (good + fair) / 2, u'b', good - 0.02, true},
      {u'h', good + 0.002, u'b', good, true},
      {u'h', good + 0.002, u'b', good + 0.004, false},
      {u'0', good + 0.01, u'O', good - 0.02, false},
      {u'l', good + 0.01, u'1', good - 0.02, false},
      {u'h', good + 0.01, u'h', good - 0.02, false},
      {u'h', good + 0.01, u'b', fair + 0.01, false},
      // A poor reading of the context's fonts.
      {u'h', fair + 0.01, u'b', fair - 0.001, true},
      {u'0', fair + 0.01, u'O', fair - 0.001, true},
      {u'a', fair + 0.01, u'a', good, true},
      {u',', fair + 0.01, u',', good, false},
  };
  for (const Case& k : cases) {
    const CharRecord fromContext = Reading(testing::HandModel(font, 0, k.context), k.contextFit);
    const CharRecord full = Reading(testing::HandModel(font, 1, k.full), k.fullFit);
    EXPECT_FALSE(ContextReadingIsGood(fromContext)) << static_cast<char>(k.context);
    EXPECT_EQ(BetterThanContext(full, fromContext), k.fullWins)
        << static_cast<char>(k.context) << " " << k.contextFit << " against " << static_cast<char>(k.full) << " "
        << k.fullFit;
  }
  EXPECT_TRUE(ContextReadingIsGood(Reading(testing::HandModel(font, 0, u'h'), good - 0.001)));
  EXPECT_FALSE(ContextReadingIsGood(CharRecord(kCharUnrecognised)));
}

}  // namespace
}  // namespace ocr
