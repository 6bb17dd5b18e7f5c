#include "layout/rules_to_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "layoutkit/page_builder.h"

namespace {

using namespace pagemodel;
using layout::ApplyRulesToText;
using layoutkit::PageBuilder;

// "Word" at size 240 from x 1000 on baseline 2000: 480 twips wide, ink from
// 1808 to 2048.
constexpr int kX = 1000, kBase = 2000, kWidth = 480;

TEST(RulesToText, ThinLinesUnderOrThroughAWord) {
  const struct {
    const char* name;
    int x1, x2, y;
    COLORREF colour;
    bool alreadyUnderlined;
    int underline, strike;
    bool ruleStays;
  } cases[] = {
      {"line 30 below the baseline underlines", kX, kX + kWidth, kBase + 30, 0, false, 1, 0,
       false},
      {"line in another colour is left", kX, kX + kWidth, kBase + 30, 0x0000FF, false, 0, 0,
       true},
      {"line through the x-height strikes through", kX, kX + kWidth, kBase - 60, 0, false, 0, 1,
       false},
      {"line under half the word is left", kX, kX + kWidth / 2, kBase + 30, 0, false, 0, 0, true},
      {"second underline stays a drawing", kX, kX + kWidth, kBase + 30, 0, true, 1, 0, true},
      {"line far below is left", kX, kX + kWidth, kBase + 100, 0, false, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageBuilder b;
    PDFTextRun* word = b.AddRun(u"Word", kX, kBase);
    word->style.underline = c.alreadyUnderlined ? 1 : 0;
    PDFShape* rule = b.AddRule(c.x1, c.y, c.x2, c.y, 1, c.colour);
    ApplyRulesToText(b.Page(), false);
    EXPECT_EQ(word->style.underline, c.underline);
    EXPECT_EQ(word->style.strike, c.strike);
    EXPECT_EQ(rule->deleted == 0, c.ruleStays);
  }
}

TEST(RulesToText, AfterChainingALineUnderlinesEveryRunItSpans) {
  for (bool inPieces : {false, true}) {
    SCOPED_TRACE(inPieces ? "rule drawn in three touching pieces" : "one rule");
    PageBuilder b;
    // 120 twips a letter, 60 for the space.
    std::vector<PDFTextRun*> line = b.AddLine(u"Hello there", kX, kBase);
    PDFTextRun* after = b.AddRun(u"far", kX + 3000, kBase);
    const int end = kX + 10 * 120 + 60;
    if (inPieces) {
      b.AddRule(kX, kBase + 30, kX + 400, kBase + 30, 2);
      b.AddRule(kX + 400, kBase + 30, kX + 800, kBase + 30, 2);
      b.AddRule(kX + 800, kBase + 30, end, kBase + 30, 2);
    } else {
      b.AddRule(kX, kBase + 30, end, kBase + 30, 2);
    }
    ApplyRulesToText(b.Page(), true);
    for (PDFTextRun* r : line) EXPECT_EQ(r->style.underline, 1);
    EXPECT_EQ(after->style.underline, 0);
  }
}

TEST(RulesToText, BeforeChainingALineRuleMatchesNoSingleRun) {
  PageBuilder b;
  PDFTextRun* a = b.AddRun(u"Hello", kX, kBase);
  PDFTextRun* c = b.AddRun(u"there", kX + 720, kBase);
  PDFShape* rule = b.AddRule(kX, kBase + 30, kX + 1320, kBase + 30, 2);
  ApplyRulesToText(b.Page(), false);
  EXPECT_EQ(a->style.underline + c->style.underline, 0);
  EXPECT_FALSE(rule->deleted);
}

// Blocks of one page asking for the page's rules in turn through one cache
// see each change made to the page's shapes between them.
TEST(RulesToText, CachedPageRulesFollowTheShapes) {
  const struct {
    const char* name;
    int change;  // 0 none, 1 the first block takes the rule, 2 a rule is added, 3 own rule
    int secondUnderline;
  } cases[] = {
      {"rule kept for the next block", 0, 1},
      {"rule the first block took is gone", 1, 0},
      {"rule drawn after the first ask is seen", 2, 1},
      {"block's own rule joins the page's", 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageBuilder b;
    PDFObjectDomain* first = b.AddDomain(RECT{0, 0, 6000, 6000});
    PDFObjectDomain* second = b.AddDomain(RECT{0, 0, 6000, 6000});
    // The first block's word lies where the rule is only when it takes it.
    b.AddRun(u"Word", kX, c.change == 1 ? kBase : kBase + 2000, 240, first);
    PDFTextRun* word = b.AddRun(u"Word", kX, kBase, 240, second);
    if (c.change != 2 && c.change != 3) b.AddRule(kX, kBase + 30, kX + kWidth, kBase + 30, 1);
    layout::PageRuleCache cache;
    ApplyRulesToText(*first, false, &cache);
    if (c.change == 2) b.AddRule(kX, kBase + 30, kX + kWidth, kBase + 30, 1);
    if (c.change == 3) b.AddRule(kX, kBase + 30, kX + kWidth, kBase + 30, 1, 0, second);
    ApplyRulesToText(*second, false, &cache);
    EXPECT_EQ(word->style.underline, c.secondUnderline);
  }
}

// A block asking the cache after another block filled it gets what a pass
// collecting the page's rules anew gives: the same underlines, the same
// rules consumed, and a shape change noted exactly when one is (merging
// collinear pieces of a rule notes one even where no line lies level).
TEST(RulesToText, KeptRulesActAsCollectedOnes) {
  const struct {
    const char* name;
    bool afterMerge;
    int pieces;  // of the rule, touching end to end
    int wordY;   // the second block's baseline
  } cases[] = {
      {"level word, one rule", false, 1, kBase},
      {"level word, rule in pieces, after merging", true, 2, kBase},
      {"word far from the rule", false, 1, kBase + 2000},
      {"word far from the rule, after merging", true, 1, kBase + 2000},
      {"word far from a rule in pieces, after merging", true, 2, kBase + 2000},
      {"word far from a rule in pieces, before merging", false, 2, kBase + 2000},
  };
  struct Outcome {
    int underline;
    bool ruleDeleted, changeNoted;
  };
  const auto run = [&](const auto& c, bool cached) {
    PageBuilder b;
    PDFObjectDomain* first = b.AddDomain(RECT{0, 0, 6000, 6000});
    PDFObjectDomain* second = b.AddDomain(RECT{0, 0, 6000, 6000});
    b.AddRun(u"Word", kX, kBase + 3000, 240, first);
    PDFTextRun* word = b.AddRun(u"Word", kX, c.wordY, 240, second);
    const int step = kWidth / c.pieces;
    PDFShape* rule = nullptr;
    for (int i = 0; i < c.pieces; ++i)
      rule = b.AddRule(kX + i * step, kBase + 30, kX + (i + 1) * step, kBase + 30, 1);
    layout::PageRuleCache cache;
    layout::PageRuleCache* given = cached ? &cache : nullptr;
    ApplyRulesToText(*first, false, given);
    const std::uint64_t before = ShapeChangeCount();
    ApplyRulesToText(*second, c.afterMerge, given);
    return Outcome{word->style.underline, rule->deleted != 0, ShapeChangeCount() != before};
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome anew = run(c, false), kept = run(c, true);
    EXPECT_EQ(kept.underline, anew.underline);
    EXPECT_EQ(kept.ruleDeleted, anew.ruleDeleted);
    EXPECT_EQ(kept.changeNoted, anew.changeNoted);
  }
}

TEST(RulesToText, RuleAcrossBox) {
  const POINT both[2] = {{100, 50}, {500, 50}};
  const POINT leftOnly[2] = {{100, 50}, {300, 50}};
  const POINT outside[2] = {{100, 50}, {500, 200}};
  const POINT four[4] = {{100, 40}, {100, 60}, {500, 40}, {500, 60}};
  EXPECT_TRUE(layout::IsRuleAcrossBox(100, 0, 500, 100, both, 2, 20));
  EXPECT_FALSE(layout::IsRuleAcrossBox(100, 0, 500, 100, leftOnly, 2, 20));
  EXPECT_FALSE(layout::IsRuleAcrossBox(100, 0, 500, 100, outside, 2, 20));
  EXPECT_TRUE(layout::IsRuleAcrossBox(100, 0, 500, 100, four, 4, 20));
  EXPECT_TRUE(layout::IsRuleAcrossBox(100, 0, 500, 100, leftOnly, 1, 20));
}

}  // namespace
