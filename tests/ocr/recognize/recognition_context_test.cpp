/*
 * Feeds hand-made character readings into a recognition context and checks what it has learnt
 * after each one. The fixture builds a document with two fonts in memory, and its helper places a
 * 16 by 20 pixel glyph that both fonts read, font 0 more closely. Contexts take characters in
 * reading order, since word gaps, pitch and line changes are judged against the characters before.
 * The tests then look at font votes, style filter, pitch, base line and size, at copying, and at
 * the remembered glyph spreads.
 */
#include "ocr/recognize/recognition_context.h"

#include <gtest/gtest.h>

#include "model_fixture.h"
#include "ocr/recognize/char_hypothesis.h"

namespace ocr {
namespace {

// Two hand-made fonts: 0 "Times New Roman" (serif), 1 "Arial" (sans), the
// letters with a size factor so that a 20-pixel glyph means size 80.
class RecognitionContextTest : public ::testing::Test {
 protected:
  RecognitionContextTest() {
    doc.glyphModels = std::make_shared<GlyphModels>();
    // The map is the inverse of ClassCode: each code starts as 0xFFFF and only codes that belong
    // to a glyph class get an index. Model() uses the entry as a slot index unchecked, so ask it
    // only for characters that have a class.
    doc.classMap.assign(65536, 0xFFFF);
    for (int32_t k = 0; k < kGlyphClasses; ++k) doc.classMap[testing::ClassCode(k)] = static_cast<uint16_t>(k);
    const char16_t* names[] = {u"Times New Roman", u"Arial"};
    for (int32_t f = 0; f < 2; ++f) {
      auto font = std::make_unique<FontModel>();
      font->faceName = names[f];
      font->fontIndex = f;
      font->classCount = kGlyphClasses;
      font->metrics.assign(212, 0);
      // The metrics are a raw byte block laid out like the Windows structure. The second PANOSE
      // byte is the serif style, where 2 is a serif form and 11 a sans one.
      font->metrics[offsetof(OutlineTextMetricsA, otmPanoseNumber) + 1] = f == 0 ? 2 : 11;
      for (char16_t c : std::u16string(u"abcdgQ-")) {
        GlyphModel& g = testing::HandModel(*font, 0, c);
        g.sizeFactor = 2.0f;
        g.extentFigure = g.auxFigure = 1.0f;
        g.modelWidth = g.inkWidth = 10;
      }
      doc.glyphModels->fonts.push_back(std::move(font));
    }
  }
  const GlyphModel* Model(int32_t font, char16_t c) { return &doc.glyphModels->fonts[font]->Slot(0, doc.classMap[c]); }
  // A character read as `c` of font 0 (and, worse, of font 1) at x.
  CharRecord Char(char16_t c, double x, double top = 0) {
    CharRecord r(kCharRecognised);
    for (int32_t f = 0; f < 2; ++f) {
      CharHypothesis h;
      GlyphMatch m;
      m.model = Model(f, c);
      // The smaller distance wins, so 0.05 makes font 0 the better reading and 0.08 leaves font 1
      // second. Rankings and scores in the tests rest on this order.
      m.shapeDistance = m.penalizedDistance = f == 0 ? 0.05 : 0.08;
      // The rectangle's order is top, left, right, bottom. Characters placed 20 apart therefore
      // leave a gap of 4 pixels.
      m.box = ORectD{top, x, x + 16, top + 20};
      h.glyphMatches = {m};
      ComputeStatistics(h);
      r.hypotheses.push_back(h);
    }
    r.box = r.hypotheses[0].box;
    return r;
  }
  ODocument doc;
};

TEST_F(RecognitionContextTest, AFreshContextHasNoPreferences) {
  RecognitionContext context(&doc);
  int32_t weight = 0, slant = 0;
  context.GetStyleFilter(weight, slant);
  EXPECT_EQ(weight, 3);
  EXPECT_EQ(slant, 3);
  for (int32_t rank = 0; rank < 2; ++rank) {
    double score = -1;
    EXPECT_EQ(context.GetRankedFont(rank, score), rank);
    EXPECT_EQ(score, 0.0);
  }
  // The bound is strict: against 1.0 regular votes, 3.1 bold votes narrow the filter to 2, while
  // exactly 3.0 leave it at 3.
  context.boldVotes = 3.1;
  context.regularVotes = 1.0;
  context.GetStyleFilter(weight, slant);
  EXPECT_EQ(weight, 2);
  context.boldVotes = 3.0;
  context.GetStyleFilter(weight, slant);
  EXPECT_EQ(weight, 3);
}

TEST_F(RecognitionContextTest, VotesFadeAfterEachWordGap) {
  RecognitionContext context(&doc);
  EXPECT_EQ(context.AddCharacter(Char('a', 0), false, nullptr), 4);
  EXPECT_EQ(context.AddCharacter(Char('b', 20), false, nullptr), 0);
  double score = 0;
  EXPECT_EQ(context.GetRankedFont(0, score), 0);
  // Both fonts read each glyph; the better reading's font weighs more.
  EXPECT_DOUBLE_EQ(score, 2.0);
  RecognitionContext before(&doc);
  // The glyph at 200 follows one that ends at 36, a gap wide enough to end the word. The third
  // argument receives the state from before this character, hence two recent characters and not
  // three.
  EXPECT_EQ(context.AddCharacter(Char('c', 200), false, &before), 4);
  EXPECT_EQ(before.RecentCount(), 2);
  context.AddCharacter(Char('d', 220), false, nullptr);
  context.GetRankedFont(0, score);
  // The votes of a and b are halved once by the gap, and c and d count in full, which makes 3.0.
  EXPECT_DOUBLE_EQ(score, 0.5 + 0.5 + 1 + 1);
  EXPECT_EQ(context.currentFont, doc.glyphModels->fonts[0].get());
  EXPECT_DOUBLE_EQ(context.sizeEstimate, 40.0);
}

TEST_F(RecognitionContextTest, SixEqualStepsMakeTheTextMonospaced) {
  RecognitionContext context(&doc);
  // Six characters give only five steps between them, one short of the decision. The seventh, at
  // 120, supplies the sixth step.
  for (int32_t i = 0; i < 6; ++i) context.AddCharacter(Char('a', 20.0 * i), false, nullptr);
  EXPECT_EQ(context.pitchCount, 5);
  EXPECT_EQ(context.monospace, 0);
  context.AddCharacter(Char('b', 120), false, nullptr);
  EXPECT_EQ(context.monospace, 255);
}

TEST_F(RecognitionContextTest, OnlyGlyphsThatSitOnTheBaseLineCount) {
  RecognitionContext context(&doc);
  context.AddCharacter(Char('a', 0), false, nullptr);
  EXPECT_EQ(context.baselineCount, 1);
  // All three glyphs have the same box, bottom at 20, so it is the character code that keeps g and
  // Q out of the mean.
  context.AddCharacter(Char('g', 20), false, nullptr);
  context.AddCharacter(Char('Q', 40), false, nullptr);
  EXPECT_EQ(context.baselineCount, 1);
  EXPECT_DOUBLE_EQ(context.MeanBaseline(), 20.0);
}

TEST_F(RecognitionContextTest, AHyphenAtTheLineEndKeepsTheWordTogether) {
  RecognitionContext context(&doc);
  context.AddCharacter(Char('a', 100), false, nullptr);
  context.AddCharacter(Char('-', 120), false, nullptr);
  // The box lies left of and below the previous one, which marks a new line. The result is 2 after
  // a hyphen and 6 otherwise; the missing 4 is the value a wide gap gives in the fading test.
  EXPECT_EQ(context.AddCharacter(Char('b', 0, 40), false, nullptr), 2);
  RecognitionContext plain(&doc);
  plain.AddCharacter(Char('a', 100), false, nullptr);
  plain.AddCharacter(Char('b', 120), false, nullptr);
  EXPECT_EQ(plain.AddCharacter(Char('c', 0, 40), false, nullptr), 6);
}

TEST_F(RecognitionContextTest, ACopyRanksItsOwnVotes) {
  RecognitionContext context(&doc);
  context.AddCharacter(Char('a', 0), false, nullptr);
  RecognitionContext copy(nullptr);
  context.CopyTo(copy);
  // The ranking holds pointers into the vote array. A plain member copy would leave them aimed at
  // the source's votes, so each must fall inside the copy's own array.
  for (const FontVote* v : copy.fontRanking) {
    EXPECT_GE(v, copy.fontVotes.data());
    EXPECT_LT(v, copy.fontVotes.data() + copy.fontVotes.size());
  }
  double a = 0, b = 0;
  EXPECT_EQ(copy.GetRankedFont(0, a), context.GetRankedFont(0, b));
  EXPECT_EQ(a, b);
}


// Spreads are remembered per reading: a near one (within 10 %) only gives
// way to a better score, a far one is kept beside it, and doubtful or
// multi-glyph readings are not remembered at all.
TEST_F(RecognitionContextTest, GlyphSpreadsKeepTheBestNearEntry) {
  RecognitionContext context(&doc);
  auto features = [](float x, float y) {
    GlyphFeatures f;
    f.spreadX = x;
    f.spreadY = y;
    return f;
  };
  auto scored = [&](char16_t c, double fit) {
    CharRecord r = Char(c, 0);
    // Both distances are set and the statistics computed again, because the score is derived from
    // them and would otherwise stay at the 0.05 that Char() gave.
    r.hypotheses[0].glyphMatches[0].shapeDistance = r.hypotheses[0].glyphMatches[0].penalizedDistance = fit;
    ComputeStatistics(r.hypotheses[0]);
    return r;
  };
  context.RecordGlyphSpread(scored(u'a', 0.06), features(4.0f, 5.0f));
  // 4.2 is 5 % from 4.0 and 5.3 is 6 % from 5.0, so both axes are near. The later 6.0 is over 40 %
  // away from 4.2 and becomes an entry of its own.
  context.RecordGlyphSpread(scored(u'a', 0.04), features(4.2f, 5.3f));  // near, better: replaces
  context.RecordGlyphSpread(scored(u'a', 0.05), features(4.1f, 5.1f));  // near, worse: ignored
  context.RecordGlyphSpread(scored(u'a', 0.07), features(6.0f, 5.0f));  // far: a second entry
  context.RecordGlyphSpread(scored(u'b', 0.05), features(4.0f, 5.0f));  // another reading
  context.RecordGlyphSpread(scored(u'c', 0.2), features(4.0f, 5.0f));   // doubtful: not kept
  CharRecord pair = scored(u'd', 0.03);
  pair.hypotheses[0].glyphMatches.push_back(pair.hypotheses[0].glyphMatches[0]);
  context.RecordGlyphSpread(pair, features(4.0f, 5.0f));  // two glyphs: not kept

  ASSERT_EQ(context.glyphSpreads.size(), 3u);
  EXPECT_EQ(context.glyphSpreads[0].code, u'a');
  EXPECT_DOUBLE_EQ(context.glyphSpreads[0].score, 0.04);
  EXPECT_FLOAT_EQ(context.glyphSpreads[0].spreadY, 5.3f);
  EXPECT_FLOAT_EQ(context.glyphSpreads[1].spreadX, 6.0f);
  EXPECT_EQ(context.glyphSpreads[2].code, u'b');
  context.Reset(&doc);
  EXPECT_TRUE(context.glyphSpreads.empty());
}

}  // namespace
}  // namespace ocr
