// The Word writer: stories and property runs, formatting records, the text
// flow with fields and bookmarks, text boxes and tables, and the file as a
// whole read back through olefile.
#include "writers/doc_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "doc_test_files.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "writers/doc_writer_format.h"

namespace {

using doc_test::Block;
using doc_test::PairFc;
using doc_test::PairLcb;
using doc_test::U16;
using doc_test::U32;

// (opcode, operand) of each sprm of a property list.
std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> Sprms(const std::vector<std::uint8_t>& bytes,
                                                                       std::size_t from = 0) {
  std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> out;
  std::size_t at = from;
  while (at + 2 <= bytes.size()) {
    const std::uint16_t op = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
    at += 2;
    std::size_t n;
    switch (op >> 13) {
      case 0: case 1: n = 1; break;
      case 2: case 4: case 5: n = 2; break;
      case 3: n = 4; break;
      case 7: n = 3; break;
      default:  // variable: a length byte (two for sprmTDefTable)
        if (op == 0xD608) {
          n = static_cast<std::size_t>(bytes[at] | bytes[at + 1] << 8) + 1;
        } else {
          n = static_cast<std::size_t>(bytes[at]) + 1;
        }
    }
    out.push_back({op, std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(at),
                                                 bytes.begin() + static_cast<long>(std::min(at + n, bytes.size())))});
    at += n;
  }
  return out;
}

bool HasSprm(const std::vector<std::uint8_t>& bytes, std::uint16_t op, std::size_t from = 0) {
  for (const auto& s : Sprms(bytes, from))
    if (s.first == op) return true;
  return false;
}

std::vector<std::uint8_t> Operand(const std::vector<std::uint8_t>& bytes, std::uint16_t op, std::size_t from = 0) {
  for (const auto& s : Sprms(bytes, from))
    if (s.first == op) return s.second;
  return {};
}

std::u16string StoryString(const DocWriterText& story) {
  std::u16string s;
  for (std::int32_t i = 0; i < story.GetCount(); ++i) s += story.UnitAt(i);
  return s;
}

MSWordCharFormat Format(const char* font = "Times New Roman", const char* link = nullptr) {
  MSWordCharFormat f;
  std::strncpy(f.fontName, font, sizeof f.fontName - 1);
  f.size = 24;
  f.link = link;
  return f;
}

MSWordParagraphFormat Paragraph(int left, int top, int right, int bottom) {
  MSWordParagraphFormat p;
  p.left = left, p.top = top, p.right = right, p.bottom = bottom;
  return p;
}

MSWordTextBox DocTextBox(int left, int top, int right, int bottom) {
  MSWordTextBox b;
  b.left = b.innerLeft = left;
  b.top = b.innerTop = top;
  b.right = b.innerRight = right;
  b.bottom = b.innerBottom = bottom;
  return b;
}

class DocWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_.SetWallMicroseconds(1700000000000000LL);
    writer_.SetClock(&clock_);
    path_ = dir_.path() + "/out.doc";
  }
  void Begin() {
    ASSERT_TRUE(writer_.BeginDocument(platform::Utf8ToUtf16(path_).c_str(), 0));
  }
  void Page() { writer_.BeginPage(12240, 15840, 1417, 1417, 720, 1417); }
  void Write(const std::u16string& text) { writer_.WriteText(text.c_str()); }
  // Ends the document and reads the FIB and the table stream.
  void End() {
    ASSERT_TRUE(writer_.EndDocument());
    word_ = doc_test::ReadStream(path_, "WordDocument");
    table_ = doc_test::ReadStream(path_, "1Table");
    ASSERT_GE(word_.size(), 1024u);
  }

  platform::TempFolder dir_{"doc-test-"};
  platform::ManualClock clock_;
  DocWriter writer_;
  std::string path_;
  std::string word_, table_;
};

TEST(DocWriterTextTest, PagesRunsAndSections) {
  DocWriterText story;
  const std::u16string units(256, u'a');
  ASSERT_TRUE(story.AppendText(units.c_str(), true));
  std::vector<std::uint8_t> out;
  story.WriteText(out);
  EXPECT_EQ(out.size(), 512u);
  ASSERT_TRUE(story.AppendText(u"\tb", true));
  ASSERT_TRUE(story.AppendText(u"\t", false));
  out.clear();
  story.WriteText(out);
  EXPECT_EQ(out.size(), 518u);
  EXPECT_EQ(story.UnitAt(256), u' ');
  EXPECT_EQ(story.UnitAt(258), u'\t');

  auto run = [](int first, int limit, std::uint8_t sprm, bool mark = false) {
    std::unique_ptr<PropertyRun> r(new PropertyRun);
    r->bytes = {0, 0x35, 0x08, sprm};
    r->first = first, r->limit = limit, r->flagA = mark;
    return r;
  };
  story.AddCharacterRun(run(0, 2, 0x81));
  story.AddCharacterRun(run(2, 5, 0x81, true));  // merged, now a mark run
  story.AddCharacterRun(run(5, 6, 0x81));        // never merged into a mark run
  story.AddCharacterRun(run(6, 7, 0x00));
  ASSERT_EQ(story.CharacterRuns().size(), 3u);
  EXPECT_EQ(story.CharacterRuns()[0]->limit, 5);
  EXPECT_EQ(story.CharacterRuns()[0]->bytes[0], 3);

  story.BeginParagraphRun();
  story.EndParagraphRun();
  EXPECT_EQ(story.ParagraphRuns().back()->bytes.size(), 22u);

  // A page size without a paper code still gets every other section sprm.
  story.BeginSection(60000, 60000, 10, 20, 30, 40);
  story.EndSection();
  const std::vector<std::uint8_t>& sep = story.SectionRuns().back()->bytes;
  EXPECT_FALSE(HasSprm(sep, 0x5026));
  EXPECT_FALSE(HasSprm(sep, 0x301D));
  for (std::uint16_t op : {0x3012, 0x501C, 0xB01F, 0xB020, 0xB021, 0xB022, 0x9023, 0x9024, 0xB025})
    EXPECT_TRUE(HasSprm(sep, op)) << std::hex << op;
  // Wider than the 16-bit field: the largest page instead of a wrapped value.
  EXPECT_EQ(Operand(sep, 0xB01F), (std::vector<std::uint8_t>{0xC0, 0x7B}));
  story.BeginSection(15840, 12240, 0, 0, 0, 0);  // A4-ish letter turned
  story.EndSection();
  EXPECT_EQ(Operand(story.SectionRuns().back()->bytes, 0x301D), std::vector<std::uint8_t>{2});
}

TEST(DocWriterFormatTest, ColourIndex) {
  const struct {
    COLORREF color;
    int ico;
  } cases[] = {{0x00FF0000, 2}, {0x00C0C0C0, 16}, {0x00606060, 15}, {0x0000003F, 1}, {0x00000040, 0}, {0x000080FF, 0}};
  for (const auto& c : cases) EXPECT_EQ(LookupWordColorIndex(c.color, nullptr), c.ico) << std::hex << c.color;
  bool exact = true;
  EXPECT_EQ(LookupWordColorIndex(0x00606060, &exact), 15);
  EXPECT_FALSE(exact);
}

TEST_F(DocWriterTest, CharacterPropertiesAndFonts) {
  Begin();
  Page();
  MSWordCharFormat f = Format("Arial");
  f.color = 0x000080FF;  // orange: no colour index, the colour itself
  f.size = static_cast<int>(0x80000000u);
  f.bold = 1;
  writer_.SetCharFormat(&f);
  Write(u"x");
  EXPECT_EQ(writer_.Fonts().size(), 3u);
  const std::vector<std::uint8_t>& bytes = writer_.StoryText(0).CharacterRuns().back()->bytes;
  EXPECT_FALSE(HasSprm(bytes, 0x2A42, 1));
  EXPECT_FALSE(HasSprm(bytes, 0x4A43, 1));
  EXPECT_FALSE(HasSprm(bytes, 0x4A61, 1));
  EXPECT_EQ(Operand(bytes, 0x6870, 1), (std::vector<std::uint8_t>{0xFF, 0x80, 0x00, 0}));
  EXPECT_EQ(Operand(bytes, 0x4A4F, 1), (std::vector<std::uint8_t>{2, 0}));
  EXPECT_EQ(Operand(bytes, 0x0835, 1), std::vector<std::uint8_t>{0x81});
  EXPECT_EQ(bytes[0], bytes.size() - 1);

  const MSWordCharFormat wing = Format("Wingdings 2");
  writer_.SetCharFormat(&wing);
  ASSERT_EQ(writer_.Fonts().size(), 4u);
  EXPECT_EQ(writer_.Fonts().back().name, u" Wingdings 2");
  EXPECT_EQ((writer_.Fonts().back().flags >> 4) & 7, 2);
  writer_.SetCharFormat(&wing);
  EXPECT_EQ(writer_.Fonts().size(), 4u);
  writer_.EndPage(true);
  End();
  // The font table holds the four entries.
  EXPECT_EQ(U16(Block(word_, table_, 15), 0), 4u);
}

TEST_F(DocWriterTest, EmptyDocumentGetsOneParagraphMark) {
  Begin();
  End();
  EXPECT_EQ(U16(word_, 0), 0xA5ECu);
  EXPECT_EQ(U32(word_, 76), 1u);     // ccpText
  EXPECT_EQ(U32(word_, 28), 1026u);  // fcMac
  EXPECT_LE(U32(word_, 64), word_.size());  // cbMac; the stream is padded to 4096 bytes
  EXPECT_EQ(PairLcb(word_, 12), 12u);  // one CHPX page
  EXPECT_EQ(PairLcb(word_, 13), 12u);  // one PAPX page
  EXPECT_EQ(PairLcb(word_, 0), 158u);
  EXPECT_EQ(PairLcb(word_, 31), 500u);
  EXPECT_EQ(PairLcb(word_, 33), 21u);
  const std::string assoc = Block(word_, table_, 32);
  EXPECT_EQ(U16(assoc, 2), 18u);
  EXPECT_EQ(U16(assoc, 10), 0u);  // no title
  const std::vector<int> set = {0, 1, 6, 12, 13, 15, 16, 21, 22, 23, 31, 32, 33, 40, 50, 56, 57, 75, 87};
  for (int k = 0; k < 93; ++k) {
    if (std::find(set.begin(), set.end(), k) != set.end()) continue;
    EXPECT_EQ(PairFc(word_, k), 0u) << k;
    EXPECT_EQ(PairLcb(word_, k), 0u) << k;
  }
  const std::string streams = doc_test::ListStreams(path_);
  EXPECT_EQ(streams.find("Data"), std::string::npos) << streams;
  EXPECT_NE(streams.find("CompObj"), std::string::npos) << streams;
}

TEST_F(DocWriterTest, LinksFieldsAndPageBookmarks) {
  Begin();
  writer_.SetTitle(u"The title");
  Page();
  const MSWordParagraphFormat atOrigin = Paragraph(0, 0, 2000, 300);
  ASSERT_TRUE(writer_.BeginParagraph(&atOrigin));
  const MSWordCharFormat inside = Format("Arial", "bkm://bkmpage0");
  const MSWordCharFormat insideAgain = Format("Arial", "BKM://BKMPAGE0");
  const MSWordCharFormat outside = Format("Arial", "http://example.org/");
  const MSWordCharFormat plain = Format("Arial");
  writer_.SetCharFormat(&inside);
  Write(u"a");
  writer_.SetCharFormat(&insideAgain);
  Write(u"b");
  writer_.SetCharFormat(&outside);
  Write(u"c");
  writer_.SetCharFormat(&plain);
  Write(u"\u00AD");
  Write(u"d\u00ADe\t");
  writer_.EndParagraph(false);
  const std::vector<std::uint8_t>& frame = writer_.StoryText(0).ParagraphRuns().back()->bytes;
  EXPECT_EQ(Operand(frame, 0x8418), (std::vector<std::uint8_t>{1, 0}));
  EXPECT_EQ(Operand(frame, 0x8419), (std::vector<std::uint8_t>{1, 0}));
  // Off the page: refused.
  const MSWordParagraphFormat left = Paragraph(-500, 100, -10, 300);
  EXPECT_FALSE(writer_.BeginParagraph(&left));
  MSWordParagraphFormat sideways = Paragraph(0, 0, 10, 10);
  sideways.direction = 3;
  EXPECT_FALSE(writer_.BeginParagraph(&sideways));
  writer_.EndPage(true);
  const std::u16string expected = u"\x13 HYPERLINK \\l \"bkmpage0\" \x14" u"ab\x15\x13 HYPERLINK \"http://example.org/\" "
                                  u"\x14" u"c\x15\x1F" u"d\u00AD" u"e \r\r";
  EXPECT_EQ(StoryString(writer_.StoryText(0)), expected);
  const std::int32_t count = writer_.StoryText(0).GetCount();
  End();

  const std::string fields = Block(word_, table_, 16);
  ASSERT_EQ(fields.size(), 7u * 4 + 6u * 2);
  EXPECT_EQ(U32(fields, 4), 26u);  // the separator after the 25-unit instruction
  EXPECT_EQ(U16(fields, 28), 0x5813u);
  EXPECT_EQ(U16(fields, 28 + 2 * 2), 0x8C15u);
  const std::string names = Block(word_, table_, 21);
  EXPECT_EQ(U16(names, 2), 1u);
  EXPECT_EQ(U16(names, 6), 8u);
  EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(names.data() + 8), 8)),
            "bkmpage0");
  EXPECT_EQ(Block(word_, table_, 22).substr(0, 4), std::string(4, '\0'));
  EXPECT_EQ(U32(Block(word_, table_, 23), 0), static_cast<std::uint32_t>(count));
  const std::string assoc = Block(word_, table_, 32);
  EXPECT_EQ(U16(assoc, 10), 9u);
}

// Strings longer than their fields keep what the field holds instead of
// wrapping its count.
TEST_F(DocWriterTest, LongTitleIsCutToItsFields) {
  Begin();
  const std::u16string title(70000, u'T');
  writer_.SetTitle(title.c_str());
  End();
  const std::string assoc = Block(word_, table_, 32);
  EXPECT_EQ(U16(assoc, 10), 65535u);
  EXPECT_EQ(assoc.size(), 6u + 18 * 2 + 2 * 65535u);
  const std::string summary = doc_test::ReadStream(path_, "\x05SummaryInformation");
  EXPECT_NE(summary.find(std::string(1023, 'T') + '\0'), std::string::npos);
  EXPECT_EQ(summary.find(std::string(1024, 'T')), std::string::npos);
}

TEST_F(DocWriterTest, GroupsFlowParagraphsAndNoBreakKeepsTheMark) {
  Begin();
  Page();
  writer_.BeginGroup(1000, 2000, 5000, 4000);
  MSWordParagraphFormat p = Paragraph(1000, 2500, 5000, 2800);
  p.alignment = 1;
  p.leftIndent = 100;
  ASSERT_TRUE(writer_.BeginParagraph(&p));
  Write(u"x");
  writer_.EndParagraph(true);
  EXPECT_EQ(StoryString(writer_.StoryText(0)), u"x");
  const std::vector<std::uint8_t>& run = writer_.StoryText(0).GetParagraphRun()->bytes;
  EXPECT_EQ(Operand(run, 0x2461), std::vector<std::uint8_t>{1});
  EXPECT_EQ(Operand(run, 0x845E), (std::vector<std::uint8_t>{100, 0}));
  EXPECT_FALSE(HasSprm(run, 0x8418));
  writer_.EndGroup();
  writer_.EndPage(true);
  End();
}

TEST_F(DocWriterTest, TextBoxStoryAndFinalMark) {
  Begin();
  Page();
  MSWordTextBox box = DocTextBox(1000, 1000, 4000, 3000);
  EXPECT_EQ(writer_.BeginTextBox(&box), 1026);
  writer_.EndTextBox();
  EXPECT_EQ(StoryString(writer_.StoryText(DocWriter::kTextBoxStory)), u"\r\r");
  EXPECT_EQ(writer_.BeginTextBox(nullptr), -1);
  writer_.EndPage(true);
  End();
  const std::uint32_t ccpText = U32(word_, 76), ccpTxbx = U32(word_, 100);
  EXPECT_GT(ccpTxbx, 0u);
  const std::string clx = Block(word_, table_, 33);
  EXPECT_EQ(U32(clx, 9), ccpText + ccpTxbx + 1);
  EXPECT_EQ(PairLcb(word_, 40), 4u * 2 + 26u);  // one drawing anchor
  EXPECT_GT(PairLcb(word_, 56), 0u);
  EXPECT_GT(PairLcb(word_, 50), 0u);
}

// Boxes anchored in a paragraph get their shapes there and their texts
// after the page's flow, several shapes before the first text: each shape
// points at its own text (its place among the text box stories), not all
// at the story that comes next when the shape is made.
TEST_F(DocWriterTest, ShapesMadeBeforeTheirTextsPointAtTheirOwnText) {
  Begin();
  Page();
  MSWordTextBox box = DocTextBox(1000, 1000, 4000, 3000);
  writer_.BeginGroup(1000, 1000, 9000, 9000);
  std::vector<int> spids;
  for (int k = 0; k < 3; ++k) spids.push_back(writer_.BeginTextBox(&box));
  writer_.EndGroup();
  const std::vector<std::u16string> texts = {u"first", u"second", u"third"};
  for (int k = 0; k < 3; ++k) {
    box.id = spids[k];
    writer_.BeginTextBox(&box);
    const MSWordParagraphFormat p = Paragraph(1000, 1000, 4000, 1300);
    ASSERT_TRUE(writer_.BeginParagraph(&p));
    Write(texts[k]);
    writer_.EndParagraph(true);
    writer_.EndTextBox();
  }
  EXPECT_EQ(StoryString(writer_.StoryText(DocWriter::kTextBoxStory)), u"first\r\rsecond\r\rthird\r\r");
  for (int k = 0; k < 3; ++k) {
    const OfficeDrawingShape* shape = nullptr;
    for (const auto& s : writer_.Drawing().Shapes())
      if (static_cast<int>(s->spid) == spids[k]) shape = s.get();
    ASSERT_NE(shape, nullptr) << k;
    const std::string primary(shape->primary.begin(), shape->primary.end());
    std::int32_t textId = -1;
    for (std::size_t at = 0; at + 6 <= primary.size(); at += 6)
      if (U16(primary, at) == 0x0080) textId = static_cast<std::int32_t>(U32(primary, at + 2));
    EXPECT_EQ(textId, (k + 1) * 65536) << k;
    EXPECT_EQ(shape->clientTextbox, (k + 1) * 65536) << k;
  }
  writer_.EndPage(true);
  End();
}

TEST_F(DocWriterTest, TableRowProperties) {
  Begin();
  Page();
  writer_.BeginTable(500, 600);
  writer_.BeginRow();
  writer_.EndRow(200, false);  // no cells: a bare row mark
  EXPECT_EQ(writer_.StoryText(0).UnitAt(writer_.StoryText(0).GetCount() - 1), 7);
  EXPECT_FALSE(HasSprm(writer_.StoryText(0).GetParagraphRun()->bytes, 0xD608));
  const std::vector<std::uint8_t>& mark = writer_.StoryText(0).CharacterRuns().back()->bytes;
  EXPECT_EQ(Operand(mark, 0x4A43, 1), (std::vector<std::uint8_t>{24, 0}));

  writer_.BeginRow();
  MSWordTableCell first, second;
  first.left = 0, first.right = 1000;
  first.borderPresent[1] = true;
  first.borderWidth[1] = 20;
  first.borderColor[1] = 0x000000FF;
  second.left = 1000, second.right = 2500;
  // The page model marks a side without a rule present, with no width: no
  // border is drawn there (a reader would draw a black hairline).
  second.borderPresent[1] = true;
  second.borderColor[1] = 0x00FFFFFF;
  writer_.BeginCell();
  writer_.EndCell(&first);
  writer_.BeginCell();
  writer_.EndCell(&second);
  writer_.EndRow(300, true);
  writer_.EndTable();
  const std::vector<std::uint8_t>& row = writer_.StoryText(0).ParagraphRuns().back()->bytes;
  const std::vector<std::uint8_t> def = Operand(row, 0xD608);
  ASSERT_EQ(def.size(), 2u + 1 + 2 * 3 + 20 * 2);
  EXPECT_EQ(def[2], 2);                                                             // itcMac
  EXPECT_EQ(std::vector<std::uint8_t>(def.begin() + 9 + 4, def.begin() + 9 + 8),  // brcTop of the first cell
            (std::vector<std::uint8_t>{8, 1, 6, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(def.begin() + 29 + 4, def.begin() + 29 + 8), std::vector<std::uint8_t>(4, 0));
  EXPECT_TRUE(HasSprm(row, 0xD61A));
  EXPECT_EQ(Operand(row, 0x9407), (std::vector<std::uint8_t>{0xD4, 0xFE}));  // -300, exact
  EXPECT_EQ(Operand(row, 0x940E), (std::vector<std::uint8_t>{0xF4, 0x01}));
  EXPECT_EQ(Operand(row, 0x360D), (std::vector<std::uint8_t>{0x90}));
  writer_.EndPage(true);
  End();
}

// A table framed by a text box is that box's text, whether the box is drawn
// in a group's flow or outside any: the box keeps it at its place on the
// page, and its cells are measured from the box's text. A reader places no
// table on the page from inside a box, so only a table outside any box is
// positioned on the page.
TEST_F(DocWriterTest, TableInATextBoxIsTheBoxsText) {
  Begin();
  Page();
  struct Case {
    const char* name;
    bool inGroup;
    int boxId;  // -2: no box
    int story;
    bool positioned;
    unsigned cellLeft, cellRight;
  };
  const Case cases[] = {
      {"box drawn in a group's flow", true, -1, 5, false, 2000u - 2100u, 5000u - 2100u},
      {"box of a text-box domain", false, 7, 5, false, 2000u - 2100u, 5000u - 2100u},
      {"no box", false, -2, 0, true, 0, 3000},
  };
  for (const Case& c : cases) {
    if (c.inGroup) writer_.BeginGroup(1417, 1417, 10823, 14423);
    MSWordTextBox box;
    box.left = box.innerLeft = 2000, box.top = box.innerTop = 3000;
    box.right = box.innerRight = 5000, box.bottom = box.innerBottom = 4000;
    box.insetLeft = 100;
    box.id = c.boxId;
    if (c.boxId != -2) writer_.BeginTextBox(&box);
    writer_.BeginTable(2000, 3000);
    writer_.BeginRow();
    MSWordTableCell cell;
    cell.left = 0, cell.right = 3000;
    writer_.BeginCell();
    writer_.EndCell(&cell);
    writer_.EndRow(300, true);
    writer_.EndTable();
    const std::vector<std::uint8_t> row = writer_.StoryText(c.story).ParagraphRuns().back()->bytes;
    if (c.boxId != -2) writer_.EndTextBox();
    if (c.inGroup) writer_.EndGroup();
    EXPECT_EQ(HasSprm(row, 0x360D), c.positioned) << c.name;
    EXPECT_EQ(HasSprm(row, 0x940F), c.positioned) << c.name;
    if (c.positioned) EXPECT_EQ(Operand(row, 0x940F), (std::vector<std::uint8_t>{0xB8, 0x0B})) << c.name;
    const std::vector<std::uint8_t> def = Operand(row, 0xD608);
    ASSERT_GE(def.size(), 7u) << c.name;
    EXPECT_EQ(U16(std::string(def.begin(), def.end()), 3), c.cellLeft & 0xFFFF) << c.name;
    EXPECT_EQ(U16(std::string(def.begin(), def.end()), 5), c.cellRight & 0xFFFF) << c.name;
  }
  writer_.EndPage(true);
  End();
}

// A table in the page's flow, as the emitter writes it (framed by a box drawn
// in the flow): the table is the box's text, and the paragraph it
// interrupted goes on in the flow around the box's anchor; the cell's own
// group ends inside the cell, a box anchored in the cell writes its text on
// in the cell, and once the table is done the page's flow goes on flowing
// rather than turning into frames.
TEST_F(DocWriterTest, FlowGoesOnAfterATableWithItsCellsApart) {
  Begin();
  Page();
  const MSWordCharFormat f = Format();
  auto text = [&](const char16_t* t) {
    writer_.SetCharFormat(&f);
    Write(t);
  };
  writer_.BeginGroup(1417, 1417, 10823, 14423);
  MSWordParagraphFormat p = Paragraph(1417, 2000, 10000, 2300);
  ASSERT_TRUE(writer_.BeginParagraph(&p));
  text(u"lead");  // the paragraph goes on after the table
  MSWordTextBox tableBox = DocTextBox(2000, 3000, 5000, 4000);
  const int tableBoxId = writer_.BeginTextBox(&tableBox);
  writer_.BeginTable(2000, 3000);
  writer_.BeginRow();
  writer_.BeginCell();
  writer_.BeginGroup(2000, 3000, 5000, 4000);
  ASSERT_TRUE(writer_.BeginParagraph(&p));
  text(u"cell");
  writer_.EndParagraph(false);
  writer_.EndGroup();
  MSWordTextBox anchored = DocTextBox(6000, 3000, 9000, 4000);
  anchored.id = 1030;
  EXPECT_EQ(writer_.BeginTextBox(&anchored), tableBoxId);
  ASSERT_TRUE(writer_.BeginParagraph(&p));
  text(u"boxed");
  writer_.EndParagraph(false);
  writer_.EndTextBox();
  MSWordTableCell cell;
  cell.left = 0, cell.right = 3000;
  writer_.EndCell(&cell);
  writer_.EndRow(300, true);
  writer_.EndTable();
  writer_.EndTextBox();
  Write(u" ");
  text(u"after");
  writer_.EndParagraph(false);
  p.top = 4500;
  ASSERT_TRUE(writer_.BeginParagraph(&p));
  text(u"next");
  writer_.EndParagraph(false);
  writer_.EndGroup();

  const std::u16string main = StoryString(writer_.StoryText(0));
  const std::u16string boxes = StoryString(writer_.StoryText(5));
  EXPECT_NE(main.find(u"lead\b after\rnext\r"), std::u16string::npos) << platform::Utf16ToUtf8(main);
  EXPECT_NE(boxes.find(u"cell\rboxed\a\a"), std::u16string::npos) << platform::Utf16ToUtf8(boxes);
  for (const auto& run : writer_.StoryText(0).ParagraphRuns()) EXPECT_FALSE(HasSprm(run->bytes, 0x8418));
  writer_.EndPage(true);
  End();
}

// The cell mark ends a cell's last paragraph, which keeps its own paragraph
// properties; a paragraph mark before it would add an empty line to the
// cell.
TEST_F(DocWriterTest, TheCellMarkEndsTheCellsLastParagraph) {
  Begin();
  Page();
  const MSWordCharFormat f = Format();
  writer_.BeginTable(500, 600);
  writer_.BeginRow();
  auto cell = [&](std::vector<const char16_t*> texts) {
    writer_.BeginCell();
    writer_.BeginGroup(500, 600, 3500, 1600);
    for (const char16_t* text : texts) {
      MSWordParagraphFormat p = Paragraph(500, 600, 3500, 900);
      p.spaceAfter = 40;
      ASSERT_TRUE(writer_.BeginParagraph(&p));
      writer_.SetCharFormat(&f);
      Write(text);
      writer_.EndParagraph(false);
    }
    writer_.EndGroup();
    MSWordTableCell c;
    c.right = 1000;
    writer_.EndCell(&c);
  };
  cell({u"alone"});
  cell({u"first", u"second"});
  cell({});
  writer_.EndRow(500, true);
  writer_.EndTable();
  const DocWriterText& story = writer_.StoryText(0);
  EXPECT_NE(StoryString(story).find(u"alone\afirst\rsecond\a\a\a"), std::u16string::npos)
      << platform::Utf16ToUtf8(StoryString(story));
  // Each paragraph of text ends at its own mark, with its spacing, in the table.
  std::u16string ends;
  for (const auto& run : story.ParagraphRuns()) {
    if (Operand(run->bytes, 0xA414) != std::vector<std::uint8_t>{40, 0}) continue;
    ends += story.UnitAt(run->limit - 1);
    EXPECT_TRUE(HasSprm(run->bytes, 0x2416)) << run->first;
  }
  EXPECT_EQ(ends, u"\a\r\a");
  // No character run keeps a paragraph mark that is no longer there.
  for (const auto& run : story.CharacterRuns()) {
    if (run->flagA) {
      EXPECT_EQ(story.UnitAt(run->limit - 1), u'\r') << run->first;
    }
  }
  writer_.EndPage(true);
  End();
}

// A row too wide for a disk page keeps its properties in the Data stream.
TEST_F(DocWriterTest, HugeRowPropertiesGoToTheDataStream) {
  Begin();
  Page();
  writer_.BeginTable(0, 0);
  writer_.BeginRow();
  for (int i = 0; i < 30; ++i) {
    MSWordTableCell cell;
    cell.left = 100 * i, cell.right = 100 * (i + 1);
    writer_.BeginCell();
    writer_.EndCell(&cell);
  }
  writer_.EndRow(300, true);
  writer_.EndTable();
  writer_.EndPage(true);
  End();
  const std::string data = doc_test::ReadStream(path_, "Data");
  ASSERT_GT(data.size(), 488u);
  EXPECT_EQ(U16(data, 0), data.size() - 2);
}

TEST_F(DocWriterTest, FailuresLeaveNoFile) {
  EXPECT_FALSE(writer_.BeginDocument(platform::Utf8ToUtf16(dir_.path() + "/missing/out.doc").c_str(), 0));
  EXPECT_FALSE(writer_.EndDocument());

  // The folder goes away before the document is written.
  const std::string folder = dir_.path() + "/gone";
  ASSERT_TRUE(platform::CreateDirectories(folder));
  ASSERT_TRUE(writer_.BeginDocument(platform::Utf8ToUtf16(folder + "/out.doc").c_str(), 0));
  Page();
  writer_.EndPage(true);
  ASSERT_TRUE(platform::RemoveTree(folder));
  EXPECT_FALSE(writer_.EndDocument());

  // More pages than the bookmark table can count.
  Begin();
  for (int i = 0; i < 65536; ++i) {
    Page();
    writer_.EndPage(i == 65535);
  }
  EXPECT_FALSE(writer_.EndDocument());
  EXPECT_FALSE(platform::PathExists(path_));
}

}  // namespace
