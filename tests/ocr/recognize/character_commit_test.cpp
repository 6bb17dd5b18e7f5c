#include "ocr/recognize/character_commit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model_fixture.h"
#include "ocr/recognize/best_reading.h"
#include "ocr/recognize/char_hypothesis.h"
#include "ocr/recognize/fit_checks.h"
#include "ocr/recognize/page_glyph_cache.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/recognize_glyph.h"
#include "ocr/recognize/word_reading_task.h"

namespace ocr {
namespace {

// The fair limit is tighter for letters often misread. And "cl" or "ol"
// printed close enough to join reads as 'd' and spells a word ("dock",
// "dean"): ink much wider than a 'd' of its height, with a middling fit,
// sends it back too.
TEST(FitsBadlyTest, TheFairLimitIsTighterForLettersOftenMisread) {
  FontModel font;
  GlyphModel& d = testing::HandModel(font, 0, u'd');
  d.sizeFactor = 1.4f;       // em per pixel of height
  d.widthSizeFactor = 2.1f;  // em per pixel of width: a 'd' 33 high is 22 wide
  GlyphModel& l = testing::HandModel(font, 0, u'l');
  l.sizeFactor = 1.4f;
  l.widthSizeFactor = 9.0f;  // a stem: 5 wide at 33 high
  struct Case {
    char16_t code;
    double shape, penalized;
    bool bad;
    double width = 10;  // of ink 33 high
  };
  const Case cases[] = {
      {u'B', 0.131, 0.15, true},                              // 0.95 x 0.1377 = 0.130815 < 0.131
      {u'R', 0.131, 0.15, true}, {u'x', 0.131, 0.15, false},  // within 0.1377, and 1.34 x 0.131 >= 0.15
      {u'H', 0.11, 0.11, true},                               // 0.10625 < 0.11
      {u'x', 0.11, 0.11, false}, {u'x', 0.10, 0.14, true},    // 1.34 x 0.10 = 0.134 < 0.14
      {u'x', 0.10, 0.13, false},
      {u'd', 0.108, 0.108, true, 29},   // "cl" joined: 29 wide where a 'd' is 22
      {u'd', 0.108, 0.108, false, 22},  // a 'd' of its own width
      {u'd', 0.06, 0.06, false, 29},    // wide but matched well: a wider face
      {u'd', 0.108, 0.108, false, 26},  // within a fifth of the width
      {u'l', 0.119, 0.119, false, 7},   // a stem two pixels wider on a poor scan
  };
  for (const Case& c : cases) {
    GlyphMatch m;
    m.model = &testing::HandModel(font, 0, c.code);
    m.shapeDistance = c.shape;
    m.penalizedDistance = c.penalized;
    m.box = ORectD{100, 50, 50 + c.width, 133};
    EXPECT_EQ(FitsBadly(m), c.bad) << static_cast<char>(c.code) << " " << c.shape << " " << c.penalized << " "
                                   << c.width;
  }
}

class CharacterCommitTest : public ::testing::Test {
 protected:
  CharacterCommitTest() : judge(&document), context(&document), saved(&document) {
    glyphs.cache = &cache;
    task.glyphs = &glyphs;
    task.judge = &judge;
    region.lines.emplace_back();
  }
  // A character read as `c` with a glyph sample of its own.
  CharRecord Char(char16_t c, double x, double shape = 0.05, double penalized = 0.05, double top = 0) {
    CharRecord r(kCharRecognised);
    GlyphMatch m;
    m.model = &testing::HandModel(font, 0, c);
    m.shapeDistance = shape;
    m.penalizedDistance = penalized;
    m.box = ORectD{top, x, x + 14, top + 20};
    CharHypothesis h;
    h.glyphMatches = {m};
    ComputeStatistics(h);
    r.hypotheses.push_back(h);
    r.box = h.box;
    r.glyphSample = std::make_shared<GlyphSample>();
    return r;
  }
  int32_t Commit(CharRecord r, bool lineEnd = false) {
    return CommitCharacter(task, r, &region, &context, lineEnd, &saved, true);
  }

  ODocument document;
  FontModel font;
  PageGlyphCache cache{nullptr};
  GlyphRecognitionTask glyphs;
  LanguageJudge judge;
  WordReadingTask task;
  RecognitionContext context, saved;
  PageRegion region;
};

// The first character opens a run (nothing to re-choose yet); the line end
// re-reads the run and validates it: samples go to the cache and are let go.
TEST_F(CharacterCommitTest, ALineEndValidatesTheRunAndTeachesTheCache) {
  EXPECT_EQ(Commit(Char(u'a', 0)), kCommitAppended);
  EXPECT_EQ(context.wordStartLine, 0);
  EXPECT_EQ(context.wordStartCount, 0);
  Commit(Char(u'b', 16));
  EXPECT_EQ(Commit(Char(u'c', 32), true), kCommitValidated);
  const auto& chars = region.lines[0].characters;
  ASSERT_EQ(chars.size(), 3u);
  for (const CharRecord& ch : chars) {
    EXPECT_EQ(ch.validated, 255);
    EXPECT_EQ(ch.kind, kCharRecognised);
    EXPECT_EQ(ch.glyphSample, nullptr);
  }
  EXPECT_EQ(cache.Count(), 3);
  EXPECT_EQ(task.runsReclassified.load(), 3);
  EXPECT_EQ(region.lines[0].box.right, 46);
  EXPECT_EQ(context.wordStartLine, 1);  // the next run starts on the next line
  EXPECT_EQ(saved.RecentCount(), context.RecentCount());
}

// A badly fitting glyph sends its character back in the first pass; in the
// second its figures are renewed and its kind stays.
TEST_F(CharacterCommitTest, ABadFitIsSentBackInTheFirstPassOnly) {
  for (int32_t pass : {1, 2}) {
    SCOPED_TRACE(pass);
    region.lines.assign(1, TextLine());
    context = RecognitionContext(&document);
    task.pass = pass;
    Commit(Char(u'a', 0));
    EXPECT_EQ(Commit(Char(u'x', 16, 0.10, 0.14), true), kCommitRejected);
    const CharRecord& x = region.lines[0].characters[1];
    EXPECT_EQ(x.kind, pass == 1 ? kCharUnresolved : kCharRecognised);
    EXPECT_EQ(x.validated, 0);
    const CharHypothesis& h = x.hypotheses[0];
    EXPECT_NEAR(h.glyphMatches[0].penalizedDistance, 0.10 + GlyphHeightPenalty(h, 0, context, false), 1e-12);
    EXPECT_DOUBLE_EQ(h.penalizedFit, h.glyphMatches[0].penalizedDistance);
    EXPECT_EQ(region.lines[0].characters[0].validated, 0);
  }
}

// "ex-" ending a line keeps the run open; the next line's end re-reads the
// word across both lines.
TEST_F(CharacterCommitTest, AHyphenAtTheLineEndKeepsTheRunOpen) {
  Commit(Char(u'e', 0));
  Commit(Char(u'x', 16));
  const int32_t markLine = context.wordStartLine, markCount = context.wordStartCount;
  EXPECT_EQ(Commit(Char(u'-', 32), true), kCommitRejected);
  EXPECT_EQ(context.wordStartLine, markLine);
  EXPECT_EQ(context.wordStartCount, markCount);
  region.lines.emplace_back();
  Commit(Char(u'i', 0, 0.05, 0.05, 30));
  EXPECT_EQ(Commit(Char(u't', 16, 0.05, 0.05, 30), true), kCommitValidated);
  ASSERT_EQ(region.lines[1].characters.size(), 2u);
  for (const CharRecord& ch : region.lines[1].characters) EXPECT_EQ(ch.validated, 255);
  EXPECT_EQ(region.lines[0].characters.size(), 3u);  // the copies went back in place
}

TEST_F(CharacterCommitTest, WithoutContextOrLinesNothingIsReRead) {
  CharRecord a = Char(u'a', 0);
  EXPECT_EQ(CommitCharacter(task, a, &region, nullptr, false, nullptr, false), kCommitAppended);
  EXPECT_EQ(region.lines[0].characters.size(), 1u);
  EXPECT_EQ(cache.Count(), 0);  // not learning

  PageRegion empty;
  CharRecord b = Char(u'b', 0);
  EXPECT_EQ(CommitCharacter(task, b, &empty, &context, false, nullptr, true), kCommitAppended);
  EXPECT_TRUE(empty.lines.empty());
  EXPECT_EQ(b.hypotheses.size(), 1u);  // still the caller's
  EXPECT_EQ(cache.Count(), 1);         // a good match teaches the cache at once
}

}  // namespace
}  // namespace ocr
