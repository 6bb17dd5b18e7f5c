/*
 * Exercises the passes that clean up a page's object list: doubled runs, accents drawn over
 * letters, blanks under text, objects under opaque covers, and the chaining of like shapes. Each
 * page test builds a small page, runs one pass and checks which objects remain and what the
 * survivors took over from those removed. Order of insertion stands for drawing order, so it
 * decides which copy survives and what a cover can hide. The accent table is checked on its own,
 * row by row, against ICU's canonical composition.
 */
#include "layout/hidden_objects.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "layout/accent_table.h"
#include "layoutkit/page_builder.h"

namespace {

using namespace pagemodel;
using layoutkit::PageBuilder;

// Skips null entries and objects marked deleted, so the count holds whether a pass marks an object
// or takes it out of the list.
int Live(const PDFObjectDomain& d) {
  int n = 0;
  for (int i = 0; i < d.GetCount(); ++i)
    if (d.GetAt(i) && !d.GetAt(i)->deleted) ++n;
  return n;
}

TEST(RemoveDuplicateRuns, ExactCopyKeepsTheLaterDrawn) {
  PageBuilder b;
  b.AddRun(u"Copy", 1000, 2000);
  // Only 5 and 3 away from the first run, so it is a copy; the run at baseline 5000 has the same
  // text but stands too far off to be one.
  PDFTextRun* later = b.AddRun(u"Copy", 1005, 2003);
  PDFTextRun* other = b.AddRun(u"Copy", 1000, 5000);
  layout::RemoveDuplicateRuns(b.Page());
  ASSERT_EQ(b.Page().GetCount(), 2);
  EXPECT_EQ(b.Page().GetAt(0), later);
  EXPECT_EQ(b.Page().GetAt(1), other);
}

TEST(RemoveDuplicateRuns, StrokePassThenFillPassBecomeOneRun) {
  PageBuilder b;
  PDFTextRun* stroke = b.AddRun(u"Title", 1000, 2000);
  stroke->style.filled = 0;
  stroke->style.stroked = 1;
  stroke->strokeColor = 0x000000;
  PDFTextRun* fill = b.AddRun(u"Title", 1008, 2000);
  fill->fillColor = 0x0000FF;
  layout::RemoveDuplicateRuns(b.Page());
  ASSERT_EQ(b.Page().GetCount(), 1);
  // Here the earlier run survives, unlike with plain copies: it keeps its stroke and takes the
  // fill flag and fill colour from the later one.
  ASSERT_EQ(b.Page().GetAt(0), stroke);
  EXPECT_EQ(stroke->style.filled, 1);
  EXPECT_EQ(stroke->style.stroked, 1);
  EXPECT_EQ(stroke->style.graphicText, 1);
  EXPECT_EQ(stroke->fillColor, 0x0000FFu);
}

TEST(RemoveDuplicateRuns, OffsetCopiesBecomeBoldOrShadow) {
  const struct {
    const char* name;
    COLORREF shadowColour;
    int bold, shadow;
  } cases[] = {{"same colour: simulated bold", 0, 1, 0},
               {"another colour: shadow", 0x808080, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageBuilder b;
    PDFTextRun* under = b.AddRun(u"Bold", 1000, 2000);
    under->style.colour = c.shadowColour;
    // An offset of 30 each way is too large for an exact copy but still within a fifth of the size
    // (240 / 5 = 48), so the lower run becomes an effect of the upper one.
    PDFTextRun* top = b.AddRun(u"Bold", 1030, 2030);
    layout::RemoveDuplicateRuns(b.Page());
    ASSERT_EQ(b.Page().GetCount(), 1);
    ASSERT_EQ(b.Page().GetAt(0), top);
    EXPECT_EQ(top->style.syntheticBold, c.bold);
    EXPECT_EQ(top->style.shadow, c.shadow);
    EXPECT_EQ(top->style.shadowColour, c.shadowColour);
    // The offset runs from the surviving run to the removed one: 1000 - 1030 = -30 twips, stored
    // in EMU at 635 to the twip, so -19050.
    EXPECT_EQ(top->style.shadowOffsetX, -30 * 635);
    EXPECT_EQ(top->style.shadowOffsetY, -30 * 635);
  }
}

TEST(RemoveDuplicateRuns, DifferentFontsOrFarCopiesStay) {
  layoutkit::FixtureFont serif("Fixture Serif");
  PageBuilder b;
  b.AddRun(u"Word", 1000, 2000);
  // Same text, place and size as the first run; the font alone keeps the two apart.
  b.AddRun(u"Word", 1000, 2000, 240, nullptr, &serif);
  b.AddRun(u"Word", 1050, 2050);  // 50 apart: beyond a fifth of the size
  layout::RemoveDuplicateRuns(b.Page());
  EXPECT_EQ(b.Page().GetCount(), 3);
}

TEST(RemoveDuplicateRuns, ManyRunsOfOneWordMeetOnlyTheirCopies) {
  // More copies of one word than a small group holds: each run is compared
  // only with runs near it, and every copy still finds its original.
  PageBuilder b;
  std::vector<PDFTextRun*> originals;
  // A grid of six columns and five rows, 1500 and 400 apart, so no original is near enough to
  // another to be its copy. Run 17, for example, stands in column 5 of row 2, at 8500, 2800.
  for (int i = 0; i < 30; ++i) originals.push_back(b.AddRun(u"the", 1000 + 1500 * (i % 6), 2000 + 400 * (i / 6)));
  std::vector<PDFTextRun*> survivors = originals;
  for (int i : {3, 17, 25}) survivors[i] = b.AddRun(u"the", originals[i]->originX + 5, originals[i]->originY + 3);
  // A third copy: the last drawn of the three stays.
  survivors[25] = b.AddRun(u"the", originals[25]->originX + 2, originals[25]->originY);
  // 34 runs go in, 30 originals and four copies, and one has to remain for each place in the grid.
  layout::RemoveDuplicateRuns(b.Page());
  ASSERT_EQ(b.Page().GetCount(), 30);
  // Survivors are looked up by identity and not by position, because the late copies were added
  // after all the originals.
  std::set<PDFObject*> left;
  for (int i = 0; i < b.Page().GetCount(); ++i) left.insert(b.Page().GetAt(i));
  for (PDFTextRun* r : survivors) EXPECT_EQ(left.count(r), 1u);
}

TEST(AccentTable, RowsComposeAsUnicodeSaysExceptTheListedOnes) {
  ASSERT_EQ(layout::kAccentCompositionCount, 384u);
  // Accents in the table are mostly spacing characters, which do not compose in Unicode, so each
  // is translated to its combining mark first. 0x00B4 and 0x0384 share the mark 0x0301.
  const std::map<char16_t, char16_t> combining = {
      {0x0060, 0x0300}, {0x00A8, 0x0308}, {0x00AF, 0x0304}, {0x00B4, 0x0301}, {0x0384, 0x0301},
      {0x00B8, 0x0327}, {0x02C6, 0x0302}, {0x02C7, 0x030C}, {0x02D8, 0x0306}, {0x02D9, 0x0307},
      {0x02DA, 0x030A}, {0x02DB, 0x0328}, {0x02DC, 0x0303}, {0x02DD, 0x030B}};
  // {accent, base} of the rows that do not follow canonical composition.
  std::set<std::pair<char16_t, char16_t>> exceptions = {
      {0x0043, 0x00A9}, {0x0063, 0x00A9}, {0x0060, 0x00A8}, {0x00B4, 0x00A8},
      {0x02C6, 0xF6BE}, {0x02C7, 0xF6BE}, {0x02C7, 0x01F1}, {0x02C7, 0x01F2},
      {0x02C7, 0x01F3}, {0x00AF, u'd'},   {0x02D9, u'L'},   {0x02D9, u'l'}};
  // Unicode has no precomposed letters built on the dotless i (0x0131), so these rows cannot be
  // checked by normalizing.
  for (char16_t accent : {0x0060, 0x00A8, 0x00AF, 0x00B4, 0x02C6, 0x02C7, 0x02D8, 0x02DB, 0x02DC})
    exceptions.insert({accent, 0x0131});
  for (char16_t base : std::u16string(u"GKLNRSTgklnrst")) exceptions.insert({0xF6C3, base});

  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  ASSERT_TRUE(U_SUCCESS(status));
  int checked = 0;
  for (size_t i = 0; i < layout::kAccentCompositionCount; ++i) {
    const layout::AccentComposition& row = layout::kAccentCompositionTable[i];
    if (i > 0) {
      // Strictly ascending by accent, then by base. This also rules out duplicate rows, which the
      // count at the end relies on.
      const layout::AccentComposition& prev = layout::kAccentCompositionTable[i - 1];
      EXPECT_TRUE(prev.accent < row.accent ||
                  (prev.accent == row.accent && prev.base < row.base))
          << "row " << i << " out of order";
    }
    if (exceptions.count({row.accent, row.base})) continue;
    SCOPED_TRACE(testing::Message() << std::hex << row.accent << " " << row.base);
    ASSERT_TRUE(combining.count(row.accent));
    // The ohm sign is canonically equivalent to the Greek capital omega, so the pair is built from
    // the letter.
    const char16_t base = row.base == 0x2126 ? 0x03A9 : row.base;
    icu::UnicodeString pair;
    pair.append(static_cast<UChar>(base)).append(static_cast<UChar>(combining.at(row.accent)));
    const icu::UnicodeString composed = nfc->normalize(pair, status);
    ASSERT_TRUE(U_SUCCESS(status));
    // A pair without a precomposed form would stay two units long, so such a row must be listed as
    // an exception.
    ASSERT_EQ(composed.length(), 1);
    EXPECT_EQ(composed.charAt(0), row.composed);
    ++checked;
  }
  // 12 + 9 + 14 = 35 exceptions leave 349 rows to check. An exception listed above but absent from
  // the table would push the sum over 384.
  EXPECT_EQ(checked + static_cast<int>(exceptions.size()), 384);
  EXPECT_EQ(layout::ComposeAccent(0xF6C3, u'S'), 0x0218);
  EXPECT_EQ(layout::ComposeAccent(0x02D9, u'l'), 0x0140);
  // Zero means no composition, whether the base does not take the accent or the first character is
  // no accent at all.
  EXPECT_EQ(layout::ComposeAccent(0x00B4, u'q'), 0);
  EXPECT_EQ(layout::ComposeAccent(u'x', u'e'), 0);
}

TEST(ComposeAccents, AccentOverItsBaseComposes) {
  const struct {
    const char* name;
    std::u16string accent, base;
    RECT accentBox;
    std::u16string result;
  } cases[] = {
      {"acute over e, 0.6 of both boxes", u"\u00B4", u"e", {0, 40, 100, 140}, u"\u00E9"},
      {"0.59 of both boxes", u"\u00B4", u"e", {0, 41, 100, 141}, u"e"},
      {"a small accent lying wholly on the letter", u"\u00B4", u"e", {40, 10, 60, 30},
       u"\u00E9"},
      {"base the accent does not take", u"\u00B4", u"q", {0, 0, 100, 100}, u"q"},
      {"not an accent", u"x", u"e", {0, 0, 100, 100}, u"e"},
      {"comma accent gives the comma-below letter", u"\uF6C3", u"s", {0, 0, 100, 100},
       u"\u0219"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageBuilder b;
    PDFTextRun* base = b.AddRun(c.base, 0, 80);
    // The boxes are set by hand so that the overlap is exact: an accent box from 40 to 140 shares
    // 60 of 100 with the letter, one from 41 shares 59 and is refused.
    base->box = RECT{0, 0, 100, 100};
    PDFTextRun* accent = b.AddRun(c.accent, 0, 80);
    accent->box = c.accentBox;
    layout::ComposeAccents(b.Page());
    EXPECT_EQ(base->text, c.result);
    // A composed accent lives on in the base's text and its own run is removed; otherwise both
    // runs stay.
    EXPECT_EQ(b.Page().GetCount(), c.result == c.base ? 2 : 1);
  }
}

// A glyph without text counts as a blank: a mark over its letter goes, one
// with a place of its own stays.
TEST(RemoveCoveredSpaces, BlankUnderRealTextGoes) {
  const struct {
    const char* name;
    RECT blank;
    int baselineShift;
    bool unmapped;
    bool kept;
  } cases[] = {
      {"inside the word", {20, 20, 60, 80}, 0, false, false},
      {"over 75 % of itself", {-20, 0, 80, 100}, 0, false, false},
      {"70 % of both boxes", {30, 0, 130, 100}, 0, false, true},
      {"inside but on another baseline", {20, 20, 60, 80}, 1, false, true},
      {"no text, set back over the word", {40, 0, 80, 100}, 0, true, false},
      {"no text and no advance, at the word's end", {100, 0, 100, 100}, 0, true, false},
      {"no text, a place of its own", {110, 0, 160, 100}, 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageBuilder b;
    PDFTextRun* word = b.AddRun(u"word", 0, 80);
    word->box = RECT{0, 0, 100, 100};
    PDFTextRun* blank = b.AddRun(u" ", 0, 80 + c.baselineShift);
    blank->box = c.blank;
    blank->unmapped = c.unmapped;
    // True even in the cases where the blank is kept, so the result does not tell whether anything
    // was removed.
    EXPECT_TRUE(layout::RemoveCoveredSpaces(b.Page()));
    EXPECT_EQ(b.Page().GetCount(), c.kept ? 2 : 1);
  }
}

// Each blank covers the other completely, so testing them independently would remove both.
TEST(RemoveCoveredSpaces, OfTwoEqualBlanksOneStays) {
  PageBuilder b;
  b.AddRun(u" ", 0, 80);
  b.AddRun(u" ", 0, 80);
  layout::RemoveCoveredSpaces(b.Page());
  EXPECT_EQ(b.Page().GetCount(), 1);
  PageBuilder empty;
  empty.AddRect({0, 0, 10, 10}, 0);
  EXPECT_FALSE(layout::RemoveCoveredSpaces(empty.Page()));
}

TEST(RemoveHiddenObjects, OpaqueCoverHidesWhatLiesWhollyUnderIt) {
  // "a" at 1000 on baseline 2000 has the box 1000 1808 1120 2048.
  const struct {
    const char* name;
    std::function<void(PageBuilder&)> cover;
    bool textKept;
  } cases[] = {
      {"white rectangle 150 wide",
       [](PageBuilder& b) { b.AddRect({995, 1800, 1145, 2050}, 0xFFFFFF); }, false},
      {"white rectangle 149 wide",
       [](PageBuilder& b) { b.AddRect({995, 1800, 1144, 2050}, 0xFFFFFF); }, true},
      {"text sticking out by 9", [](PageBuilder& b) { b.AddRect({1009, 1800, 1160, 2050}, 0); },
       false},
      {"text sticking out by 10", [](PageBuilder& b) { b.AddRect({1010, 1800, 1160, 2050}, 0); },
       true},
      {"stroked only: not opaque",
       [](PageBuilder& b) { b.AddRect({995, 1800, 1145, 2050}, kNoColour, 0); }, true},
      {"opaque image", [](PageBuilder& b) { b.AddImage({900, 1700, 1200, 2100}); }, false},
      {"masked image", [](PageBuilder& b) { b.AddImage({900, 1700, 1200, 2100}, true); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageBuilder b;
    PDFTextRun* text = b.AddRun(u"a", 1000, 2000);
    c.cover(b);
    // Drawn after the cover at the same place as the hidden text, this run must survive.
    PDFTextRun* after = b.AddRun(u"b", 1000, 2000);
    layout::RemoveHiddenObjects(b.Page());
    EXPECT_EQ(Live(b.Page()), c.textKept ? 3 : 2);
    // A hidden run leaves no empty slot: the cover moves to index 0 and the later run to index 1.
    EXPECT_EQ(b.Page().GetAt(c.textKept ? 2 : 1), after);
    if (c.textKept) {
      EXPECT_EQ(b.Page().GetAt(0), text);
    }
  }
}

TEST(ChainSimilarShapes, ChainsStopBefore8000Points) {
  PageBuilder b;
  b.Page().chainShapes = 1;
  // Outlines of boxes, five points each.
  auto polyline = [&b](int points, COLORREF colour) {
    std::vector<PathSegment> segs;
    for (int i = 0; i < points / 5; ++i) segs.push_back(PageBuilder::RectTo({i, 0, i + 1, 1}));
    PDFShape* s = b.AddPath(segs, kPaintStroke);
    s->strokeColor = colour;
    return s;
  };
  // The first two shapes make 6000 points and are linked. The third starts a new chain, which
  // takes the 10-point shape to reach 3010; the last would fit by size but differs in colour.
  PDFShape* a = polyline(3000, 0);
  PDFShape* c = polyline(3000, 0);
  PDFShape* d = polyline(3000, 0);  // would make 9000
  PDFShape* e = polyline(10, 0);
  PDFShape* f = polyline(10, 0xFF);  // another colour
  EXPECT_EQ(c->CountPoints(), 3000);
  layout::ChainSimilarShapes(b.Page());
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(c->next, nullptr);
  EXPECT_EQ(d->next, e);
  EXPECT_EQ(e->next, nullptr);
  EXPECT_EQ(f->prev, nullptr);
}

}  // namespace
