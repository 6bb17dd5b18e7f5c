/*
 * Exercises PDFTextRun from the conversion to twips through text classification, gap filling, list
 * and leader detection, measuring, line extents and character formats. Runs form chains through
 * next, and the chain functions are called on the first run and walk on from there. At the default
 * size of 240 twips a letter of the fixture font is 120 wide and a space 60, with 192 above and 48
 * below the baseline; the expected numbers follow from these. Several tests change a run's fields
 * by hand after the layout to separate what is read from the quad, the size or the spacing.
 */
#include <gtest/gtest.h>

#include "layoutkit/geometry_text.h"

#include <memory>
#include <string>
#include <vector>

#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"
#include "pagemodel/text_run.h"

namespace pagemodel {
namespace {

using layoutkit::FixtureFont;
using layoutkit::PageBuilder;

TEST(PageTextRun, TransformSizesAndSpacing) {
  FixtureFont font;
  // Sizes come out in steps of 10 twips, half a point, with 10 as the minimum. 12 points are 240
  // twips; 12.25 points would be 245 and give 240; a sixteenth of a point and 0 both give 10.
  struct Case {
    ASFixed size;
    int sizeTwips;
  } cases[] = {{IntToFixed(12), 240}, {IntToFixed(12) + 0x4000, 240}, {0x1000, 10}, {IntToFixed(0), 10}};
  for (const Case& c : cases) {
    PDFTextRun r;
    r.font = &font;
    r.text = u"a";
    r.size = c.size;
    // With no matrix and a scale of 1.0, points just become twips, times 20.
    r.Transform(nullptr, 1.0);
    EXPECT_EQ(r.sizeTwips, c.sizeTwips) << c.size;
  }
  // A blank run's spacing is its width beyond one space.
  PDFTextRun blank;
  blank.font = &font;
  blank.text = u" ";
  blank.size = IntToFixed(12);
  // Ten points wide, so 200 twips, of which the space itself takes 60.
  blank.glyphQuad = RectToQuad(RECT{0, 0, IntToFixed(10), IntToFixed(12)});
  blank.charSpacing = IntToFixed(1);
  blank.Transform(nullptr, 1.0);
  EXPECT_EQ(blank.spaceWidthTwips, 60);  // 250/1000 of 240 twips
  // The remaining 140 is all of the spacing: the one point of charSpacing, 20 twips, is not added
  // on top.
  EXPECT_EQ(blank.spacingAfter, 200 - 60);
  EXPECT_TRUE(blank.lineBoxValid);
  // The line box has the width of the glyph quad but takes its height from the font and size: 192
  // above and 48 below a baseline at 0.
  EXPECT_EQ(layoutkit::Text(QuadBounds(blank.lineBox)), "0 -192 200 48");
}

TEST(PageTextRun, TextTests) {
  struct Case {
    std::u16string text;
    bool unmapped;
    // An unmapped run fails every test except IsWhiteSpace(true), as the second row shows.
    // Punctuation needs exactly one character, so a comma passes and two commas do not, and a
    // single space passes too. A no-break space is white but gives no chance to break, while a
    // hyphen inside a word does. Empty text is none of these.
    bool white, whiteEvenUnmapped, punctuation, breakChar;
  } cases[] = {
      {u" ", false, true, true, true, true},          {u" ", true, false, true, false, false},
      {u",", false, false, false, true, false},       {u"(", false, false, false, true, false},
      {u"+", false, false, false, false, false},      {u"7", false, false, false, false, false},
      {u",,", false, false, false, false, false},     {u"\u00A0", false, true, true, true, false},
      {u"\u0085", false, true, true, false, false},  // next line: the first space past ASCII
      {u"\u0084", false, false, false, false, false}, {u" \t", false, true, true, false, true},
      {u"a-b", false, false, false, false, true},     {u"\u2014", false, false, false, false, true},
      {u"", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    PDFTextRun r;
    r.text = c.text;
    r.unmapped = c.unmapped;
    EXPECT_EQ(r.IsWhiteSpace(false), c.white) << r.text.size();
    EXPECT_EQ(r.IsWhiteSpace(true), c.whiteEvenUnmapped);
    EXPECT_EQ(r.IsSinglePunctuation(), c.punctuation);
    EXPECT_EQ(r.ContainsBreakChar(), c.breakChar);
  }
}

TEST(PageTextRun, CreateSpaceRunBeforeNeedsOneDirection) {
  PDFTextRun a, b;
  // Equal directions are not enough: two runs at kOtherAngle are refused as well.
  a.direction = b.direction = kOtherAngle;
  EXPECT_FALSE(a.CreateSpaceRunBefore(&b));
  a.direction = kLeftToRight;
  b.direction = kTopToBottom;
  EXPECT_FALSE(a.CreateSpaceRunBefore(&b));
  EXPECT_FALSE(a.CreateSpaceRunBefore(nullptr));
}

TEST(PageTextRun, CreateSpaceRunBeforeFillsTheGap) {
  PageBuilder page;
  PDFTextRun* a = page.AddRun(u"ab", 1000, 2000);  // 240 wide
  PDFTextRun* b = page.AddRun(u"cd", 1400, 2000);
  // The first run ends at 1000 + 240 = 1240 and the second starts at 1400, so the new run has 160
  // twips to cover.
  ASSERT_TRUE(a->CreateSpaceRunBefore(b));
  PDFTextRun* space = a->NextRun();
  ASSERT_NE(space, b);
  // The space run was not made by the page builder, so the test takes ownership of it.
  std::unique_ptr<PDFTextRun> owned(space);
  EXPECT_EQ(space->text, u" ");
  EXPECT_EQ(space->NextRun(), b);
  EXPECT_EQ(space->originX, 1240);
  EXPECT_EQ(QuadBounds(space->quad).right, 1400);
  // A space is 60 wide by nature, and the other 100 twips of the gap become its spacing. The word
  // before it keeps none.
  EXPECT_EQ(space->spacingAfter, 160 - 60);
  EXPECT_TRUE(space->synthetic);
  EXPECT_EQ(a->spacingAfter, 0);
  owned->MarkDeleted();
}

TEST(PageTextRun, InsertSpaceAfterLinksBlankRunsDirectly) {
  PageBuilder page;
  PDFTextRun* word = page.AddRun(u"ab", 0, 500);
  PDFTextRun* next = page.AddRun(u"cd", 400, 500);
  PDFTextRun* space = word->InsertSpaceAfter(next);
  ASSERT_NE(space, nullptr);
  std::unique_ptr<PDFTextRun> owned(space);
  EXPECT_EQ(word->next, space);
  EXPECT_EQ(space->next, next);
  EXPECT_EQ(space->scaleOverride, 100);
  // Unlike CreateSpaceRunBefore, this gives the space its natural width, 240 to 300, although the
  // next run starts at 400. The height is 192 above and 48 below the baseline at 500.
  EXPECT_EQ(layoutkit::Text(QuadBounds(space->quad)), "240 308 300 548");
  PDFTextRun* blank = page.AddRun(u" ", 800, 500);
  PDFTextRun* after = page.AddRun(u"x", 900, 500);
  // A run that is already blank gets no second space. Null here does not mean that nothing
  // happened, since the two runs are linked all the same.
  EXPECT_EQ(blank->InsertSpaceAfter(after), nullptr);
  EXPECT_EQ(blank->next, after);
  owned->MarkDeleted();
}

// Builds a chain of runs, one per text, laid out from x = 0 with the given
// spacing after each.
std::vector<PDFTextRun*> Chain(PageBuilder& page, const std::vector<std::u16string>& texts, int spacing = 0) {
  std::vector<PDFTextRun*> runs;
  int x = 0;
  for (const std::u16string& t : texts) {
    PDFTextRun* r = page.AddRun(t, x, 1000);
    r->spacingAfter = spacing;
    // Corner 1 of the quad is at the run's right edge, so the next run starts there plus the
    // spacing.
    x = r->quad.p[1].x + spacing;
    if (!runs.empty()) runs.back()->LinkNext(r);
    runs.push_back(r);
  }
  return runs;
}

TEST(PageTextRun, NumberedItems) {
  struct Case {
    std::vector<std::u16string> texts;
    // A marker closed by a period or bracket may touch its text, but one that ends in a digit
    // needs a gap of half the size, 120 of 240 twips, where a single space gives 60. Digits may
    // repeat and letters may not: "12." is a marker and "ab." is not.
    int spacing;
    bool numbered;
  } cases[] = {
      {{u"(", u"a", u")", u" ", u"Text"}, 0, true},
      {{u"a", u".", u" ", u"Text"}, 0, true},
      {{u"a", u"b", u".", u" ", u"Text"}, 0, false},
      {{u".", u"1", u" ", u"Text"}, 0, false},
      {{u"1", u"2", u".", u"Text"}, 0, true},
      {{u"1", u"2", u"Text"}, 0, false},   // a bare number right before text
      {{u"1", u"2", u"Text"}, 120, true},  // ... unless the gap is half the size
      {{u"1", u".", u"3", u".", u" ", u"Text"}, 0, true},
      {{u"1", u".", u"3", u" ", u"Text"}, 0, false},  // one space is below half the size
      {{u")", u" ", u"Text"}, 0, false},
      {{u"1", u"."}, 0, false},  // nothing after the marker
  };
  for (const Case& c : cases) {
    PageBuilder page;
    auto runs = Chain(page, c.texts, c.spacing);
    PDFTextRun* start = nullptr;
    EXPECT_EQ(runs[0]->IsNumberedItem(&start), c.numbered) << runs.size();
    if (c.numbered) {
      // The result is the first run of the item's text, past the marker and any blank after it.
      EXPECT_EQ(start, runs.back());
    }
  }
}

TEST(PageTextRun, BulletItems) {
  PageBuilder page;
  auto bullet = Chain(page, {u"\u2022", u" ", u"Item"});
  PDFTextRun* start = nullptr;
  EXPECT_TRUE(bullet[0]->IsBulletItem(&start));
  EXPECT_EQ(start, bullet[2]);
  // The same bullet without any gap before the text is not a list item.
  auto tight = Chain(page, {u"\u2022", u"Item"});
  EXPECT_FALSE(tight[0]->IsBulletItem(nullptr));
  // An ordinary "n" counts as a bullet because of its symbol font, and the 200 twips of spacing
  // set below supply the gap that the tight case lacks.
  FixtureFont dings("Wingdings 2");
  PDFTextRun* symbol = page.AddRun(u"n", 0, 3000, 240, nullptr, &dings);
  PDFTextRun* text = page.AddRun(u"Item", 500, 3000);
  symbol->spacingAfter = 200;
  symbol->LinkNext(text);
  EXPECT_TRUE(symbol->IsBulletItem(nullptr));
}

TEST(PageTextRun, Leaders) {
  PageBuilder page;
  // Blanks between the dots do not interrupt a leader: these five dots count as one.
  auto dots = Chain(page, {u".", u" ", u".", u" ", u".", u" ", u".", u" ", u"."});
  // Starts as true so that the check for false proves the function wrote it.
  bool dashes = true;
  EXPECT_TRUE(dots[0]->FindLeaderChars(&dashes));
  EXPECT_FALSE(dashes);
  // Four dots on either side of a letter do not add up to one leader.
  auto broken = Chain(page, {u"....", u"x", u"...."});
  EXPECT_FALSE(broken[0]->FindLeaderChars(nullptr));
  auto dash = Chain(page, {u"Intro", u"-----", u"5"});
  EXPECT_TRUE(dash[0]->FindLeaderChars(&dashes));
  EXPECT_TRUE(dashes);
  EXPECT_FALSE(dash[1]->FindLeaderChars(nullptr));  // not a chain head
}

TEST(PageTextRun, Measuring) {
  layoutkit::FakeDocument doc;
  PageBuilder page;
  PDFTextRun* r = page.AddRun(u"ab", 0, 1000);
  double w = 0;
  ASSERT_TRUE(r->MeasureText(&w, &doc));
  EXPECT_DOUBLE_EQ(w, 240);
  // Sixty-four characters are too many to measure and give a failure, whereas empty text succeeds
  // with a width of 0. Callers have to tell the two apart.
  r->text = std::u16string(64, u'a');
  EXPECT_FALSE(r->MeasureText(&w, &doc));
  r->text = u"";
  EXPECT_TRUE(r->MeasureText(&w, &doc));
  EXPECT_EQ(w, 0);
  r->text = u"ab";
  // Subscript is measured at 0.7 of the size, giving 168, and small caps below at 0.81, giving
  // 194.4. The first flag is cleared before the second is set so that the factors do not combine.
  r->style.subscript = 1;
  ASSERT_TRUE(r->MeasureText(&w, &doc));
  EXPECT_DOUBLE_EQ(w, 240 * 0.7);
  EXPECT_EQ(doc.GetStatistic("measure.subscript"), 1);
  r->style.subscript = 0;
  r->style.smallCaps = 1;
  ASSERT_TRUE(r->MeasureText(&w, &doc));
  EXPECT_DOUBLE_EQ(w, 240 * 0.81);
  r->font = nullptr;
  EXPECT_FALSE(r->MeasureText(&w, &doc));
}

TEST(PageTextRun, MeasureChainSumsWidthsAndGaps) {
  PageBuilder page;
  auto runs = Chain(page, {u"ab", u"c", u"\uFFFF"});
  runs[0]->spacingAfter = 30;
  runs[1]->spacingAfter = -10;
  runs[1]->scaleOverride = 50;
  // The third run's character cannot be measured, so it is cut off first. Linked back in below, it
  // turns the whole result into -1 instead of a partial width.
  runs[1]->UnlinkNext();
  int gaps = 0, negative = 0, scaled = 0;
  EXPECT_EQ(runs[0]->MeasureChain(&gaps, &negative, nullptr, &scaled), 360);
  // Gaps are summed with their sign, 30 - 10, while the negative ones are also reported on their
  // own.
  EXPECT_EQ(gaps, 20);
  EXPECT_EQ(negative, -10);
  // The second run counts at its 50 % override here, 60 of 120, but in full in the returned 360.
  EXPECT_EQ(scaled, 240 + 60);
  runs[1]->LinkNext(runs[2]);
  EXPECT_EQ(runs[0]->MeasureChain(&gaps, &negative, nullptr, &scaled), -1);
  PDFTextRun empty;
  EXPECT_EQ(empty.MeasureChain(&gaps, &negative, nullptr, &scaled), 0);
}

TEST(PageTextRun, MeasureFirstWordStopsAtTheBreak) {
  PageBuilder page;
  auto runs = Chain(page, {u"ab", u"c", u" ", u"def"});
  runs[0]->spacingAfter = 10;
  int w = 0;
  ASSERT_TRUE(runs[0]->MeasureFirstWord(&w));
  // The word spans two runs, 240 + 120, plus the gap between them. The blank ends it and is not
  // counted.
  EXPECT_EQ(w, 360 + 10);
  EXPECT_EQ(runs[1]->next, runs[2]);  // relinked afterwards
  auto hyphen = Chain(page, {u"ab", u"-", u"cd"});
  ASSERT_TRUE(hyphen[0]->MeasureFirstWord(&w));
  // A hyphen also ends the word but belongs to it: 240 + 120.
  EXPECT_EQ(w, 360);
  // A word that cannot be measured is reported, not given a made-up width.
  auto unmeasurable = Chain(page, {u"a\uFFFF", u" ", u"b"});
  EXPECT_FALSE(unmeasurable[0]->MeasureFirstWord(&w));
  // The chain is whole again even after a failure.
  EXPECT_EQ(unmeasurable[0]->next, unmeasurable[1]);
}

TEST(PageTextRun, OversizedTextBecomesGraphicText) {
  PageBuilder page(2000, 3000);
  // At this size the letter covers 100 to 1300 across and 580 to 2980 down, which is inside the
  // page. Its size, not its position, makes it graphic text.
  PDFTextRun* big = page.AddRun(u"A", 100, 2500, 2400);
  PDFTextRun* normal = page.AddRun(u"a", 100, 500);
  EXPECT_TRUE(big->CheckPageBounds(2000, 3000));
  EXPECT_TRUE(big->IsGraphicText());
  normal->CheckPageBounds(2000, 3000);
  EXPECT_FALSE(normal->IsGraphicText());
}

TEST(PageTextRun, DistributeSpacing) {
  PageBuilder page;
  {
    auto runs = Chain(page, {u"ab", u"cd", u"ef"});
    int remaining = 3;
    runs[0]->DistributeSpacing(&remaining);
    EXPECT_EQ(remaining, 3);  // nothing to place it on
  }
  {
    auto runs = Chain(page, {u"ab", u" ", u"ef"});
    // Of the 5 twips, 2 cancel this negative gap and the other 3 go to the blank run.
    runs[0]->spacingAfter = -2;
    int remaining = 5;
    runs[0]->DistributeSpacing(&remaining);
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(runs[0]->spacingAfter, 0);
    EXPECT_EQ(runs[1]->spacingAfter, 3);
  }
  {
    // Shrinking takes no more than asked for.
    auto runs = Chain(page, {u"ab", u"cd", u"ef"});
    runs[0]->spacingAfter = 10;
    runs[1]->spacingAfter = 10;
    int remaining = -3;
    runs[0]->DistributeSpacing(&remaining);
    EXPECT_EQ(remaining, 0);
    // Only the sum is checked, 20 - 3, because which run gives up how much is left open.
    EXPECT_EQ(runs[0]->spacingAfter + runs[1]->spacingAfter, 17);
  }
}

TEST(PageTextRun, CollapseSpaceRunsFoldsBlankRows) {
  PageBuilder page;
  auto runs = Chain(page, {u"ab", u" ", u" ", u" ", u"cd", u" ", u" "});
  // The blanks lie at 240, 300 and 360, and "cd" starts at 420. The first blank survives and is
  // stretched to 420, so its spacing is 420 - 240 - 60 = 120.
  runs[0]->CollapseSpaceRuns();
  EXPECT_EQ(runs[1]->next, runs[4]);
  EXPECT_TRUE(runs[2]->deleted);
  EXPECT_TRUE(runs[3]->deleted);
  EXPECT_EQ(QuadBounds(runs[1]->quad).right, runs[4]->originX);
  EXPECT_EQ(runs[1]->spacingAfter, runs[4]->originX - runs[1]->originX - 60);
  EXPECT_TRUE(runs[6]->deleted);  // a trailing row shrinks to its first run
  EXPECT_EQ(runs[5]->next, nullptr);
}

TEST(PageTextRun, ChainBoundsGeometryAndBaseline) {
  PageBuilder page;
  auto runs = Chain(page, {u"ab", u"cd"});
  // The size and baseline change but the quad does not. The bounds therefore stay those of two
  // 240-twip runs, while the dominant baseline follows the larger run.
  runs[1]->sizeTwips = 480;
  runs[1]->originY = 1010;
  int l, t, r, b;
  runs[0]->GetChainBounds(&l, &t, &r, &b, false);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(r, 480);
  EXPECT_EQ(t, 1000 - 192);
  EXPECT_EQ(b, 1000 + 48);
  int baseline = 0, largest = 0;
  ASSERT_TRUE(runs[0]->GetDominantBaseline(&baseline, &largest));
  EXPECT_EQ(baseline, 1010);
  EXPECT_EQ(largest, 480);
  int length = 0, height = 0;
  POINT centre;
  EXPECT_EQ(runs[0]->GetChainGeometry(&length, &height, &centre, false), 480);
  EXPECT_EQ(height, 240);
  runs[0]->direction = kTopToBottom;
  // Vertical text has no dominant baseline, yet the output is still written, with the first run's
  // own 1000.
  EXPECT_FALSE(runs[0]->GetDominantBaseline(&baseline, &largest));
  EXPECT_EQ(baseline, 1000);
}

TEST(PageTextRun, LineExtentsKeepFourToOneAscentRatio) {
  PageBuilder page;
  auto runs = Chain(page, {u"ab", u"cd", u" ", u"."});
  FLOWING_LINE_DESC* d = runs[0]->ComputeLineExtents(false);
  ASSERT_NE(d, nullptr);
  // The run owns the result, and a call that fails, as at the end of this test, leaves lineExtents
  // null. A pointer from an earlier call must not be used after that.
  EXPECT_EQ(runs[0]->lineExtents.get(), d);
  // Glyphs 192 above and 48 below the baseline: g = max(192, 192) / 4 = 48.
  EXPECT_EQ(d->top, 1000 - 192);
  EXPECT_EQ(d->bottom, 1000 + 48);
  EXPECT_EQ(d->baseline, 1000);
  EXPECT_EQ(d->left, 0);
  EXPECT_EQ(d->textLeft, 0);
  EXPECT_EQ(d->size, 240);
  EXPECT_EQ(d->height, -1);
  EXPECT_EQ(d->alignment, -1);
  EXPECT_EQ(d->run, runs[0]);
  EXPECT_EQ(d->endsWithPeriod, 1);
  // The line's text ends after the period, at 540 + 120 = 660.
  EXPECT_EQ(d->textRight, runs[3]->originX + 120);
  // A deep descender widens the line to keep four parts ascent to one descent.
  runs[1]->quad.p[2].y = runs[1]->quad.p[3].y = 1200;
  // Without this the line box worked out from the old quad would still count as valid.
  runs[1]->lineBoxValid = 0;
  d = runs[0]->ComputeLineExtents(false);
  EXPECT_EQ(d->bottom, 1000 + 200);
  EXPECT_EQ(d->top, 1000 - 800);
  runs[0]->direction = kTopToBottom;
  EXPECT_EQ(runs[0]->ComputeLineExtents(false), nullptr);
  EXPECT_EQ(runs[0]->lineExtents, nullptr);
}

TEST(PageTextRun, LineExtentsAfterAListMarker) {
  PageBuilder page;
  auto runs = Chain(page, {u"1", u".", u" ", u"Text"});
  FLOWING_LINE_DESC* d = runs[0]->ComputeLineExtents(true);
  ASSERT_NE(d, nullptr);
  // With true passed, the text starts after the marker and its blank, at 120 + 120 + 60 = 300, and
  // not at the line's left edge.
  EXPECT_EQ(d->textLeft, runs[3]->originX);
  EXPECT_GT(d->fontExtra, 0);
}

TEST(PageTextRun, StyleQueriesUseTheFont) {
  PageBuilder page;
  PDFTextRun* r = page.AddRun(u"x", 0, 100);
  EXPECT_FALSE(r->IsBold());
  r->style.syntheticBold = 1;
  EXPECT_TRUE(r->IsBold());
  r->stretch = 0x5A8000;  // 90.5 %
  // The stretch is a 16.16 fixed-point percentage, and 90.5 rounds up to 91. An override, set
  // next, takes its place entirely.
  EXPECT_EQ(r->GetHorizontalScale(), 91);
  r->scaleOverride = 120;
  EXPECT_EQ(r->GetHorizontalScale(), 120);
  // The lower-case name shows that the match does not depend on the usual capital.
  FixtureFont webdings("webdings");
  r->font = &webdings;
  EXPECT_TRUE(r->UsesSymbolFont());
}

TEST(PageTextRun, CharFormat) {
  PageBuilder page;
  PDFTextRun* r = page.AddRun(u"x", 0, 1000, 240);
  r->style.underline = 1;
  r->style.colour = 0x0000FF;
  r->spacingAfter = 12;
  r->linkTarget = "bkm://bkmpage3";
  struct Case {
    int direction;
    bool shiftSet;
    int shift;
    // The shift is the line's baseline less the run's 1000, divided by 10 into half points: (1060
    // - 1000) / 10 = 6. Vertical runs get none.
    int lineBaseline;
    int expected;
  } cases[] = {
      {kLeftToRight, false, 0, 1060, 6},   // the line's baseline 60 twips lower: raised
      {kLeftToRight, false, 0, 995, 0},    // -5 / 10 truncates to 0
      {kLeftToRight, true, -4, 1060, -4},  // an explicit shift wins
      {kTopToBottom, false, 0, 1060, 0},
  };
  for (const Case& c : cases) {
    r->direction = c.direction;
    r->baselineShiftSet = c.shiftSet;
    r->baselineShift = c.shift;
    MSWordCharFormat f;
    r->GetCharFormat(&f, c.lineBaseline);
    EXPECT_EQ(f.baselineShift, c.expected) << c.lineBaseline;
    EXPECT_EQ(f.size, 24);
    EXPECT_STREQ(f.fontName, "Fixture Sans");
    EXPECT_EQ(f.spaceWidth, 60);
    EXPECT_EQ(f.underline, 1);
    EXPECT_EQ(f.color, 0x0000FFu);
    EXPECT_EQ(f.spacing, 12);
    EXPECT_EQ(f.horizontalScale, 100);
    EXPECT_STREQ(f.link, "bkm://bkmpage3");
  }
  // A run without a font still yields a format, with an empty name and no bold.
  r->font = nullptr;
  MSWordCharFormat bare;
  r->GetCharFormat(&bare, 0);
  EXPECT_EQ(bare.fontName[0], 0);
  EXPECT_FALSE(bare.bold);
}

TEST(PageTextRun, RtlCountAndCloneCopy) {
  PageBuilder page;
  auto runs = Chain(page, {u"\u05D0\u05D1", u"a"});
  // Two Hebrew letters give 4, so the result is not a plain number of characters.
  EXPECT_EQ(runs[0]->CountRtlChars(), 4);
  EXPECT_EQ(runs[1]->CountRtlChars(), 0);
  // Fills the line extents and attachments first, so that the checks below prove a copy drops them
  // along with its link to the next run.
  runs[0]->ComputeLineExtents(false);
  runs[0]->attached.push_back(runs[1]);
  std::unique_ptr<PDFObject> c(runs[0]->Clone());
  auto* copy = static_cast<PDFTextRun*>(c.get());
  EXPECT_EQ(copy->text, runs[0]->text);
  EXPECT_EQ(copy->next, nullptr);
  EXPECT_TRUE(copy->attached.empty());
  EXPECT_EQ(copy->lineExtents, nullptr);
}

TEST(PageTextRun, SortTextRunArrayByZOrder) {
  PDFTextRun a, b, c;
  a.zOrder = 3;
  b.zOrder = 1;
  c.zOrder = 2;
  std::vector<PDFTextRun*> v{&a, &b, &c};
  SortTextRunArray(v);
  EXPECT_EQ(v[0], &b);
  EXPECT_EQ(v[2], &a);
  EXPECT_TRUE(IntervalsOverlap(0, 100, 50, 20, 120, 200));
  EXPECT_FALSE(IntervalsOverlap(0, 100, 500, 90, 300, 500));
}

}  // namespace
}  // namespace pagemodel
