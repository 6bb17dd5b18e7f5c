// Reading order of lines that share baselines, through the whole pass
// sequence: two columns are read column by column, while a term pushed to
// the right margin, a value after its label and a fixed-pitch listing stay
// on the line they share. The walk over the analysed page writes the text
// in the order the page emitter does: entries in order, and domains
// anchored to a line after the domain holding that line.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "layout/pass_sequence.h"
#include "layout/reading_order.h"
#include "layout/runs_into_lines.h"
#include "layoutkit/domain_dump.h"
#include "layoutkit/fake_document.h"
#include "layoutkit/letter_page.h"
#include "layoutkit/page_builder.h"
#include "pagemodel/table.h"
#include "platform/text_codec.h"

namespace {

using namespace pagemodel;
using layoutkit::FixtureFont;
using layoutkit::PageBuilder;

constexpr int kSize = 200;
constexpr int kOrderPitch = 240;
constexpr int kLeft = 1440;

// Letters of differing widths, so the fixture text is not fixed-pitch.
void MakeProportional(FixtureFont& f) {
  for (char16_t c : std::u16string(u"iljtf.,:")) f.SetAdvance(c, 250);
  for (char16_t c : std::u16string(u"mwMW")) f.SetAdvance(c, 800);
}

void Walk(const PDFObjectDomain& d, std::string* out);

// A nested domain, or a table cell by cell.
void WalkBlock(const PDFObject& o, std::string* out) {
  if (o.GetType() == kTypeTable) {
    const auto& t = static_cast<const PDFTable&>(o);
    for (int c = 0; c < t.GetCellCount(); ++c) Walk(*t.GetCell(c)->GetContentDomain(), out);
  } else if (o.GetType() == kTypeDomain) {
    Walk(static_cast<const PDFObjectDomain&>(o), out);
  }
}

void Walk(const PDFObjectDomain& d, std::string* out) {
  std::vector<const PDFObject*> anchored;
  for (int i = 0; i < d.GetCount(); ++i) {
    const PDFObject* o = d.GetAt(i);
    if (!o || o->deleted || o->consumed || o->prev) continue;
    if (o->GetType() == kTypeTextRun) {
      for (auto* r = static_cast<const PDFTextRun*>(o); r; r = r->NextRun()) {
        *out += platform::Utf16ToUtf8(r->text);
        anchored.insert(anchored.end(), r->attached.begin(), r->attached.end());
      }
      *out += "\n";
    } else {
      WalkBlock(*o, out);
    }
  }
  for (const PDFObject* a : anchored) WalkBlock(*a, out);
}

// The page's text after the passes, one chain a line, spaces squeezed. The
// plain-text output analyses its pages without margins, and so without
// flowing lines.
std::string Analyse(PageBuilder& b, bool margins = true) {
  if (margins) {
    layoutkit::RunLetterPagePasses(b.Page());
  } else {
    layout::PageLayoutOptions options;
    options.pageWidth = 12240;
    options.pageHeight = 15840;
    layout::RunPageLayoutPasses(b.Page(), options);
  }
  std::string text, squeezed;
  Walk(b.Page(), &text);
  for (char c : text)
    if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ' && squeezed.back() != '\n'))
      squeezed += c;
  return squeezed;
}

void AddLines(PageBuilder& b, const std::vector<std::u16string>& lines, int x, int baseline,
              TextRunFont* font = nullptr) {
  for (const std::u16string& l : lines) {
    b.AddRun(l, x, baseline, kSize, nullptr, font);
    baseline += kOrderPitch;
  }
}

const std::vector<std::u16string> kLeftColumn = {
    u"alpha words fill the left column up", u"to its right edge, line by line, as",
    u"set text does in a two column page", u"laid out with the same baselines in",
    u"both columns, which tempts a reader", u"to go across instead of down here"};
const std::vector<std::u16string> kRightColumn = {
    u"omega words fill the right column", u"which starts where the gutter ends",
    u"and must come after the left one", u"in the book made of this page, as",
    u"a reader of the page would take it", u"from its top down to its bottom"};

TEST(ReadingOrder, ColumnsSharingBaselinesComeOutColumnByColumn) {
  layoutkit::FakeDocument doc(kOutputEpub);
  PageBuilder b(12240, 15840, &doc);
  MakeProportional(b.Font());
  b.AddRun(u"A heading across both columns of the page", kLeft, 1700, 280);
  AddLines(b, kLeftColumn, kLeft, 2200);
  AddLines(b, kRightColumn, 6600, 2200);
  const std::string text = Analyse(b);
  const size_t lastLeft = text.find("instead of down here");
  const size_t firstRight = text.find("omega words");
  ASSERT_NE(lastLeft, std::string::npos) << text;
  ASSERT_NE(firstRight, std::string::npos) << text;
  EXPECT_LT(text.find("heading"), text.find("alpha words")) << text;
  EXPECT_LT(lastLeft, firstRight) << text << layoutkit::DumpDomain(b.Page());
  EXPECT_EQ(text.find("up omega"), std::string::npos) << text;
}

// Lines whose wide gap is no column gutter are read across, each pair on
// its line.
TEST(ReadingOrder, WideGapsThatAreNoGutterStayOnTheirLine) {
  struct Case {
    const char* name;
    std::vector<std::u16string> left, right;
    int rightX;
    bool fixedPitch;
    std::vector<std::string> expected;  // each must appear as one line
  };
  const Case cases[] = {
      {"terms pushed to the right margin",
       {u"small rm (box)", u"small bf (box)", u"small it (box)"},
       {u"VSL Function", u"VSL Function", u"VSL Function"},
       9000,
       false,
       {"small rm (box) VSL Function", "small bf (box) VSL Function",
        "small it (box) VSL Function"}},
      {"numbers before titles",
       {u"B.5", u"B.6", u"B.7"},
       {u"Comparison Functions of the library", u"Negation Functions of the library",
        u"Frame Functions of the whole library"},
       2000,
       false,
       {"B.5 Comparison Functions of the library", "B.6 Negation Functions of the library"}},
      {"fixed-pitch listing",
       {u"function_header      :", u"function_identifier  :", u"function_argument    :"},
       {u"function_identifier argument", u"identifier or operator name", u"box_expression list"},
       5000,
       true,
       {"function_header : function_identifier argument",
        "function_identifier : identifier or operator name"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layoutkit::FakeDocument doc(kOutputEpub);
    PageBuilder b(12240, 15840, &doc);
    FixtureFont mono("Fixture Mono");  // every letter 500/1000 em
    if (!c.fixedPitch) MakeProportional(b.Font());
    TextRunFont* font = c.fixedPitch ? &mono : nullptr;
    AddLines(b, {u"A paragraph of running text above the list, wide as"}, kLeft, 1800, font);
    AddLines(b, c.left, kLeft, 2400, font);
    AddLines(b, c.right, c.rightX, 2400, font);
    const std::string text = Analyse(b);
    for (const std::string& line : c.expected)
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

// A label and its value on one line of running text keep their line.
TEST(ReadingOrder, LabelAndValueInRunningTextStayOneLine) {
  layoutkit::FakeDocument doc(kOutputEpub);
  PageBuilder b(12240, 15840, &doc);
  MakeProportional(b.Font());
  AddLines(b,
           {u"the running text goes on over the whole width of the page and",
            u"keeps going with more words in its next line until the total"},
           kLeft, 2200);
  b.AddRun(u"Total weight:", kLeft, 2200 + 2 * kOrderPitch, kSize);
  b.AddRun(u"forty two pounds", 6000, 2200 + 2 * kOrderPitch, kSize);
  AddLines(b, {u"and after it the running text goes on again over the width"}, kLeft,
           2200 + 3 * kOrderPitch);
  const std::string text = Analyse(b);
  EXPECT_NE(text.find("Total weight: forty two pounds"), std::string::npos) << text;
}

}  // namespace

// Two columns of two sections each, listed across the page (left, right,
// left, right, as a producer that draws row by row lists them), the right
// column holding more text than the left: every output reads the left
// column whole before the right one, though the right one is the page's
// main flow (a reflowed book once tucked the left column in after the right
// column's first paragraph).
TEST(ReadingOrder, SectionsListedAcrossThePageAreReadColumnByColumn) {
  auto section = [](const char16_t* first, size_t lines) {
    std::vector<std::u16string> out(kLeftColumn.begin(), kLeftColumn.begin() + lines);
    out[0] = first + out[0].substr(5);
    return out;
  };
  for (int output : {kOutputEpub, kOutputWord, kOutputText, kOutputHtml}) {
    layoutkit::FakeDocument doc(output);
    PageBuilder b(12240, 15840, &doc);
    MakeProportional(b.Font());
    AddLines(b, section(u"alpha", 3), kLeft, 1700);
    AddLines(b, section(u"gamma", 6), 6600, 1700);
    AddLines(b, section(u"betaa", 3), kLeft, 3600);
    AddLines(b, section(u"delta", 6), 6600, 3600);
    const std::string text = Analyse(b);
    std::vector<size_t> at;
    for (const char* word : {"alpha", "betaa", "gamma", "delta"}) {
      at.push_back(text.find(word));
      ASSERT_NE(at.back(), std::string::npos) << output << " " << word << "\n" << text;
    }
    for (size_t k = 1; k < at.size(); ++k)
      EXPECT_LT(at[k - 1], at[k]) << output << " " << k << "\n" << text << layoutkit::DumpDomain(b.Page());
  }
}

// Whether the page's block that starts with `first` was anchored to a line
// of the main flow (rather than left free to be read in column order).
bool AnchoredBlock(const PDFObjectDomain& page, const std::u16string& first) {
  for (int i = 0; i < page.GetCount(); ++i) {
    const PDFObject* o = page.GetAt(i);
    if (!o || o->deleted || o->GetType() != kTypeDomain) continue;
    const auto* d = static_cast<const PDFObjectDomain*>(o);
    for (int k = 0; k < d->GetCount(); ++k) {
      const PDFObject* r = d->GetAt(k);
      if (r && r->GetType() == kTypeTextRun && static_cast<const PDFTextRun*>(r)->text == first)
        return o->consumed != 0;
    }
  }
  ADD_FAILURE() << "no block starts with " << platform::Utf16ToUtf8(first);
  return false;
}

// Two columns whose baselines differ (a column with a quotation or a
// heading of its own falls out of step), under a title as wide as the page:
// the book reads the right column whole, after the left one, rather than
// anchoring it to the left column's line beside its top; a narrow column of
// table cells beside the text stays anchored there.
TEST(ReadingOrder, ColumnsOutOfStepAreReadWholeButNarrowCellsStayAnchored) {
  struct Case {
    const char* name;
    int rightX;
    std::vector<std::u16string> right;
    bool anchored;
  };
  const std::vector<Case> cases = {
      {"column", 6600, kRightColumn, false},
      {"cells", 9800, {u"2pt", u"10pt", u"1pt", u"0.5pt"}, true},
  };
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc(kOutputEpub);
    PageBuilder b(12240, 15840, &doc);
    MakeProportional(b.Font());
    b.AddRun(u"The Title Of This Article Reaches Across Both Columns", kLeft, 1700, 280);
    std::vector<std::u16string> left = kLeftColumn;
    left.insert(left.end(), kLeftColumn.begin(), kLeftColumn.end());
    left.back() = u"the last line of the left column";
    AddLines(b, left, kLeft, 2200);
    AddLines(b, c.right, c.rightX, 2200 + kOrderPitch / 2);
    const std::string text = Analyse(b);
    EXPECT_EQ(AnchoredBlock(b.Page(), c.right[0]), c.anchored) << c.name << "\n" << layoutkit::DumpDomain(b.Page());
    EXPECT_LT(text.find("last line of the left"), text.find(platform::Utf16ToUtf8(c.right[0]))) << c.name << "\n" << text;
  }
}

// A three-column card whose columns hold a heading and a few lines each
// between their tables, so that no line of one column shares a baseline
// with a line of another: the page read as one flow, top to bottom, would
// go across the columns line by line. Every output reads the columns one
// after another.
TEST(ReadingOrder, ThreeColumnCardIsReadColumnByColumn) {
  const char* const words[] = {"first", "second", "third"};
  for (int output : {kOutputEpub, kOutputText}) {
    layoutkit::FakeDocument doc(output);
    PageBuilder b(12240, 15840, &doc);
    MakeProportional(b.Font());
    for (int column = 0; column < 3; ++column) {
      const std::u16string name = platform::Utf8ToUtf16(words[column]);
      for (int line = 0; line < 4; ++line) {
        const std::u16string text = name + u" column line " + std::u16string(1, u'a' + line) +
                                    u" of the card goes on";
        b.AddRun(text, 400 + 4000 * column, 1700 + 3 * kOrderPitch * line + kOrderPitch * column, kSize);
      }
    }
    const std::string text = Analyse(b);
    for (int column = 0; column < 2; ++column) {
      const std::string last = std::string(words[column]) + " column line d";
      const std::string next = std::string(words[column + 1]) + " column line a";
      ASSERT_NE(text.find(last), std::string::npos) << output << "\n" << text;
      EXPECT_LT(text.find(last), text.find(next)) << output << "\n" << text << layoutkit::DumpDomain(b.Page());
    }
  }
}

// A reference card in two halves, each a column of descriptions in a roman
// font and a column of code in a typewriter font beside it. The left
// descriptions nearly touch the code, which stands in a region of its own;
// one code line reaches nearly to the right half, beside a blank row of it.
// The narrow code column
// still ends at a gutter, fixed-pitch though its lines are: no line of the
// left half runs on into the right half, and every output reads the left
// half before the right.
TEST(ReadingOrder, CardOfDescriptionsAndCodeKeepsItsHalvesApart) {
  const char16_t* const left[] = {u"append one array to the end of a", u"insert the rest at an index",
                                  u"delete the elements in range",     u"delete the element at an index",
                                  u"test whether it was set up",       u"copy the array deep down"};
  const char16_t* const leftCode[] = {u"a.append(b)", u"a.insert(i)", u"a.delete(i,j,k,l,m)",
                                      u"a.delete(i)", u"a.isset(n)",  u"a.copy()"};
  const char16_t* const right[] = {u"fill the path with its pen", u"fill the path with a pen",
                                   nullptr,                       u"fill a path on the picture",
                                   u"clip with the fill rule set", u"draw the path with a pen"};
  const char16_t* const rightCode[] = {u"fill(p)", u"fill(p,q)", nullptr, u"fill(c,p)", u"clip(p,q)", u"draw(p)"};
  for (int output : {kOutputEpub, kOutputText}) {
    layoutkit::FakeDocument doc(output);
    PageBuilder b(12240, 15840, &doc);
    MakeProportional(b.Font());
    FixtureFont mono("Fixture Mono");  // every letter 500/1000 em
    for (int row = 0; row < 6; ++row) {
      const int y = 1700 + kOrderPitch * row;
      b.AddRun(left[row], 400, y, kSize);
      b.AddRun(leftCode[row], 3650, y, kSize, nullptr, &mono);
      if (!right[row]) continue;  // a blank row of the right half
      b.AddRun(right[row], 5600, y, kSize);
      b.AddRun(rightCode[row], 8800, y, kSize, nullptr, &mono);
    }
    const std::string text = Analyse(b);
    SCOPED_TRACE(std::to_string(output) + "\n" + text + layoutkit::DumpDomain(b.Page()));
    for (const char* code : {"a.append(b)", "a.insert(i)", "a.delete(i,j,k,l,m)", "a.delete(i)", "a.copy()"}) {
      const size_t at = text.find(code);
      ASSERT_NE(at, std::string::npos) << code;
      const std::string line = text.substr(at, text.find('\n', at) - at);
      EXPECT_EQ(line.find("fill"), std::string::npos) << line;
      EXPECT_EQ(line.find("clip"), std::string::npos) << line;
    }
    EXPECT_LT(text.find("a.copy()"), text.find("fill the path with its pen"));
    EXPECT_LT(text.find("test whether it was set up"), text.find("fill the path with its pen"));
  }
}

// Blocks ordered by their geometry alone. A left column's last line whose
// final letters reach a little into the width of the right column, below
// the right column's first block, still stands beside it: the left column
// is read to its end before the right one.
// A block of the page named by the text of each of its lines, a line every
// pitch from its top down to its bottom, each as wide as the block.
PDFObjectDomain* AddNamedBlock(PageBuilder& b, layoutkit::FakeDocument& doc, const char* name, const RECT& box) {
  PDFObjectDomain* d = b.AddDomain(box);
  d->SetDocument(&doc);
  for (int y = box.top + 200; y <= box.bottom; y += kOrderPitch) {
    PDFTextRun* r = b.AddRun(platform::Utf8ToUtf16(name), box.left, y, kSize, d);
    r->quad = RectToQuad(RECT{box.left, y - 160, box.right, y + 40});
  }
  d->UpdateBounds(false);
  return d;
}

// The names of the page's blocks in list order.
std::vector<std::string> BlockNames(const PDFObjectDomain& page) {
  std::vector<std::string> order;
  for (int i = 0; i < page.GetCount(); ++i) {
    const auto* d = static_cast<const PDFObjectDomain*>(page.GetAt(i));
    order.push_back(platform::Utf16ToUtf8(static_cast<const PDFTextRun*>(d->GetAt(0))->text));
  }
  return order;
}

// The names of blocks placed in list order, in the order they are read.
std::vector<std::string> ReadOrderOf(const std::vector<std::pair<const char*, RECT>>& blocks) {
  layoutkit::FakeDocument doc(kOutputEpub);
  PageBuilder b(12240, 15840, &doc);
  for (const auto& [name, box] : blocks) AddNamedBlock(b, doc, name, box);
  layout::OrderBlocksForReading(b.Page());
  return BlockNames(b.Page());
}

TEST(ReadingOrder, LineReachingSlightlyIntoTheNextColumnStaysInItsOwn) {
  struct Case {
    const char* name;
    int lastLineRight;  // where the left column's last line ends
    std::vector<std::string> order;
  } cases[] = {
      {"reaching a little in", 3700, {"left", "last", "right"}},
      {"running across", 5500, {"left", "right", "last"}},
  };
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc(kOutputEpub);
    PageBuilder b(12240, 15840, &doc);
    AddNamedBlock(b, doc, "right", RECT{3600, 1000, 6400, 2000});
    AddNamedBlock(b, doc, "left", RECT{400, 1000, 3400, 3000});
    AddNamedBlock(b, doc, "last", RECT{400, 3100, c.lastLineRight, 3300});
    layout::OrderBlocksForReading(b.Page());
    EXPECT_EQ(BlockNames(b.Page()), c.order) << c.name;
  }
}

// A page column holding a card's section (descriptions with their code
// beside them), a heading across both under it and the next section's
// descriptions; the other page column, starting higher, to the right. The
// next descriptions lie wholly left of the code above the heading but are
// read after it: the page reads its left column through, code and heading
// included, before the right one.
TEST(ReadingOrder, DescriptionsUnderAHeadingComeAfterTheCodeAboveIt) {
  EXPECT_EQ(ReadOrderOf({{"right", RECT{5600, 800, 9000, 5000}},
                         {"next", RECT{400, 3400, 3400, 5000}},
                         {"heading", RECT{400, 3100, 5000, 3300}},
                         {"code", RECT{3600, 1000, 5000, 3000}},
                         {"descriptions", RECT{400, 1000, 3400, 3000}}}),
            (std::vector<std::string>{"descriptions", "code", "heading", "next", "right"}));
}

// A card's page column of descriptions and code, the code's lower lines a
// little longer, reaching over the left edge of the other page column,
// which ends in a line of its own just above them. That line stands beside
// the code, not across it: the code is read whole before the other column.
TEST(ReadingOrder, ALineBesideLongerCodeLinesDoesNotCutTheCodeColumn) {
  EXPECT_EQ(ReadOrderOf({{"right", RECT{5200, 1000, 9000, 2800}},
                         {"last", RECT{5200, 2850, 8800, 3050}},
                         {"longer code", RECT{3600, 3100, 5350, 5000}},
                         {"code", RECT{3600, 1000, 5000, 3050}},
                         {"descriptions", RECT{400, 1000, 3400, 5000}}}),
            (std::vector<std::string>{"descriptions", "code", "longer code", "right", "last"}));
}

// A single line well apart above or below all the page's blocks is its
// furniture: a page number, though it lies left of the right column's
// foot, is read after both columns, a running head over the right column
// before the left one. A short last line of the left column, just under
// it, is no furniture and is read in its column.
TEST(ReadingOrder, ALineApartOverOrUnderAllBlocksIsReadFirstOrLast) {
  const struct {
    const char* name;
    RECT line;
    std::vector<std::string> order;
  } cases[] = {
      {"page number", RECT{3000, 5600, 3300, 5800}, {"left", "right", "line"}},
      {"running head", RECT{5000, 400, 6400, 600}, {"line", "left", "right"}},
      {"last line close under its column", RECT{400, 5050, 2000, 5250}, {"left", "line", "right"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadOrderOf({{"right", RECT{3600, 1000, 6400, 4000}}, {"line", c.line}, {"left", RECT{400, 1000, 3400, 5000}}}),
              c.order)
        << c.name;
}

// Two columns of text with a line of one block above or below them both
// (a running head, a page number) that crosses the white between them:
// the gutter runs down between them all the same. Two lines across under
// the columns end it.
TEST(ReadingOrder, APageNumberUnderTheColumnsLeavesTheirGutter) {
  const struct {
    const char* name;
    RECT line;
    bool gutter;
  } cases[] = {
      {"page number under the columns", RECT{4800, 14000, 5600, 14200}, true},
      {"running head over the columns", RECT{1000, 400, 9000, 600}, true},
      {"two lines across under the columns", RECT{1000, 6000, 9000, 6500}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    layoutkit::FakeDocument doc(kOutputEpub);
    PageBuilder b(12240, 15840, &doc);
    AddNamedBlock(b, doc, "left", RECT{400, 1000, 5000, 5000});
    AddNamedBlock(b, doc, "right", RECT{5400, 1000, 10000, 5000});
    AddNamedBlock(b, doc, "across", c.line);
    EXPECT_EQ(layout::ColumnGutters(b.Page()).size(), c.gutter ? 1u : 0u);
  }
}

// The same card with a ruled table under each of a column's two headings:
// the headings, apart on the page, are not one block around the table
// between them. Every output reads the columns one after another; plain
// text, which places blocks where the page shows them, reads each heading
// before its table (a book lists what it anchors to a line in drawing
// order, which a synthetic fixture does not give).
TEST(ReadingOrder, ThreeColumnCardKeepsEachHeadingWithItsTable) {
  const char* const words[] = {"first", "second", "third"};
  const struct {
    int output;
    bool headingsInPlace;
  } cases[] = {{kOutputEpub, false}, {kOutputText, true}};
  for (const auto& c : cases) {
    layoutkit::FakeDocument doc(c.output);
    PageBuilder b(12240, 15840, &doc);
    MakeProportional(b.Font());
    // Per column, top to bottom: heading, first and last cell, twice.
    std::vector<std::vector<std::string>> expected(3);
    for (int column = 0; column < 3; ++column) {
      const int x = 400 + 4000 * column;
      for (int section = 0; section < 2; ++section) {
        const int top = 1700 + 3000 * section;
        const std::string heading = std::string(words[column]) + (section ? " later" : " early") + " heading";
        b.AddRun(platform::Utf8ToUtf16(heading), x + 600, top - 200, kSize);
        expected[column].push_back(heading);
        for (int y = top; y <= top + 2000; y += 500) b.AddRule(x, y, x + 3400, y, 10);
        for (int rx : {x, x + 1700, x + 3400}) b.AddRule(rx, top, rx, top + 2000, 10);
        for (int row = 0; row < 4; ++row) {
          const std::string cell = std::string(words[column]) + "cell" + std::to_string(section) + std::to_string(row);
          b.AddLine(platform::Utf8ToUtf16(cell), x + 100, top + 350 + 500 * row);
          b.AddLine(u"value", x + 1800, top + 350 + 500 * row);
          if (row == 0 || row == 3) expected[column].push_back(cell);
        }
      }
    }
    const std::string text = Analyse(b);
    const auto at = [&](const std::string& s) { return text.find(s); };
    for (int column = 0; column < 3; ++column)
      for (size_t k = 0; k < expected[column].size(); ++k) {
        const std::string& item = expected[column][k];
        ASSERT_NE(at(item), std::string::npos) << c.output << " " << item << "\n" << text;
        if (column > 0) {
          for (const std::string& earlier : expected[column - 1])
            EXPECT_LT(at(earlier), at(item)) << c.output << " " << item << "\n" << text;
        }
        if (c.headingsInPlace && k > 0) {
          EXPECT_LT(at(expected[column][k - 1]), at(item))
              << c.output << " " << item << "\n" << text << layoutkit::DumpDomain(b.Page());
        }
      }
  }
}

// A grammar set in fixed pitch down a whole page: rule names on the left, a
// column of colons and bars, and the alternatives; a name stands only on its
// rule's first line, but every line left of the wide gap before the
// alternatives shares its baseline with one right of it. Every output reads
// the listing line by line, not the names and bars first and then the
// alternatives.
TEST(ReadingOrder, GrammarListingIsReadLineByLine) {
  const struct {
    const char16_t* name;
    std::vector<std::u16string> alternatives;
  } rules[] = {
      {u"file", {u"item_list"}},
      {u"item_list", {u"/* empty */", u"item_list item"}},
      {u"item", {u"function_declaration ';'", u"function_definition ';'", u"override_declaration",
                 u"replace_declaration", u"include_declaration", u"line_declaration"}},
      {u"function_header", {u"function_identifier function_argument", u"function_identifier"}},
      {u"box_expression_with_defs", {u"box_expression_with_wheres", u"'let' var_definition in_box"}},
      {u"function_body", {u"box_expression_with_defs"}},
  };
  for (int output : {kOutputEpub, kOutputText, kOutputWord}) {
    layoutkit::FakeDocument doc(output);
    PageBuilder b(12240, 15840, &doc);
    FixtureFont mono("Fixture Mono");  // every letter 500/1000 em: 100 twips a letter
    std::vector<std::string> expected;
    int baseline = 1700;
    for (const auto& rule : rules) {
      for (size_t k = 0; k < rule.alternatives.size(); ++k) {
        if (k == 0) b.AddRun(rule.name, kLeft, baseline, kSize, nullptr, &mono);
        b.AddRun(k == 0 ? u":" : u"|", kLeft + 2600, baseline, kSize, nullptr, &mono);
        b.AddRun(rule.alternatives[k], kLeft + 3200, baseline, kSize, nullptr, &mono);
        expected.push_back((k == 0 ? platform::Utf16ToUtf8(rule.name) + " : " : std::string("| ")) +
                           platform::Utf16ToUtf8(rule.alternatives[k]));
        baseline += kOrderPitch;
      }
      baseline += kOrderPitch;
    }
    // Whether a space parts a name from its colon is the word gaps' matter.
    const auto spaceless = [](std::string s) {
      s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
      return s;
    };
    const std::string text = spaceless(Analyse(b));
    size_t at = 0;
    for (const std::string& line : expected) {
      const size_t found = text.find(spaceless(line), at);
      EXPECT_NE(found, std::string::npos) << output << " " << line << "\n" << text << layoutkit::DumpDomain(b.Page());
      if (found != std::string::npos) at = found;
    }
  }
}

// A list set in two columns on one grid of baselines, in fixed pitch, each
// column with a blank row of its own (a group ends at a different height in
// each): the columns run on independently and are read one after the
// other, unlike a listing whose blank rows cross the gap.
TEST(ReadingOrder, ListInTwoColumnsWithBlankRowsOfTheirOwnIsReadDown) {
  const auto column = [](const char* word, size_t blankAfter) {
    std::vector<std::u16string> lines;
    for (int k = 0; k < 8; ++k) {
      if (static_cast<size_t>(k) == blankAfter) lines.push_back(u"");
      lines.push_back(platform::Utf8ToUtf16(std::string(word) + " entry number " + std::to_string(k) + " of it"));
    }
    return lines;
  };
  for (int output : {kOutputEpub, kOutputText}) {
    layoutkit::FakeDocument doc(output);
    PageBuilder b(12240, 15840, &doc);
    FixtureFont mono("Fixture Mono");
    int baseline = 1700;
    for (const std::u16string& l : column("leftcol", 3)) {
      if (!l.empty()) b.AddRun(l, kLeft, baseline, kSize, nullptr, &mono);
      baseline += kOrderPitch;
    }
    baseline = 1700;
    for (const std::u16string& l : column("rightcol", 5)) {
      if (!l.empty()) b.AddRun(l, kLeft + 3400, baseline, kSize, nullptr, &mono);
      baseline += kOrderPitch;
    }
    const std::string text = Analyse(b);
    ASSERT_NE(text.find("leftcol entry number 7"), std::string::npos) << output << "\n" << text;
    EXPECT_LT(text.find("leftcol entry number 7"), text.find("rightcol entry number 0"))
        << output << "\n" << text << layoutkit::DumpDomain(b.Page());
  }
}

// A ruled table between two paragraphs of one flow: plain text and
// positioned HTML, which anchor nothing in the flow, read it between them,
// where a book anchors it, not before or after the page's text.
TEST(ReadingOrder, PlainTextReadsATableBetweenParagraphsInPlace) {
  for (int output : {kOutputText, kOutputHtml}) {
    layoutkit::FakeDocument doc(output);
    PageBuilder b(12240, 15840, &doc);
    MakeProportional(b.Font());
    AddLines(b, kLeftColumn, kLeft, 1800);
    const int top = 1800 + 7 * kOrderPitch;
    for (int y = top; y <= top + 2000; y += 500) b.AddRule(kLeft, y, kLeft + 3400, y, 10);
    for (int x : {kLeft, kLeft + 1700, kLeft + 3400}) b.AddRule(x, top, x, top + 2000, 10);
    for (int row = 0; row < 4; ++row) {
      b.AddLine(row == 0 ? u"upper cell" : row == 3 ? u"lower cell" : u"middle cell", kLeft + 100,
                top + 350 + 500 * row);
      b.AddLine(u"value", kLeft + 1800, top + 350 + 500 * row);
    }
    AddLines(b, kRightColumn, kLeft, top + 2600);
    const std::string text = Analyse(b, false);
    const auto at = [&](const char* s) { return text.find(s); };
    ASSERT_NE(at("upper cell"), std::string::npos) << output << "\n" << text;
    EXPECT_LT(at("instead of down here"), at("upper cell")) << output << "\n" << text << layoutkit::DumpDomain(b.Page());
    EXPECT_LT(at("lower cell"), at("omega words")) << output << "\n" << text;
  }
}

// Plain text reads the blocks under the flow's last line after it. Cells of
// a table without rules that stand as blocks of their own (an office
// suite's short labels, each level with the middle of its description of
// one or more lines) come in page order column by column; they are read row
// by row, a label before its description and both before the next label.
// Two columns of paragraphs stay column by column, whether their blocks do
// not pair off or stand level two by two.
TEST(ReadingOrder, PlainTextReadsCellsStandingAsBlocksRowByRow) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, RECT>> blocks;  // in page order
    std::vector<std::string> read;
  } cases[] = {
      {"labels beside their descriptions",
       {{"label1", RECT{1000, 2400, 2500, 2600}},
        {"label2", RECT{1000, 3300, 2500, 3500}},
        {"label3", RECT{1000, 4300, 2500, 4500}},
        {"desc1", RECT{4000, 2400, 9000, 2600}},
        {"desc2", RECT{4000, 3000, 9000, 3800}},
        {"desc3", RECT{4000, 4200, 9000, 4600}},
        {"after", RECT{1000, 5000, 9000, 5600}}},
       {"label1", "desc1", "label2", "desc2", "label3", "desc3", "after"}},
      {"two columns of paragraphs",
       {{"left1", RECT{1000, 2400, 4500, 3400}},
        {"left2", RECT{1000, 3600, 4500, 4600}},
        {"right1", RECT{5000, 2400, 9000, 4000}},
        {"right2", RECT{5000, 4200, 9000, 4600}}},
       {"left1", "left2", "right1", "right2"}},
      {"two columns of paragraphs level two by two",
       {{"left1", RECT{1000, 2400, 4500, 3400}},
        {"left2", RECT{1000, 3600, 4500, 4600}},
        {"right1", RECT{5000, 2400, 9000, 3400}},
        {"right2", RECT{5000, 3600, 9000, 4600}}},
       {"left1", "left2", "right1", "right2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layoutkit::FakeDocument doc(kOutputText);
    PageBuilder b(12240, 15840, &doc);
    AddNamedBlock(b, doc, "flow", RECT{1000, 1000, 9000, 2000})->mainFlow = 1;
    for (const auto& [name, box] : c.blocks) AddNamedBlock(b, doc, name, box);
    layout::ReadBlocksInFlow(b.Page());
    std::vector<std::string> read;
    const auto* flow = static_cast<const PDFObjectDomain*>(b.Page().GetAt(0));
    for (int i = 0; i < flow->GetCount(); ++i)
      if (flow->GetAt(i)->GetType() == kTypeDomain)
        read.push_back(platform::Utf16ToUtf8(
            static_cast<const PDFTextRun*>(static_cast<const PDFObjectDomain*>(flow->GetAt(i))->GetAt(0))->text));
    EXPECT_EQ(read, c.read);
  }
}

// A name standing as a block of its own beside a description whose lines
// the flow took in (a borderless table's row) is read before the
// description, as a book anchors it, when it stands level with the
// description's lines; a name level with none of them is read where it
// stands.
TEST(ReadingOrder, PlainTextReadsANameBeforeTheFlowLinesBesideIt) {
  struct Case {
    const char* name;
    RECT box;
    std::vector<std::string> read;
  } cases[] = {
      {"level with the middle of two lines", RECT{1000, 1420, 2500, 1620}, {"flow", "name", "desc1", "desc2"}},
      {"under the first of them", RECT{1000, 1600, 2500, 1800}, {"flow", "desc1", "name", "desc2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layoutkit::FakeDocument doc(kOutputText);
    PageBuilder b(12240, 15840, &doc);
    PDFObjectDomain* flow = AddNamedBlock(b, doc, "flow", RECT{1000, 1000, 9000, 1200});
    flow->mainFlow = 1;
    for (const auto& [text, y] : {std::pair{u"desc1", 1500}, std::pair{u"desc2", 1740}}) {
      PDFTextRun* r = b.AddRun(text, 4000, y, kSize, flow);
      r->quad = RectToQuad(RECT{4000, y - 160, 9000, y + 40});
    }
    flow->UpdateBounds(false);
    AddNamedBlock(b, doc, "name", c.box);
    layout::ReadBlocksInFlow(b.Page());
    std::vector<std::string> read;
    for (int i = 0; i < flow->GetCount(); ++i) {
      const PDFObject* o = flow->GetAt(i);
      if (o->GetType() == kTypeDomain) o = static_cast<const PDFObjectDomain*>(o)->GetAt(0);
      read.push_back(platform::Utf16ToUtf8(static_cast<const PDFTextRun*>(o)->text));
    }
    EXPECT_EQ(read, c.read);
  }
}

// A page whose text runs right to left reads the blocks of a row from the
// right: two blocks side by side, two columns under a heading across them,
// and a heading set beside the last line of the block above it (its row,
// though the heading lies left of that block) come out mirrored against
// the same page in a left-to-right script.
TEST(ReadingOrder, APageReadFromTheRightReadsItsRowsFromTheRight) {
  struct Block {
    const char* key;
    RECT box;
  };
  const struct {
    const char* name;
    std::vector<Block> blocks;  // in the page's list order
    std::vector<std::string> ltr, rtl;
  } cases[] = {
      {"a row of two blocks",
       {{"left", RECT{1000, 1000, 4000, 2000}}, {"right", RECT{6000, 1000, 9000, 2000}}},
       {"left", "right"},
       {"right", "left"}},
      {"two columns under a heading",
       {{"left", RECT{1000, 1000, 4000, 4000}}, {"right", RECT{6000, 1000, 9000, 4000}},
        {"heading", RECT{1000, 500, 9000, 800}}},
       {"heading", "left", "right"},
       {"heading", "right", "left"}},
      {"a heading beside the last line above it",
       {{"below", RECT{1000, 2400, 9000, 3000}}, {"heading", RECT{2000, 1900, 5000, 2100}},
        {"right", RECT{6000, 1000, 9000, 2000}}},
       {"heading", "right", "below"},
       {"right", "heading", "below"}},
  };
  // Each block's lines in a left-to-right and in a right-to-left script.
  const std::vector<std::pair<std::string, std::string>> words = {
      {"left", "\u064A\u0633\u0627\u0631"},
      {"right", "\u064A\u0645\u064A\u0646"},
      {"heading", "\u0639\u0646\u0648\u0627\u0646"},
      {"below", "\u0641\u0642\u0631\u0629"}};
  const auto word = [&](const std::string& key, bool rtl) {
    for (const auto& w : words)
      if (w.first == key) return rtl ? w.second : w.first;
    return key;
  };
  for (const auto& c : cases)
    for (const bool rtl : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (rtl ? " right to left" : " left to right"));
      layoutkit::FakeDocument doc(kOutputEpub);
      PageBuilder b(12240, 15840, &doc);
      for (const Block& block : c.blocks) AddNamedBlock(b, doc, word(block.key, rtl).c_str(), block.box);
      EXPECT_EQ(layout::ReadsRightToLeft(b.Page()), rtl);
      layout::OrderBlocksForReading(b.Page());
      std::vector<std::string> expected;
      for (const std::string& key : rtl ? c.rtl : c.ltr) expected.push_back(word(key, rtl));
      EXPECT_EQ(BlockNames(b.Page()), expected);
    }
}
