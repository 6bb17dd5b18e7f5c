#include "layout/runs_into_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "layoutkit/fake_document.h"
#include "layoutkit/geometry_text.h"
#include "layoutkit/page_builder.h"
#include "platform/text_codec.h"

namespace {

using namespace pagemodel;
using layoutkit::PageBuilder;

// Text of the chain starting at run, runs separated by "|".
std::string ChainText(const PDFTextRun* run) {
  std::string s;
  for (; run; run = run->NextRun()) {
    if (!s.empty()) s += "|";
    s += platform::Utf16ToUtf8(run->text);
  }
  return s;
}

// Chains of the domain by their heads, in entry order.
std::vector<std::string> Chains(const PDFObjectDomain& d) {
  std::vector<std::string> out;
  for (int i = 0; i < d.GetCount(); ++i) {
    const PDFObject* o = d.GetAt(i);
    if (o && !o->deleted && !o->prev && o->GetType() == kTypeTextRun)
      out.push_back(ChainText(static_cast<const PDFTextRun*>(o)));
  }
  return out;
}

// One unchained run per character, as a content stream often cuts them.
std::vector<PDFTextRun*> AddRunChars(PageBuilder& b, const std::u16string& text, int x, int base,
                                  PDFObjectDomain* into = nullptr) {
  std::vector<PDFTextRun*> runs;
  for (char16_t c : text) {
    runs.push_back(b.AddRun(std::u16string(1, c), x, base, 240, into));
    x = runs.back()->quad.p[1].x;
  }
  return runs;
}

// Turns a run into a vertical one of the given direction along y from
// `along`, keeping its length.
void MakeVertical(PDFTextRun* r, int dir, int x, int along) {
  const int len = r->quad.p[1].x - r->quad.p[0].x;
  const int step = dir == kBottomToTop ? -len : len;
  r->direction = dir;
  r->originX = x;
  r->originY = along;
  r->quad.p[0] = {x - 100, along};
  r->quad.p[1] = {x - 100, along + step};
  r->quad.p[2] = {x + 100, along + step};
  r->quad.p[3] = {x + 100, along};
  r->UpdateBBoxFromQuad();
}

TEST(LinkRunsIntoLines, FollowingRunsOnOneBaselineChain) {
  // "ab" is 240 long: the next run may start within 24 of its end at 1240.
  const struct {
    const char* name;
    int x, baselineShift;
    bool skipZ;
    int gapBefore;
    bool linked;
    int gap;
  } cases[] = {
      {"at the end", 1240, 0, false, 0, true, 0},
      {"just inside the tenth after", 1263, 0, false, 0, true, 23},
      {"at the tenth after", 1264, 0, false, 0, false, 0},
      {"within the tenth before", 1216, 0, false, 0, true, -24},
      {"one twip off the baseline", 1240, 1, false, 0, false, 0},
      {"not next in the content stream", 1240, 0, true, 0, false, 0},
      {"first run's gap below half its ink", 1240, 0, false, 79, true, 79},
      {"first run's gap at half its ink", 1240, 0, false, 80, false, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageBuilder b;
    PDFTextRun* a = b.AddRun(u"ab", 1000, 2000);
    a->spacingAfter = c.gapBefore;
    if (c.skipZ) b.AddRect({0, 0, 10, 10}, 0);
    PDFTextRun* n = b.AddRun(u"cd", c.x, 2000 + c.baselineShift);
    layout::LinkRunsIntoLines(b.Page(), false);
    EXPECT_EQ(a->next == n, c.linked);
    EXPECT_EQ(a->spacingAfter, c.linked ? c.gap : c.gapBefore);
  }
}

TEST(LinkRunsIntoLines, BottomToTopRunsChainMirrored) {
  for (int dir : {kTopToBottom, kBottomToTop}) {
    SCOPED_TRACE(dir);
    PageBuilder b;
    PDFTextRun* a = b.AddRun(u"ab", 0, 0);
    PDFTextRun* n = b.AddRun(u"cd", 0, 0);
    MakeVertical(a, dir, 500, 3000);
    MakeVertical(n, dir, 500, dir == kBottomToTop ? 3000 - 250 : 3000 + 250);
    layout::LinkRunsIntoLines(b.Page(), false);
    EXPECT_EQ(a->next, n);
    // The gap keeps the sign of the y axis.
    EXPECT_EQ(a->spacingAfter, dir == kBottomToTop ? -10 : 10);
  }
}

TEST(LinkRunsIntoLines, SkipBlankKeepsBlankRunsApart) {
  PageBuilder b;
  PDFTextRun* a = b.AddRun(u"ab", 1000, 2000);
  PDFTextRun* s = b.AddRun(u" ", 1240, 2000);
  layout::LinkRunsIntoLines(b.Page(), true);
  EXPECT_EQ(a->next, nullptr);
  layout::LinkRunsIntoLines(b.Page(), false);
  EXPECT_EQ(a->next, s);
}

TEST(MergeTextRuns, TouchingAndSpacedRuns) {
  // "Hello" runs from 1000 to 1600; a space is 60 wide.
  const struct {
    const char* name;
    std::u16string first;
    int x, across;
    std::vector<std::string> chains;
  } cases[] = {
      {"touching runs link directly", u"Hello", 1600, 0, {"Hello|world"}},
      {"a word gap gets a space run", u"Hello", 1700, 0, {"Hello| |world"}},
      {"a run ending in a space links directly", u"Hello ", 1700, 0, {"Hello |world"}},
      {"too far apart", u"Hello", 2400, 0, {"Hello", "world"}},
      {"six twips off the line", u"Hello", 1600, 6, {"Hello", "world"}},
      {"a hyphen widens the tolerance", u"Hel-", 1480, 20, {"Hel-|world"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageBuilder b;
    b.AddRun(c.first, 1000, 2000);
    b.AddRun(u"world", c.x, 2000 + c.across);
    layout::MergeTextRuns(b.Page());
    EXPECT_EQ(Chains(b.Page()), c.chains);
  }
}

TEST(MergeTextRuns, TheNarrowerSpaceDecidesAWordGap) {
  // "Hello" (space 60) ends at 1600; the next word is set in a monospaced
  // font whose space is 126. A gap of half the narrower space is a word
  // break: TeX's shrunk spaces before and after code words are narrower
  // than half the monospaced one.
  const struct {
    int gap;
    std::vector<std::string> chains;
  } cases[] = {{29, {"Hello|code"}}, {30, {"Hello| |code"}}, {62, {"Hello| |code"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    PageBuilder b;
    PDFTextRun* hello = b.AddRun(u"Hello", 1000, 2000);
    PDFTextRun* code = b.AddRun(u"code", 1600 + c.gap, 2000);
    ASSERT_EQ(hello->spaceWidthTwips, 60);
    code->spaceWidthTwips = 126;
    layout::MergeTextRuns(b.Page());
    EXPECT_EQ(Chains(b.Page()), c.chains);
  }
}

// Two columns on one grid (size 240, spaces 60), two rows above and two
// below the middle one: they leave a gutter before the right column's edge,
// and the middle row's left line runs on to within `gap` of the right
// column's text there, nearer than an em. The left line stays out of the
// right column only where the rows on both sides, row after row, show the
// gutter and the right text starts on its edge (a justified line's
// stretched spaces meet the holes of a neighbour by chance).
TEST(MergeTextRuns, ALineRunningUpToTheNextColumnStaysOutOfIt) {
  const struct {
    const char* name;
    int gap;
    int offEdge;  // how far right of the column's edge the middle row's right text starts
    bool rowsAroundRunAcross;
    int rowsAbove;
    bool apart;
  } cases[] = {
      {"under an em from the next column", 150, 0, false, 2, true},
      {"a stretched word space", 100, 0, false, 2, false},
      {"beside the next column's edge", 150, 40, false, 2, false},
      {"rows around it run across", 150, 0, true, 2, false},
      {"the columns' second row", 150, 0, false, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageBuilder b;
    for (char16_t ch : std::u16string(u"iljtf.,:")) b.Font().SetAdvance(ch, 250);
    for (char16_t ch : std::u16string(u"mwMW")) b.Font().SetAdvance(ch, 800);
    PDFTextRun* longest = b.AddRun(u"the longest line of the left column runs on", 1000, 2300);
    const int edge = longest->quad.p[1].x + c.gap;
    b.AddRun(u"right column text in the middle row", edge + c.offEdge, 2300);
    for (int y : {1700, 2000, 2600, 2900}) {
      if (y < 2300 - 300 * c.rowsAbove) continue;
      if (c.rowsAroundRunAcross) {
        b.AddRun(u"a line of running text that goes right across the page from side to side", 1000, y);
        continue;
      }
      b.AddRun(u"a shorter left column line", 1000, y);
      b.AddRun(u"right column text on its edge", edge, y);
    }
    layout::MergeTextRuns(b.Page());
    bool joined = false;
    for (const std::string& chain : Chains(b.Page()))
      joined = joined || (chain.find("runs on") != std::string::npos && chain.find("middle row") != std::string::npos);
    EXPECT_EQ(joined, !c.apart) << ::testing::PrintToString(Chains(b.Page()));
  }
}

// "x" (size 240, space 60) ends at 1120; the smaller "2" follows it `gap`
// further on: touching, or less than its space off (a subscript after an
// italic letter without a correction), it is a script of the line.
TEST(MergeTextRuns, RaisedOrLoweredSmallRunBecomesAScript) {
  const struct {
    int shift, gap;
    int superscript, subscript;
  } cases[] = {{-60, 0, 1, 0}, {60, 0, 0, 1}, {60, 30, 0, 1}, {-60, 30, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.shift) + " " + std::to_string(c.gap));
    PageBuilder b;
    PDFTextRun* x = b.AddRun(u"x", 1000, 2000);
    PDFTextRun* two = b.AddRun(u"2", 1120 + c.gap, 2000 + c.shift, 160);
    layout::MergeTextRuns(b.Page());
    EXPECT_EQ(x->next, two);
    EXPECT_EQ(two->style.superscript, c.superscript);
    EXPECT_EQ(two->style.subscript, c.subscript);
    EXPECT_EQ(two->sizeTwips, 240);
    EXPECT_EQ(two->originY, 2000);
  }
}

// A listing line "code*none()" in 200-twip text on baseline 2000, its "*"
// a glyph of another font set off the base line, and the listing's
// next line one pitch (240) below. Only a glyph smaller than the line's text
// is a script; the text after the "*" is back on the base line, and the
// next line is no script of the "*".
TEST(MergeTextRuns, AnOperatorOffTheBaseLineLeavesItsLineAsItIs) {
  const struct {
    const char* name;
    int starSize, starShift, afterSize, afterShift;
    std::vector<std::string> chains;
    int superscript;
  } cases[] = {
      {"a lowered operator", 200, 40, 200, 0, {"code|*|none()", "next();"}, 0},
      {"a raised operator", 200, -40, 200, 0, {"code|*|none()", "next();"}, 0},
      {"an operator on the base line", 200, 0, 200, 0, {"code|*|none()", "next();"}, 0},
      {"text of the line's size raised", 200, 0, 200, -60, {"code|*|none()", "next();"}, 0},
      {"smaller text raised", 200, 0, 140, -60, {"code|*|none()", "next();"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageBuilder b;
    PDFTextRun* code = b.AddRun(u"code", 1000, 2000, 200);
    const int starX = code->quad.p[1].x;
    PDFTextRun* star = b.AddRun(u"*", starX, 2000 + c.starShift, c.starSize);
    PDFTextRun* after = b.AddRun(u"none()", star->quad.p[1].x, 2000 + c.afterShift, c.afterSize);
    b.AddRun(u"next();", 1000, 2240, 200);
    layout::MergeTextRuns(b.Page());
    EXPECT_EQ(Chains(b.Page()), c.chains);
    EXPECT_EQ(after->style.superscript, c.superscript);
    EXPECT_EQ(star->style.superscript + star->style.subscript, 0);
  }
}

TEST(MergeTextRuns, AScriptWordGapKeepsTheScriptGoing) {
  PageBuilder b;
  PDFTextRun* x = b.AddRun(u"x", 1000, 2000);
  b.AddRun(u"a", 1120, 1940, 160);
  PDFTextRun* second = b.AddRun(u"b", 1260, 1940, 160);
  layout::MergeTextRuns(b.Page());
  EXPECT_EQ(Chains(b.Page()), std::vector<std::string>{"x|a| |b"});
  EXPECT_EQ(second->style.superscript, 1);
  EXPECT_EQ(second->PrevRun()->style.superscript, 1);
  EXPECT_EQ(second->originY, 2000);
  ASSERT_EQ(x->LastRun(), second);
}

TEST(MergeTextRuns, BulletUsesAQuarterOfTheSmallerSize) {
  for (int across : {50, 70}) {
    SCOPED_TRACE(across);
    PageBuilder b;
    PDFTextRun* bullet = b.AddRun(u"\u2022", 1000, 2000);
    PDFTextRun* text = b.AddRun(u"Item", 1120, 2000 - across);
    layout::MergeTextRuns(b.Page());
    // Within 60 the run joins as text; beyond, it is raised in the line,
    // no superscript: it is as large as the bullet's line.
    EXPECT_EQ(bullet->next, text);
    EXPECT_EQ(text->style.superscript, 0);
    EXPECT_EQ(text->originY, 2000 - across);
  }
}

TEST(MergeTextRuns, VerticalRunsMergeAlongTheirDirection) {
  for (int dir : {kTopToBottom, kBottomToTop}) {
    SCOPED_TRACE(dir);
    PageBuilder b;
    PDFTextRun* a = b.AddRun(u"ab", 0, 0);
    PDFTextRun* n = b.AddRun(u"cd", 0, 0);
    MakeVertical(a, dir, 500, 3000);
    MakeVertical(n, dir, 500, dir == kBottomToTop ? 3000 - 240 : 3000 + 240);
    layout::MergeTextRuns(b.Page());
    EXPECT_EQ(a->next, n);
  }
}

TEST(JoinChainsOnBaseline, JoinsWithoutGapLimitOnTheSameBaseline) {
  const struct {
    const char* name;
    int across;
    int output;
    bool force;
    std::vector<std::string> chains;
  } cases[] = {
      {"far apart on one baseline", 10, kOutputEpub, false, {"left| |right"}},
      {"eleven twips off", 11, kOutputEpub, false, {"left", "right"}},
      {"spreadsheet output", 0, kOutputSpreadsheet, false, {"left", "right"}},
      {"spreadsheet output, forced", 0, kOutputSpreadsheet, true, {"left| |right"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    layoutkit::FakeDocument doc(c.output);
    PageBuilder b(12240, 15840, &doc);
    b.AddRun(u"left", 1000, 2000);
    b.AddRun(u"right", 6000, 2000 + c.across);
    layout::JoinChainsOnBaseline(b.Page(), c.force);
    EXPECT_EQ(Chains(b.Page()), c.chains);
  }
}

// A raised letter kerned back over the one before it (the "A" of a typeset
// logo) starts inside the line's span: the sweeps pass it over, and it must
// join the line in its place rather than become a line of its own.
TEST(AttachRunsInsideLines, AKernedBackScriptJoinsItsLineInPlace) {
  const struct {
    const char* name;
    int x, shift, size;
    std::vector<std::string> chains;
    int superscript;
  } cases[] = {
      {"raised and smaller, over the L", 1040, -60, 170, {"L|A|TEX rules"}, 1},
      {"as large as the line", 1040, -60, 240, {"L|TEX rules", "A"}, 0},
      {"the next line down", 1040, 240, 240, {"L|TEX rules", "A"}, 0},
      {"larger than the line", 1040, -60, 400, {"L|TEX rules", "A"}, 0},
      {"left of the line", 700, -60, 170, {"L|TEX rules", "A"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    layoutkit::FakeDocument doc(kOutputEpub);
    PageBuilder b(12240, 15840, &doc);
    b.AddRun(u"L", 1000, 2000);
    PDFTextRun* a = b.AddRun(u"A", c.x, 2000 + c.shift, c.size);
    b.AddRun(u"TEX rules", 1120, 2000);
    layout::BuildTextLines(b.Page(), true);
    EXPECT_EQ(Chains(b.Page()), c.chains);
    EXPECT_EQ(a->style.superscript, c.superscript);
  }
}

// A footnote's mark, raised and smaller, stands just before the footnote's
// text: it heads that line as a superscript instead of becoming a line of
// its own that the book writes after the page's text.
TEST(AttachRunsInsideLines, ARaisedMarkJustBeforeALineHeadsIt) {
  const struct {
    const char* name;
    int x, shift, size;
    std::vector<std::string> chains;
    int superscript;
  } cases[] = {
      {"raised, a narrow gap before", 880, -70, 150, {"1|Within ddd"}, 1},
      {"raised, touching", 920, -70, 150, {"1|Within ddd"}, 1},
      {"lowered", 880, 70, 150, {"Within ddd", "1"}, 0},
      {"under half the line's size", 900, -70, 100, {"Within ddd", "1"}, 0},
      {"an em and more before", 600, -70, 150, {"Within ddd", "1"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    layoutkit::FakeDocument doc(kOutputEpub);
    PageBuilder b(12240, 15840, &doc);
    PDFTextRun* mark = b.AddRun(u"1", c.x, 2000 + c.shift, c.size);
    b.AddRun(u"Within ddd", 1000, 2000);
    layout::BuildTextLines(b.Page(), true);
    std::vector<std::string> chains = Chains(b.Page());
    std::sort(chains.begin(), chains.end(), std::greater<std::string>());
    EXPECT_EQ(chains, c.chains);
    EXPECT_EQ(mark->style.superscript, c.superscript);
    if (c.superscript) EXPECT_EQ(mark->originY, 2000);
  }
}

TEST(ConvertBarsToLines, LongThinFilledRectangleBecomesAStroke) {
  PageBuilder b;
  PDFShape* bar = b.AddRect({1000, 500, 3000, 520}, 0x0000FF);
  PDFShape* box = b.AddRect({1000, 800, 1100, 820}, 0x0000FF);
  PDFShape* column = b.AddRect({400, 1000, 420, 3000}, 0x00FF00);
  layout::ConvertBarsToLines(b.Page());

  EXPECT_EQ(bar->paintOp, kPaintStroke);
  EXPECT_EQ(bar->strokeColor, 0x0000FFu);
  EXPECT_EQ(bar->lineWidth, 20 * 635);
  int n = 0;
  const PathSegment* s = bar->GetSegments(&n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(layoutkit::Text(s[0].twips[0]) + " " + layoutkit::Text(s[1].twips[0]),
            "1000 510 3000 510");
  s = column->GetSegments(&n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(layoutkit::Text(s[0].twips[0]) + " " + layoutkit::Text(s[1].twips[0]),
            "410 1000 410 3000");
  EXPECT_EQ(box->paintOp, kPaintFill);
}

TEST(WhiteSpaceChains, CollapseAndRemove) {
  PageBuilder b;
  PDFObjectDomain* nested = b.AddDomain({0, 0, 6000, 6000});
  std::vector<PDFTextRun*> words = b.AddLine(u"a   b", 1000, 2000, 240, nested);
  std::vector<PDFTextRun*> blanks = b.AddLine(u"   ", 1000, 3000);
  b.AddLine(u"c", 1000, 4000);
  layout::CollapseSpaceRunsRecursive(b.Page());
  EXPECT_EQ(Chains(*nested), std::vector<std::string>{"a| |b"});

  EXPECT_TRUE(layout::RemoveWhiteSpaceChains(b.Page(), false));
  EXPECT_EQ(Chains(b.Page()), std::vector<std::string>{"c"});
  EXPECT_EQ(Chains(*nested), std::vector<std::string>{"a| |b"});
  EXPECT_FALSE(layout::RemoveWhiteSpaceChains(b.Page(), false));
}

TEST(ProcessTextRecursive, CharactersOfNestedDomainsBecomeLines) {
  PageBuilder b;
  PDFObjectDomain* nested = b.AddDomain({0, 0, 6000, 6000});
  AddRunChars(b, u"Hi there", 1000, 2000, nested);
  AddRunChars(b, u"Top", 1000, 1000);
  layout::ProcessTextRecursive(b.Page(), true);
  EXPECT_EQ(Chains(*nested), std::vector<std::string>{"H|i| |t|h|e|r|e"});
  EXPECT_EQ(Chains(b.Page()), std::vector<std::string>{"T|o|p"});
}

}  // namespace
