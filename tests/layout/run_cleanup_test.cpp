#include "layout/run_cleanup.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "layout/runs_into_lines.h"
#include "layoutkit/page_builder.h"
#include "pagemodel/table.h"
#include "platform/text_codec.h"

namespace {

using namespace pagemodel;
using layoutkit::PageBuilder;

std::vector<std::string> Chains(const PDFObjectDomain& d) {
  std::vector<std::string> out;
  for (int i = 0; i < d.GetCount(); ++i) {
    const PDFObject* o = d.GetAt(i);
    if (!o || o->deleted || o->prev || o->GetType() != kTypeTextRun) continue;
    std::string s;
    for (auto* r = static_cast<const PDFTextRun*>(o); r; r = r->NextRun())
      s += platform::Utf16ToUtf8(r->text);
    out.push_back(s);
  }
  return out;
}

TEST(ComputeRunGaps, LinkedRunsTooFarApartAreUnlinked) {
  // "a" at size 200 is 100 long; the gap may reach half of it. Without a
  // known space width no gap counts as a word break.
  const struct {
    int after;
    bool linked;
  } cases[] = {{50, true}, {51, false}, {60, false}, {-10, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    PageBuilder b;
    PDFTextRun* a = b.AddRun(u"a", 1000, 2000, 200);
    PDFTextRun* n = b.AddRun(u"b", 1100 + c.after, 2000, 200);
    a->spaceWidthTwips = n->spaceWidthTwips = 0;
    a->LinkNext(n);
    layout::ComputeRunGaps(b.Page());
    EXPECT_EQ(a->next == n, c.linked);
    EXPECT_EQ(a->spacingAfter, c.linked ? c.after : 0);
  }
}

TEST(ComputeRunGaps, WordGapInsideAChainBecomesASpaceRun) {
  // Glyphs placed one by one (or words moved apart by TJ offsets) show a
  // word break only as a gap. "W" at size 200 is 100 long, its space 50: a
  // gap of half a space or more is a word break, and up to four spaces one
  // space run bridges it and keeps the line whole.
  const struct {
    int after;
    const char* chains;
    int gap;  // stored gap of "W" (unlinked or linked directly)
  } cases[] = {{24, "Wb", 24},     {25, "W b", 0},    {50, "W b", 0},
               {200, "W b", 0},    {201, "W|b", 0},   {-10, "Wb", -10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    PageBuilder b;
    PDFTextRun* w = b.AddRun(u"W", 1000, 2000, 200);
    PDFTextRun* n = b.AddRun(u"b", 1100 + c.after, 2000, 200);
    ASSERT_EQ(w->spaceWidthTwips, 50);
    w->LinkNext(n);
    layout::ComputeRunGaps(b.Page());
    std::string joined;
    for (const std::string& chain : Chains(b.Page())) joined += (joined.empty() ? "" : "|") + chain;
    EXPECT_EQ(joined, c.chains);
    EXPECT_EQ(w->spacingAfter, c.gap);
    if (std::string(c.chains) == "W b") {
      const PDFTextRun* space = w->NextRun();
      EXPECT_EQ(space->originX, 1100);
      EXPECT_EQ(space->NextRun(), n);
      EXPECT_EQ(space->spacingAfter, c.after - 50);
      // Still there after the clean-up of lone spaces before wide gaps.
      layout::RemoveNarrowSpaces(b.Page());
      EXPECT_EQ(Chains(b.Page()), std::vector<std::string>{"W b"});
    }
  }
}

TEST(ComputeRunGaps, LetterSpacingIsNoWordBreak) {
  // Glyphs 120 long at size 240, spaces 60. Gaps of half a space or more
  // between letters break words, unless three or more in a row (blanks
  // aside) are alike: that is letter-spaced text.
  const struct {
    std::u16string text;
    std::vector<int> gaps;  // after each glyph but the last
    const char* chains;
  } cases[] = {
      {u"Letter", {40, 40, 41, 40, 40}, "Letter"},
      {u"abc de", {40, 40, 0, 0, 40}, "abc de"},  // the letter spacing goes on across the blank
      {u"a9o", {40, 40}, "a 9 o"},           // a word of one letter
      {u"abcd", {40, 40, 60}, "a b c d"},    // one space apart: words of one letter
      {u"ab.cd", {40, 40, 40, 40}, "a b . c d"},  // not between letters
      {u"abcde", {40, 40, 0, 40}, "a b cd e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.text));
    PageBuilder b;
    PDFTextRun* previous = nullptr;
    int x = 1000;
    for (size_t i = 0; i < c.text.size(); ++i) {
      PDFTextRun* r = b.AddRun(c.text.substr(i, 1), x, 2000);
      x = r->quad.p[1].x + (i < c.gaps.size() ? c.gaps[i] : 0);
      if (previous) previous->LinkNext(r);
      previous = r;
    }
    layout::ComputeRunGaps(b.Page());
    layout::CollapseSpaceRunsRecursive(b.Page());
    std::string joined;
    for (const std::string& chain : Chains(b.Page())) joined += (joined.empty() ? "" : "|") + chain;
    EXPECT_EQ(joined, c.chains);
  }
}

TEST(ComputeRunGaps, AcrossAVowelSignTheGapIsThePens) {
  // Two letters 120 long at size 240 (spaces 60) and a vowel sign drawn as a
  // glyph of its own between them in the content stream, placed by its
  // anchor over one of the letters: a right-to-left shaper writes it before
  // the letter it sits on, others after. Only the gap between the letters
  // can break the word.
  const struct {
    const char* order;
    int mark, second;  // where the sign and the second letter start
    const char* chains;
  } cases[] = {
      {"sign over the next letter", 1180, 1120, "\u064a\u064e\u0634"},
      {"sign over the next letter, a word apart", 1240, 1200, "\u064a\u064e \u0634"},
      {"sign over its letter", 1100, 1120, "\u064a\u064e\u0634"},
      {"sign over its letter, a word apart", 1100, 1200, "\u064a\u064e \u0634"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    PageBuilder b;
    PDFTextRun* first = b.AddRun(u"\u064a", 1000, 2000);
    PDFTextRun* sign = b.AddRun(u"\u064e", c.mark, 2000);
    PDFTextRun* second = b.AddRun(u"\u0634", c.second, 2000);
    ASSERT_EQ(first->quad.p[1].x, 1120);
    first->LinkNext(sign);
    sign->LinkNext(second);
    layout::ComputeRunGaps(b.Page());
    EXPECT_EQ(Chains(b.Page()), std::vector<std::string>{c.chains});
  }
}

TEST(RemoveNarrowSpaces, LoneSpaceBeforeAWideGapGoes) {
  const struct {
    std::u16string text;
    int gap;
    bool unmapped;
    bool kept;
  } cases[] = {{u" ", 121, false, false}, {u" ", 120, false, true}, {u" ", 121, true, true},
               {u"  ", 121, false, true}, {u"x", 121, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    PageBuilder b;
    PDFTextRun* r = b.AddRun(c.text, 1000, 2000);
    r->spaceWidthTwips = 40;
    r->spacingAfter = c.gap;
    r->unmapped = c.unmapped;
    layout::RemoveNarrowSpaces(b.Page());
    EXPECT_EQ(b.Page().GetCount() == 1, c.kept);
  }
}

TEST(EdgeBlanks, LeadingAndTrailingBlankRunsGo) {
  PageBuilder b;
  b.AddLine(u"  ab  ", 1000, 2000);
  b.AddLine(u"   ", 1000, 3000);
  auto* table = new PDFTable;
  b.Page().Add(table);
  table->AddCell(0, 0);
  b.AddLine(u" cell ", 1000, 4000, 240, table->GetCurrentCellDomain());

  layout::RemoveLeadingSpaces(b.Page());
  EXPECT_EQ(Chains(b.Page()), (std::vector<std::string>{"ab  "}));
  EXPECT_EQ(Chains(*table->GetCurrentCellDomain()), (std::vector<std::string>{"cell "}));
  EXPECT_EQ(table->GetCurrentCellDomain()->GetCount(), 5);  // freed, not only marked
  layout::RemoveTrailingSpaces(b.Page());
  EXPECT_EQ(Chains(b.Page()), (std::vector<std::string>{"ab"}));
  EXPECT_EQ(Chains(*table->GetCurrentCellDomain()), (std::vector<std::string>{"cell"}));
  EXPECT_EQ(table->GetCurrentCellDomain()->GetCount(), 4);
}

TEST(TrimTrailingGaps, LastRunLosesItsGapUnlessWiderThanItself) {
  const struct {
    int gap;
    int right;
    int gapAfter;
  } cases[] = {{30, 1090, 0}, {120, 1120, 120}, {-5, 1120, -5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    PageBuilder b;
    PDFObjectDomain* nested = b.AddDomain({0, 0, 5000, 5000});
    PDFTextRun* r = b.AddRun(u"a", 1000, 2000, 240, nested);
    r->spacingAfter = c.gap;
    layout::TrimTrailingGaps(b.Page());
    EXPECT_EQ(r->quad.p[1].x, c.right);
    EXPECT_EQ(r->quad.p[2].x, c.right);
    EXPECT_EQ(r->spacingAfter, c.gapAfter);
  }
}

// A font that answers codes from a table; code 9 gives small capitals.
class RemapFont : public layoutkit::FixtureFont, public layout::UnicodeMappingFont {
 public:
  std::map<int, std::u16string> texts;
  bool GetUnicodeForCode(int code, std::u16string* text, bool* stillUnmapped) const override {
    auto it = texts.find(code);
    if (it == texts.end()) return false;
    *text = it->second;
    *stillUnmapped = code == 7;
    return true;
  }
  std::u16string NormalizeUnicodeText(const std::u16string& t, bool* smallCaps) const override {
    *smallCaps = t == u"\u1D00";
    return *smallCaps ? u"a" : t;
  }
};

TEST(RetryUnicodeMapping, AsksTheFontAgain) {
  RemapFont font;
  font.texts = {{1, u"fi"},     {2, u"\xD835"},       {3, u"\xD835\xDC00"},
                {4, u"\xDC00"}, {5, u"\xDC00\xD835"}, {7, u"?"},
                {9, u"\u1D00"}};
  const struct {
    int code;
    std::u16string text;
    int unmapped;
    int smallCaps;
  } cases[] = {
      {1, u"fi", 0, 0},
      {2, u" ", 1, 0},               // a lone high surrogate cannot be written
      {3, u"\xD835\xDC00", 0, 0},    // a valid pair is a real character
      {4, u" ", 1, 0},
      {5, u" ", 1, 0},               // halves in the wrong order
      {6, u"\xFFFD", 1, 0},          // the font has nothing: left alone
      {7, u"?", 1, 0},               // the font's stand-in stays unmapped
      {9, u"a", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    PageBuilder b;
    PDFTextRun* r = b.AddRun(u"\xFFFD", 1000, 2000, 240, nullptr, &font);
    r->unmapped = 1;
    r->charCode = c.code;
    layout::RetryUnicodeMapping(b.Page());
    EXPECT_EQ(r->text, c.text);
    EXPECT_EQ(r->unmapped, c.unmapped);
    EXPECT_EQ(r->style.smallCaps, c.smallCaps);
  }
}

TEST(CountUnmappedRuns, CountsNestedDomainsToo) {
  PageBuilder b;
  PDFObjectDomain* nested = b.AddDomain({0, 0, 5000, 5000});
  b.AddRun(u"a", 1000, 2000)->unmapped = 1;
  b.AddRun(u"b", 1000, 2000, 240, nested)->unmapped = 1;
  b.AddRun(u"c", 1000, 2000, 240, nested);
  EXPECT_EQ(layout::CountUnmappedRuns(b.Page()), 2);
}

}  // namespace
