// Whole pages of ordinary book text, one character a run as the content walk
// leaves them, run through the whole pass sequence: the lines of a justified
// and of a ragged-right paragraph must come out as one paragraph each, while
// headings, list items and lines of another text size stay paragraphs of
// their own, and so do the entries of a table of contents.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "layout/pass_sequence.h"
#include "layoutkit/domain_dump.h"
#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"

namespace {

using namespace pagemodel;
using layoutkit::PageBuilder;

constexpr int kPageWidth = 12240;
constexpr int kPageHeight = 15840;
constexpr int kLeft = 1440;
constexpr int kRight = 10800;
constexpr int kSize = 240;   // 120 twips a letter, 60 a space with the fixture font
constexpr int kParagraphPitch = 288;

// The fixture font cannot measure U+FFFF: it stands for a glyph the writer's
// substitute face lacks, such as a TeX face's em dash.
constexpr char16_t kUnmeasurable = u'\uFFFF';

int Width(const std::u16string& s, int size) {
  int w = 0;
  for (char16_t c : s) w += (c == u' ' ? 250 : 500) * size / 1000;
  return w;
}

// One run, drawn 500/1000 em wide even where the font cannot measure it.
int AddGlyph(PageBuilder& b, char16_t c, int x, int baseline, int size) {
  PDFTextRun* r = b.AddRun(std::u16string(1, c), x, baseline, size);
  if (c == kUnmeasurable) {
    const RECT box = QuadBounds(r->quad);
    r->quad = RectToQuad(RECT{x, box.top, x + Width(u"x", size), box.bottom});
    r->ComputeLineBox();
  }
  return r->quad.p[1].x;
}

// Breaks the text into lines no wider than the column, the way a typesetter
// does (a word goes to the next line only when it does not fit; "\n" forces
// a break), and draws them one run a character. Justified lines but the last
// are spread to the column's right edge by widening their spaces.
int AddParagraph(PageBuilder& b, const std::u16string& text, int baseline, bool justified,
                 int firstIndent = 0, int size = kSize, int right = kRight) {
  const int space = Width(u" ", size);
  std::vector<std::vector<std::u16string>> lines(1);
  int end = kLeft + firstIndent;  // right end of the current line's text
  std::u16string word;
  auto place = [&] {
    if (word.empty()) return;
    const int needed = (lines.back().empty() ? 0 : space) + Width(word, size);
    if (!lines.back().empty() && end + needed > right) {
      lines.emplace_back();
      end = kLeft;
    }
    end += (lines.back().empty() ? 0 : space) + Width(word, size);
    lines.back().push_back(word);
    word.clear();
  };
  for (char16_t c : text) {
    if (c == u' ' || c == u'\n') {
      place();
      if (c == u'\n') {
        lines.emplace_back();
        end = kLeft;
      }
    } else {
      word += c;
    }
  }
  place();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::u16string>& words = lines[i];
    const int start = kLeft + (i == 0 ? firstIndent : 0);
    int natural = 0;
    for (size_t k = 0; k < words.size(); ++k) natural += Width(words[k], size) + (k ? space : 0);
    const int gaps = static_cast<int>(words.size()) - 1;
    const int extra = justified && i + 1 < lines.size() && gaps > 0 ? right - start - natural : 0;
    int pos = start;
    for (size_t k = 0; k < words.size(); ++k) {
      if (k) {
        b.AddRun(u" ", pos, baseline, size);
        pos += space + extra / gaps + (static_cast<int>(k) <= extra % gaps ? 1 : 0);
      }
      for (char16_t c : words[k]) pos = AddGlyph(b, c, pos, baseline, size);
    }
    baseline += kParagraphPitch;
  }
  return baseline;
}

int AddLine(PageBuilder& b, const std::u16string& text, int x, int baseline, int size = kSize) {
  for (char16_t c : text) x = AddGlyph(b, c, x, baseline, size);
  return x;
}

// Paragraph texts in order: one per chain that opens a paragraph, with the
// fixture's unmeasurable glyph shown as "#" and a soft hyphen as "~".
std::vector<std::string> Paragraphs(const PDFObjectDomain& d) {
  std::vector<std::string> out;
  for (int i = 0; i < d.GetCount(); ++i) {
    const PDFObject* o = d.GetAt(i);
    if (!o || o->deleted || o->consumed) continue;
    if (o->GetType() == kTypeDomain) {
      for (std::string& p : Paragraphs(*static_cast<const PDFObjectDomain*>(o))) out.push_back(p);
      continue;
    }
    if (o->GetType() != kTypeTextRun || o->prev) continue;
    auto* head = static_cast<const PDFTextRun*>(o);
    if (head->text.empty() && !head->next) continue;  // spacer line
    std::string text;
    for (const PDFTextRun* r = head; r; r = r->NextRun())
      for (char16_t c : r->text)
        text += c == kUnmeasurable ? "#" : c == u'\u00AD' ? "~" : c == u'\u2022' ? "*"
                                                                 : std::string(1, char(c));
    out.push_back(text);
  }
  return out;
}

std::string Joined(const std::vector<std::string>& v) {
  std::ostringstream out;
  for (const std::string& s : v) out << "[" << s << "]\n";
  return out.str();
}

std::vector<std::string> Analyse(PageBuilder& b) {
  const RECT defaults{1440, 1440, 1440, 1440};
  RECT margins{};
  layout::PageLayoutOptions options;
  options.pageWidth = kPageWidth;
  options.pageHeight = kPageHeight;
  options.defaultMargins = &defaults;
  options.margins = &margins;
  layout::RunPageLayoutPasses(b.Page(), options);
  return Paragraphs(b.Page());
}

// Dots drawn 240 twips apart come out with blanks between them.
std::string Leader(int dots) {
  std::string out;
  for (int i = 0; i < dots; ++i) out += " .";
  return out;
}

const std::u16string kJustified =
    u"the converter keeps the reading order of a page and joins the lines of every "
    u"paragraph again so that a reader can choose the size of the letters and still "
    u"read whole paragraphs instead of broken lines that end in the middle of the screen";
const std::u16string kRagged =
    u"some books set their text ragged right so that the spaces between words keep "
    u"their natural width and every line ends where its last word ends while the next "
    u"word waits for the following line";

TEST(ParagraphBreaks, BookTextBecomesWholeParagraphsWhileHeadingsItemsAndSizesStayApart) {
  layoutkit::FakeDocument doc(kOutputEpub);
  PageBuilder b(kPageWidth, kPageHeight, &doc);
  AddLine(b, u"Chapter One", kLeft, 1900, 400);
  int y = AddParagraph(b, kJustified, 2600, true, 360);
  y = AddParagraph(b, kRagged, y + kParagraphPitch / 2, false);
  AddLine(b, u"\u2022 first item of a list", kLeft, y + kParagraphPitch / 2);
  AddLine(b, u"\u2022 second item of a list", kLeft, y + kParagraphPitch / 2 + kParagraphPitch);
  y = y + kParagraphPitch / 2 + 2 * kParagraphPitch;
  AddLine(b, u"a note set in smaller letters", kLeft, y, 180);
  // Two entries of a table of contents, their dot leaders reaching the page
  // number at the right margin.
  for (const char16_t* entry : {u"Getting started", u"Writing the first book"}) {
    y += kParagraphPitch;
    int x = AddLine(b, entry, kLeft, y) + 120;
    while (x + 240 < kRight - 240) x = AddLine(b, u".", x, y) + 120;
    AddLine(b, u"7", kRight - 120, y);
  }

  const std::vector<std::string> expected = {
      "Chapter One",
      std::string(kJustified.begin(), kJustified.end()),
      std::string(kRagged.begin(), kRagged.end()),
      "* first item of a list",
      "* second item of a list",
      "a note set in smaller letters",
      "Getting started" + Leader(30) + " 7",
      "Writing the first book" + Leader(27) + " 7",
  };
  const std::vector<std::string> got = Analyse(b);
  EXPECT_EQ(got, expected) << Joined(got) << layoutkit::DumpDomain(b.Page());
}

// A glyph the writer's face cannot measure, at the end of a line or as the
// line's first word, says nothing about where the paragraph ends: the
// widths on the page stand in for it.
TEST(ParagraphBreaks, AGlyphTheFontCannotMeasureDoesNotBreakTheParagraph) {
  struct Case {
    const char* name;
    std::u16string text;
  } cases[] = {
      {"inside a line",
       u"the first line of this paragraph holds a glyph \uFFFF that the writer's face "
       u"lacks and the lines after it must still join the paragraph as the page shows it"},
      {"as the first word of a line",
       u"the first line of this paragraph is followed by a line that opens with"
       u"\n\uFFFF\uFFFF\uFFFF a glyph the writer's face lacks while the page shows one paragraph"},
  };
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc(kOutputEpub);
    PageBuilder b(kPageWidth, kPageHeight, &doc);
    AddParagraph(b, c.text, 2600, true);
    std::string expected;
    for (char16_t ch : c.text)
      expected += ch == kUnmeasurable ? "#" : ch == u'\n' ? " " : std::string(1, char(ch));
    const std::vector<std::string> got = Analyse(b);
    EXPECT_EQ(got, std::vector<std::string>{expected}) << c.name << "\n" << Joined(got);
  }
}

// Under a paragraph that shows the block's measure, a line that ends short
// with room for the next line's first word ends its paragraph, though the
// two lines alone (the longer one first) give no room to measure; a line
// that ends short because the next word was too long for it is wrapped.
TEST(ParagraphBreaks, ALineEndsItsParagraphWhenTheNextWordWouldHaveFittedAtTheBlocksMeasure) {
  struct Case {
    const char* name;
    std::u16string first, second;
    bool joined;
  } cases[] = {
      {"room for the next word", u"a line that ends well short of the measure", u"next entry", false},
      {"no room for the next word",
       u"a line that ends a little short of the measure because the word after",
       u"extraordinarily long words go on", true},
  };
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc(kOutputEpub);
    PageBuilder b(kPageWidth, kPageHeight, &doc);
    const int y = AddParagraph(b, kRagged, 2600, false);
    AddLine(b, c.first, kLeft, y);
    AddLine(b, c.second, kLeft, y + kParagraphPitch);
    std::vector<std::string> expected = {std::string(kRagged.begin(), kRagged.end())};
    const std::string first(c.first.begin(), c.first.end()), second(c.second.begin(), c.second.end());
    if (c.joined) {
      expected.push_back(first + " " + second);
    } else {
      expected.push_back(first);
      expected.push_back(second);
    }
    const std::vector<std::string> got = Analyse(b);
    EXPECT_EQ(got, expected) << c.name << "\n" << Joined(got);
  }
}

// A centred title wider than the column under it tells nothing of the
// column's measure: the column's lines, justified or ragged, still join into
// their paragraph instead of each seeming to end short of the title's right.
TEST(ParagraphBreaks, ATitleWiderThanTheColumnDoesNotBreakTheColumnsParagraphs) {
  constexpr int kColumnRight = 6000;
  const std::u16string title = u"a title centred over the page wider than the column";
  for (bool justified : {true, false}) {
    layoutkit::FakeDocument doc(kOutputEpub);
    PageBuilder b(kPageWidth, kPageHeight, &doc);
    AddLine(b, title, (kPageWidth - Width(title, kSize)) / 2, 2000);
    AddParagraph(b, kRagged, 2000 + 2 * kParagraphPitch, justified, 0, kSize, kColumnRight);
    const std::vector<std::string> expected = {std::string(title.begin(), title.end()),
                                               std::string(kRagged.begin(), kRagged.end())};
    const std::vector<std::string> got = Analyse(b);
    EXPECT_EQ(got, expected) << (justified ? "justified" : "ragged") << "\n" << Joined(got);
  }
}

}  // namespace

// The rows of a table set without rules, a short name beside each
// description: a description that nearly fills its column does not run on
// into the next row's, whether the page reads the columns one at a time or
// each row across, and with a heading across the table whose row holds an
// empty line in the names' column, a little off the heading's baseline. A
// note of two lines beside a paragraph is no such table.
TEST(ParagraphBreaks, RowsOfATableWithoutRulesStayApart) {
  struct Row {
    const char16_t* description;
    const char16_t* name;
  };
  const std::vector<Row> rows = {
      {u"a flag that is true or false or left open", u"bool"},
      {u"integer", u"int"},
      {u"a number with a fraction", u"real"},
      {u"a curve through some points and handles", u"path"},
      {u"drawing canvas", u"pic"},
  };
  const char* const heading = "Drawing";
  struct Case {
    const char* name;
    int nameX;  // where the names stand
    bool heading;
  } cases[] = {
      {"names in a column of their own", kLeft + 6000, false},
      {"names read across after a wide white", kLeft + 5200, false},
      {"a heading beside an empty cell", kLeft + 6000, true},
  };
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc(kOutputEpub);
    PageBuilder b(kPageWidth, kPageHeight, &doc);
    int y = 2600;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      if (c.heading && k == 3) {
        y += kParagraphPitch / 2;
        AddLine(b, std::u16string(heading, heading + std::strlen(heading)), kLeft, y);
        b.AddRun(u"", c.nameX, y + kParagraphPitch / 6, kSize);
        y += 3 * kParagraphPitch / 2;
      }
      AddLine(b, rows[k].description, kLeft, y);
      AddLine(b, rows[k].name, c.nameX, y);
      y += kParagraphPitch;
    }
    const std::vector<std::string> got = Analyse(b);
    // Every paragraph holds one row, or one cell of one, or the heading.
    for (std::size_t i = 0; i < got.size(); ++i) {
      int held = c.heading && got[i] == heading;
      for (const Row& r : rows) {
        const std::u16string d(r.description), n(r.name);
        const std::string ds(d.begin(), d.end()), ns(n.begin(), n.end());
        held += got[i].find(ds) != std::string::npos || got[i] == ns;
      }
      EXPECT_EQ(held, 1) << c.name << " paragraph " << i << "\n" << Joined(got);
    }
  }
}
