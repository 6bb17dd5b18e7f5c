#include "layout/paragraphs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/flowing_lines.h"
#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"

namespace {

using namespace pagemodel;

struct LineSpec {
  const char16_t* text;
  int baseline;
  int size;
};

// Full lines are 1560 twips wide: the content's width, so that the next
// line's first word could not have fitted on them.
constexpr int kLeft = 1000;
constexpr int kRight = 2560;

std::string Utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s)
    out += c == u'\u00AD' ? "~" : c == u'\u2022' ? "*" : std::string(1, static_cast<char>(c));
  return out;
}

// The text of every chain, paragraphs separated by "|".
std::string ParagraphText(const PDFObjectDomain& d) {
  std::string out;
  for (int i = 0; i < d.GetCount(); ++i) {
    auto* r = static_cast<PDFTextRun*>(d.GetAt(i));
    if (r->prev || (r->text.empty() && !r->next)) continue;
    if (!out.empty()) out += "|";
    for (PDFTextRun* x = r; x; x = x->NextRun()) out += Utf8(x->text);
  }
  return out;
}

class Paragraphs : public ::testing::Test {
 protected:
  void Build(const std::vector<LineSpec>& lines, int outputType = kOutputEpub) {
    doc_.SetOutputType(outputType);
    for (const LineSpec& l : lines) page_.AddLine(l.text, kLeft, l.baseline, l.size, flow_);
    const int top = lines.front().baseline - 4 * lines.front().size / 5;
    const RECT content{kLeft, top, kRight, 15000};
    layout::BuildFlowingLines(*flow_, content);
    layout::BuildParagraphs(page_.Page(), content, false);
  }

  layoutkit::FakeDocument doc_;
  layoutkit::PageBuilder page_{12240, 15840, &doc_};
  PDFObjectDomain* flow_ = [this] {
    PDFObjectDomain* d = page_.AddDomain(RECT{0, 0, 12240, 15840});
    d->SetDocument(&doc_);
    d->mainFlow = 1;
    return d;
  }();
};

TEST_F(Paragraphs, LinesBreakIntoParagraphsWhereTheirRhythmChanges) {
  struct Case {
    const char* name;
    std::vector<LineSpec> lines;
    const char* paragraphs;
  } cases[] = {
      {"one rhythm", {{u"aaaa bbbb cccc", 2000, 200}, {u"dddd ee", 2240, 200}},
       "aaaa bbbb cccc dddd ee"},
      // 170 x 100 / 200 = 85 < 90.
      {"line heights 200 and 170", {{u"aaaa bbbb cccc", 2000, 200}, {u"dddd ee", 2240, 170}},
       "aaaa bbbb cccc|dddd ee"},
      // The last distance is 15 % off the average of 260.
      {"pitch 240 240 300",
       {{u"aaaa bbbb cccc", 2000, 200}, {u"aaaa bbbb cccc", 2240, 200},
        {u"aaaa bbbb cccc", 2480, 200}, {u"dddd ee", 2780, 200}},
       "aaaa bbbb cccc aaaa bbbb cccc aaaa bbbb cccc|dddd ee"},
      {"pitch 240 240 245",
       {{u"aaaa bbbb cccc", 2000, 200}, {u"aaaa bbbb cccc", 2240, 200},
        {u"aaaa bbbb cccc", 2480, 200}, {u"dddd ee", 2725, 200}},
       "aaaa bbbb cccc aaaa bbbb cccc aaaa bbbb cccc dddd ee"},
      {"a bullet starts a paragraph",
       {{u"aaaa bbbb cccc", 2000, 200}, {u"\u2022 dddd ee", 2240, 200}},
       "aaaa bbbb cccc|* dddd ee"},
      // "cc" would have fitted at the end of the short first line.
      {"a word that would have fitted", {{u"aaaa", 2000, 200}, {u"cc dddd", 2240, 200}},
       "aaaa|cc dddd"},
  };
  for (const Case& c : cases) {
    flow_->DeleteAll();
    Build(c.lines);
    EXPECT_EQ(ParagraphText(*flow_), c.paragraphs) << c.name;
  }
}

// Chinese and Japanese set no space between words: a line break inside a
// paragraph joins with none. Korean spaces its words and keeps the space.
TEST_F(Paragraphs, CjkLinesJoinWithoutASpace) {
  struct Case {
    const char* name;
    const char16_t *first, *second, *joined;
  } cases[] = {
      {"Japanese", u"\u7b54\u6848\u7528\u7d19\u306b\u540d\u524d\u3068\u756a\u53f7\u3092\u66f8\u3044\u3066",
       u"\u304f\u3060\u3055\u3044\u3002\u7d42\u308f\u308a",
       u"\u7b54\u6848\u7528\u7d19\u306b\u540d\u524d\u3068\u756a\u53f7\u3092\u66f8\u3044\u3066"
       u"\u304f\u3060\u3055\u3044\u3002\u7d42\u308f\u308a"},
      {"Korean", u"\ud55c\uad6d\uc5b4 \ud14d\uc2a4\ud2b8\ub294 \ub744\uc5b4",
       u"\uc4f0\uae30\ub97c \ud569", u"\ud55c\uad6d\uc5b4 \ud14d\uc2a4\ud2b8\ub294 \ub744\uc5b4 \uc4f0\uae30\ub97c \ud569"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flow_->DeleteAll();
    Build({{c.first, 2000, 200}, {c.second, 2240, 200}});
    std::vector<std::u16string> chains;
    for (int i = 0; i < flow_->GetCount(); ++i) {
      auto* r = static_cast<PDFTextRun*>(flow_->GetAt(i));
      if (r->prev || (r->text.empty() && !r->next)) continue;
      chains.emplace_back();
      for (PDFTextRun* x = r; x; x = x->NextRun()) chains.back() += x->text;
    }
    EXPECT_EQ(chains, std::vector<std::u16string>{c.joined});
  }
}

TEST_F(Paragraphs, AHyphenAtALineEndBecomesSoftOnlyWhenTheTextReflows) {
  struct Case {
    int outputType;
    const char* paragraphs;
  } cases[] = {{kOutputEpub, "aaaa bbbb ccc~dddd ee"}, {kOutputWord, "aaaa bbbb ccc-dddd ee"}};
  for (const Case& c : cases) {
    flow_->DeleteAll();
    Build({{u"aaaa bbbb ccc-", 2000, 200}, {u"dddd ee", 2240, 200}}, c.outputType);
    EXPECT_EQ(ParagraphText(*flow_), c.paragraphs) << c.outputType;
  }
}

TEST_F(Paragraphs, TheFirstLineCarriesTheParagraphFormat) {
  Build({{u"aaaa bbbb cccc", 2000, 200}, {u"aaaa bbbb cccc", 2240, 200}, {u"dddd ee", 2480, 200}});
  PDFTextRun* head = static_cast<PDFTextRun*>(flow_->GetAt(0));
  const FLOWING_LINE_DESC& d = *head->lineExtents;
  EXPECT_EQ(d.alignment, 3);  // justified
  EXPECT_EQ(d.height, (2520 - 1840) / 3);  // the line pitch
  EXPECT_EQ(d.leftIndent, 0);
  EXPECT_EQ(d.firstIndent, 0);
  // Every run is shifted to its line's own baseline in a reflowed layout.
  for (PDFTextRun* r = head; r; r = r->NextRun()) EXPECT_TRUE(r->baselineShiftSet);
}

TEST_F(Paragraphs, NearlyFullScalesReturnTo100OnlyWhenTheTextReflows) {
  struct Case {
    int outputType;
    int scale;     // set on every run before the paragraphs are built
    int expected;
  } cases[] = {{kOutputEpub, 98, 100}, {kOutputEpub, 96, 96}, {kOutputWord, 98, 98}};
  for (const Case& c : cases) {
    flow_->DeleteAll();
    doc_.SetOutputType(c.outputType);
    for (const LineSpec& l : {LineSpec{u"aaaa bbbb cccc", 2000, 200}, LineSpec{u"dddd", 2240, 200}})
      for (PDFTextRun* r : page_.AddLine(l.text, kLeft, l.baseline, l.size, flow_))
        r->scaleOverride = c.scale;
    const RECT content{kLeft, 1840, kRight, 15000};
    layout::BuildFlowingLines(*flow_, content);
    layout::BuildParagraphs(page_.Page(), content, false);
    auto* head = static_cast<PDFTextRun*>(flow_->GetAt(0));
    EXPECT_EQ(head->scaleOverride, c.expected) << c.outputType << " " << c.scale;
  }
}

TEST_F(Paragraphs, LinesOutOfOrderGiveNoPitchToDivideBy) {
  // Three lines whose baseline distances add up to almost nothing: the
  // average pitch is 0 and the pitch rule must not apply.
  for (int i = 0; i < 3; ++i) page_.AddLine(u"aaaa bbbb cccc", kLeft, 2000 + 400 * i, 200, flow_);
  const int baselines[] = {2000, 2240, 2001};
  for (int i = 0, line = 0; i < flow_->GetCount(); ++i) {
    auto* r = static_cast<PDFTextRun*>(flow_->GetAt(i));
    if (r->prev) continue;
    FLOWING_LINE_DESC* d = r->ComputeLineExtents(true);
    d->baseline = d->baseline2 = baselines[line++];
  }
  const RECT content{kLeft, 1000, kRight, 15000};
  layout::BuildParagraphs(page_.Page(), content, false);
  EXPECT_FALSE(ParagraphText(*flow_).empty());
}

// Two lines of one text size, 271 twips apart, whose descriptors the flowing
// lines left at different heights.
TEST_F(Paragraphs, TwoLinesOfOneSizeAreComparedWithinTheirPitch) {
  struct Case {
    const char* name;
    int height1, height2;
    const char* paragraphs;
  } cases[] = {
      // The first line keeps its full height above; the second was trimmed
      // to the pitch where the two overlapped.
      {"first line taller than the pitch", 304, 260, "aaaa bbbb cccc dddd ee"},
      // Heights from the glyphs alone: the second line has no descenders.
      {"a line without descenders", 245, 200, "aaaa bbbb cccc dddd ee"},
      // Both within the pitch and above the text size's line: a real
      // difference still ends the paragraph.
      {"a line really taller", 240, 270, "aaaa bbbb cccc|dddd ee"},
  };
  for (const Case& c : cases) {
    flow_->DeleteAll();
    doc_.SetOutputType(kOutputEpub);
    page_.AddLine(u"aaaa bbbb cccc", kLeft, 2000, 200, flow_);
    page_.AddLine(u"dddd ee", kLeft, 2271, 200, flow_);
    const int heights[] = {c.height1, c.height2};
    for (int i = 0, line = 0; i < flow_->GetCount(); ++i) {
      auto* r = static_cast<PDFTextRun*>(flow_->GetAt(i));
      if (r->prev) continue;
      FLOWING_LINE_DESC* d = r->ComputeLineExtents(true);
      d->height = heights[line++];
      d->top = d->baseline - 4 * d->height / 5;
      d->bottom = d->top + d->height;
    }
    const RECT content{kLeft, 1000, kRight, 15000};
    layout::BuildParagraphs(page_.Page(), content, false);
    EXPECT_EQ(ParagraphText(*flow_), c.paragraphs) << c.name;
  }
}

// A listing's lines fill no measure and keep their breaks: lines whose font
// sets its space as wide as its letters are code, however they would fit as
// prose. The fixture's letters are all equally wide; only its space differs.
TEST_F(Paragraphs, LinesOfAFixedPitchFontKeepTheirBreaks) {
  struct Case {
    const char* name;
    int space;  // thousandths of an em; letters are 500
    std::vector<LineSpec> lines;
    const char* paragraphs;
  } cases[] = {
      {"prose", 250, {{u"aaaa bbbb cccc", 2000, 200}, {u"dddd ee", 2240, 200}}, "aaaa bbbb cccc dddd ee"},
      {"a listing", 500, {{u"aaaa bbbb cccc", 2000, 200}, {u"dddd ee", 2240, 200}}, "aaaa bbbb cccc|dddd ee"},
      // Two lines of one length look justified.
      {"a listing of even lines",
       500,
       {{u"aaaa bbbb cccc", 2000, 200}, {u"aaaa bbbb cccd", 2240, 200}, {u"dddd ee", 2480, 200}},
       "aaaa bbbb cccc|aaaa bbbb cccd|dddd ee"},
  };
  for (const Case& c : cases) {
    flow_->DeleteAll();
    page_.Font().SetAdvance(u' ', c.space);
    Build(c.lines);
    EXPECT_EQ(ParagraphText(*flow_), c.paragraphs) << c.name;
  }
}

// Line numbers set in the text's proportional font do not make a listing's
// lines prose.
TEST_F(Paragraphs, ANumberedListingKeepsItsBreaks) {
  doc_.SetOutputType(kOutputEpub);
  layoutkit::FixtureFont mono("Fixture Mono");
  mono.SetAdvance(u' ', 500);
  const std::u16string code[] = {u" aaaa bbbb cc", u" dd ee"};
  for (int i = 0; i < 2; ++i) {
    const int baseline = 2000 + 240 * i;
    std::vector<PDFTextRun*> number = page_.AddLine(i ? u"11" : u"10", kLeft, baseline, 200, flow_);
    PDFTextRun* text = page_.AddRun(code[i], kLeft + 200, baseline, 200, flow_, &mono);
    number.back()->LinkNext(text);
  }
  const RECT content{kLeft, 1840, kRight, 15000};
  layout::BuildFlowingLines(*flow_, content);
  layout::BuildParagraphs(page_.Page(), content, false);
  EXPECT_EQ(ParagraphText(*flow_), "10 aaaa bbbb cc|11 dd ee");
}

// Two blocks side by side: lines at the left (1000..2560) and, further
// right, short names. Where the names stand on the lines' baselines, one
// to one, the blocks are the columns of a table and each line a row of its
// own, though the next line's first word would not have fitted on it; a
// note of two lines beside a longer paragraph, or names off the baselines,
// leave the lines to the wrap test.
TEST(ParagraphRows, LinesBesideAColumnOfNamesAreRows) {
  struct Case {
    const char* name;
    std::vector<int> names;  // baselines of the names
    const char* left;
  } cases[] = {
      {"a name on every line", {2000, 2240, 2480, 2720}, "aaaa bbbb cccc dd|eeeeeeee|ffff gggg hhhh ii|jjjjjjj"},
      {"a note of two lines", {2000, 2240}, "aaaa bbbb cccc dd eeeeeeee|ffff gggg hhhh ii jjjjjjj"},
      {"names between the lines", {2120, 2360, 2600, 2840}, "aaaa bbbb cccc dd eeeeeeee|ffff gggg hhhh ii jjjjjjj"},
  };
  const std::vector<const char16_t*> lines = {u"aaaa bbbb cccc dd", u"eeeeeeee", u"ffff gggg hhhh ii", u"jjjjjjj"};
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc(kOutputEpub);
    layoutkit::PageBuilder page(12240, 15840, &doc);
    PDFObjectDomain* left = page.AddDomain(RECT{kLeft, 1800, kRight, 2800});
    PDFObjectDomain* right = page.AddDomain(RECT{4000, 1800, 5000, 2900});
    for (PDFObjectDomain* d : {left, right}) d->SetDocument(&doc);
    for (std::size_t i = 0; i < lines.size(); ++i) page.AddLine(lines[i], kLeft, 2000 + 240 * static_cast<int>(i), 200, left);
    for (int y : c.names) page.AddLine(u"nn", 4000, y, 200, right);
    layout::BuildFlowingLines(*left, RECT{kLeft, 1840, kRight, 15000});
    layout::BuildFlowingLines(*right, RECT{4000, 1840, 5000, 15000});
    layout::BuildParagraphs(page.Page(), RECT{kLeft, 1840, 5000, 15000}, false);
    EXPECT_EQ(ParagraphText(*left), c.left) << c.name;
  }
}

TEST(ParagraphEdges, LinesAreClassifiedAgainstTheBox) {
  struct Case {
    int left, textRight;
    const char* flags;  // flush left, centred, flush right
  } cases[] = {
      {1050, 4000, "L.R"}, {1051, 3949, ".C."}, {1100, 3800, "..."}, {1500, 3500, ".C."}, {1500, 3560, "..."},
      {1000, 3000, "L.."}, {2000, 3990, "..R"},
  };
  const RECT box{1000, 0, 4000, 100};
  for (const Case& c : cases) {
    FLOWING_LINE_DESC d;
    d.left = c.left;
    d.textRight = c.textRight;
    bool l, m, r;
    layout::ClassifyLineEdges(d, box, &l, &m, &r);
    EXPECT_EQ(std::string(l ? "L" : ".") + (m ? "C" : ".") + (r ? "R" : "."), c.flags)
        << c.left << " " << c.textRight;
  }
}

}  // namespace
