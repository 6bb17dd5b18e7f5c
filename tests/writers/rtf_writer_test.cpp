// The RTF writer's output words for pages, formats, text, tables and
// shapes, its DIB bounds and its write failures. What readers make of the
// files is checked by office_checkers_test.cpp.
#include "writers/rtf_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text_codec.h"

namespace {

class RtfWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/rtf-writer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/out.rtf";
    ASSERT_TRUE(writer_.BeginDocument(platform::Utf8ToUtf16(path_).c_str(), 0));
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // Ends the document and returns the file's text.
  std::string Finish() {
    EXPECT_TRUE(writer_.EndDocument());
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static MSWordCharFormat Format(const char* font = "Arial", int size = 24) {
    MSWordCharFormat f;
    std::strcpy(f.fontName, font);
    f.size = size;
    return f;
  }
  static int Count(const std::string& text, const std::string& word) {
    int n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
  }

  std::string dir_, path_;
  RTFWriter writer_;
};

TEST_F(RtfWriterTest, PagesWriteFirstAndLaterSectionFormsWithBookmarks) {
  writer_.BeginPage(30000, 15840, 1417, 1417, 720, 1417);
  writer_.EndPage(false);
  writer_.BeginPage(12240, 15840, 100, 200, 300, 400);
  writer_.EndPage(true);
  const std::string rtf = Finish();
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1251\\uc1 {\\info{\\version1}", 0), 0u);
  // A page wider than readers lay out is capped; the paper lookup sees the
  // real size. The flow may run down to the bottom of the sheet.
  EXPECT_NE(rtf.find("\\sectd\\paperw23820\\paperh15840\\margl1417\\margr720\\margt1417\\margb0"),
            std::string::npos);
  EXPECT_NE(rtf.find("\\sectd\\pgwsxn12240\\pghsxn15840\\marglsxn100\\margrsxn300\\margtsxn200\\margbsxn0\\psz1\n"),
            std::string::npos);
  EXPECT_NE(rtf.find("{\\*\\bkmstart bkmpage0}\\pard {\\*\\bkmend bkmpage0}\\sect"), std::string::npos);
  EXPECT_NE(rtf.find("{\\*\\bkmstart bkmpage1}{\\*\\bkmend bkmpage1}\n\\plain\n}"), std::string::npos) << rtf;
  EXPECT_EQ(Count(rtf, "\\sect\n"), 1) << "no empty section after the last page";
  EXPECT_EQ(rtf.back(), '}');
}

TEST_F(RtfWriterTest, CharacterFormatWritesOnlyChangesAndAgainAfterPlain) {
  writer_.BeginPage(12240, 15840, 0, 0, 0, 0);
  MSWordCharFormat f = Format();
  f.bold = 1;
  f.color = 0x0000FF;
  writer_.SetCharFormat(&f);
  writer_.WriteText(u"A");
  writer_.SetCharFormat(&f);
  writer_.WriteText(u"B");
  writer_.EndPage(false);  // "\plain": the next format writes the font again
  writer_.BeginPage(12240, 15840, 0, 0, 0, 0);
  writer_.SetCharFormat(&f);
  writer_.WriteText(u"C");
  writer_.EndPage(true);
  const std::string rtf = Finish();
  EXPECT_NE(rtf.find("\\f1\\rtlch\\afs24\\ltrch\\fs24\\cf1\\b AB"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\f1\\rtlch\\afs24\\ltrch\\fs24\\cf1\\b C"), std::string::npos);
  EXPECT_NE(rtf.find("{\\colortbl;\\red255\\green0\\blue0;}"), std::string::npos);
  EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fnil Arial;}}"), std::string::npos);
}

TEST_F(RtfWriterTest, HorizontalScaleIsClampedToWhatReadersAccept) {
  const struct {
    int scale;
    const char* word;  // null: nothing written
  } kCases[] = {{100, nullptr},
                {0, "\\charscalex1"},
                {-40, "\\charscalex1"},
                {250, "\\charscalex250"},
                {100000, "\\charscalex600"}};
  for (const auto& c : kCases) {
    RTFWriter writer;
    const std::string path = dir_ + "/scale.rtf";
    ASSERT_TRUE(writer.BeginDocument(platform::Utf8ToUtf16(path).c_str(), 0));
    MSWordCharFormat f = Format("Times New Roman", 0);
    f.family = 1;
    f.horizontalScale = c.scale;
    writer.SetCharFormat(&f);
    writer.WriteText(u"x");
    ASSERT_TRUE(writer.EndDocument());
    std::ifstream in(path);
    std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (c.word)
      EXPECT_NE(rtf.find(std::string(c.word) + "\\f0"), std::string::npos) << c.scale << "\n" << rtf;
    else
      EXPECT_EQ(rtf.find("\\charscalex"), std::string::npos) << c.scale;
  }
}

TEST_F(RtfWriterTest, TextIsEscapedForRtf) {
  MSWordCharFormat f = Format();
  writer_.SetCharFormat(&f);
  writer_.WriteText(u"{a}\\\tb\u00E9\u00AD\u4E2D\U0001F600");
  const std::string rtf = Finish();
  // Braces and backslash escaped, a tab as a space, Latin and CJK as
  // Unicode words, the soft hyphen as optional hyphen, a character beyond
  // the BMP as its two UTF-16 halves in RTF's signed form.
  EXPECT_NE(rtf.find("\\{a\\}\\\\ b\\u233 ?{\\-}\\u20013 ?\\u-10179 ?\\u-8704 ?"), std::string::npos) << rtf;
}

TEST_F(RtfWriterTest, CharacterSpacingExpandsTheLastCharacterOnly) {
  MSWordCharFormat f = Format();
  f.spacing = 40;
  writer_.SetCharFormat(&f);
  writer_.WriteText(u"abc");
  writer_.WriteText(u"de");
  const std::string rtf = Finish();
  EXPECT_NE(rtf.find("ab\\expndtw40 c\\expndtw0 d\\expndtw40 e"), std::string::npos) << rtf;
}

TEST_F(RtfWriterTest, FontNamesThatWouldBreakTheTableAreEscaped) {
  MSWordCharFormat f = Format("Evil}{\\f;Caf\xE9");
  writer_.SetCharFormat(&f);
  writer_.WriteText(u"x");
  const std::string rtf = Finish();
  EXPECT_NE(rtf.find("{\\f1\\fnil Evil\\}\\{\\\\f\\'3bCaf\\'e9;}}"), std::string::npos) << rtf;
}

TEST_F(RtfWriterTest, ParagraphsAreFramesOutsideGroupsAndPlainInside) {
  writer_.BeginPage(12240, 15840, 0, 0, 0, 0);
  MSWordParagraphFormat p;
  p.left = 100, p.top = 200, p.right = 3000, p.bottom = 500;
  EXPECT_TRUE(writer_.BeginParagraph(&p));
  writer_.EndParagraph(false);
  p.direction = 1;
  EXPECT_TRUE(writer_.BeginParagraph(&p));
  p.direction = 5;
  EXPECT_FALSE(writer_.BeginParagraph(&p));
  p.direction = 0;
  p.left = 13000, p.right = 14000;  // off the page
  EXPECT_FALSE(writer_.BeginParagraph(&p));
  writer_.BeginGroup(0, 0, 1000, 1000);
  p.alignment = 1, p.lineSpacing = 360, p.lineSpacingBase = 1, p.firstIndent = -200, p.spaceAfter = 60;
  EXPECT_TRUE(writer_.BeginParagraph(&p));  // no page test inside a group
  writer_.EndParagraph(true);               // no break inside a group
  writer_.EndGroup();
  writer_.EndPage(true);
  const std::string rtf = Finish();
  EXPECT_NE(rtf.find("\\pard \\pvpg\\phpg\\posx100\\posy200\\dxfrtext144\\dfrmtxtx144\\dfrmtxty0\\frmtxlrtb \\par\n"),
            std::string::npos);
  EXPECT_NE(rtf.find("\\frmtxtbrl\\fittext300 "), std::string::npos);
  EXPECT_NE(rtf.find("\\pard \\qc\\fi-200\\sl86400\\slmult1\\sa60 {"), std::string::npos) << rtf;
}

// Groups nest: a table's box, its cells' groups and a text box inside the
// page's flow each give the flow back when they end, so the paragraphs after
// them still flow; only outside every group is a paragraph a frame.
TEST_F(RtfWriterTest, FlowGoesOnAfterATableAndATextBox) {
  writer_.BeginPage(12240, 15840, 0, 0, 0, 0);
  MSWordParagraphFormat p;
  p.left = 100, p.top = 200, p.right = 3000, p.bottom = 500;
  auto paragraph = [&](const char16_t* text) {
    ASSERT_TRUE(writer_.BeginParagraph(&p));
    writer_.SetFillStyle(true, 0, 0x10000, 0, 0, kPicturePng, nullptr, 0);  // text is painted
    writer_.WriteText(text);
    writer_.EndParagraph(false);
  };
  MSWordTextBox box;
  box.left = box.innerLeft = 1000, box.top = box.innerTop = 1000;
  box.right = box.innerRight = 3000, box.bottom = box.innerBottom = 2000;
  writer_.BeginGroup(0, 0, 12240, 15840);
  writer_.BeginTextBox(&box);
  writer_.BeginTable(1000, 1000);
  writer_.BeginRow();
  writer_.BeginCell();
  writer_.BeginGroup(1000, 1000, 3000, 2000);
  paragraph(u"cell");
  writer_.EndGroup();
  MSWordTableCell cell;
  cell.left = 0, cell.right = 2000;
  writer_.EndCell(&cell);
  writer_.EndRow(300, true);
  writer_.EndTable();
  writer_.EndTextBox();
  paragraph(u"after the table");
  writer_.BeginTextBox(&box);
  paragraph(u"boxed");
  writer_.EndTextBox();
  paragraph(u"after the box");
  writer_.EndGroup();
  paragraph(u"framed");
  writer_.EndPage(true);
  const std::string rtf = Finish();
  EXPECT_NE(rtf.find("\\pard \\ql after the table\\par\n"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\pard \\ql after the box\\par\n"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\frmtxlrtb framed\\par\n"), std::string::npos) << rtf;
  EXPECT_EQ(Count(rtf, "\\pvpg"), 1) << rtf;
}

TEST_F(RtfWriterTest, TableRowsFollowTheirCells) {
  writer_.BeginTable(500, 600);
  writer_.BeginRow();
  writer_.EndRow(300, false);  // no cell yet: nothing
  writer_.BeginRow();
  MSWordTableCell cell;
  cell.left = 0, cell.right = 2000;
  cell.borderWidth[0] = 15, cell.borderColor[0] = 0x00FF00;
  cell.backgroundColor = 0xCCCCCC;
  cell.rowSpan = 2;
  writer_.BeginCell();
  writer_.EndCell(&cell);
  writer_.EndRow(300, true);
  writer_.EndTable();
  const std::string rtf = Finish();
  EXPECT_EQ(Count(rtf, "\\trowd"), 1);
  EXPECT_NE(
      rtf.find("\\cell\n\\pard\\plain\\intbl\\trowd\\trgaph0\\tphpg\\tpvpg\\irow0\\irowband0\\trrh-300\\tposx500"
               "\\tposy600\\trleft0\n\\clbrdrl\\brdrs\\brdrcf1\\brdrw15\n\\clbrdrt\\brdrnone\n\\clbrdrr\\brdrnone\n"
               "\\clbrdrb\\brdrnone\n\\clcbpat2\\clcbpatraw2\\clvmgf\\cellx2000\n\\lastrow\\row\\pard\n\\plain\n"),
      std::string::npos)
      << rtf;
}

// LibreOffice joins the paragraphs of a cell in a text box's table unless
// each has a group of its own (the format is written again after a group),
// and mislays the next box's table when a box ends on a table row.
TEST_F(RtfWriterTest, EachParagraphOfACellIsAGroupAndABoxEndsWithAParagraph) {
  writer_.BeginPage(12240, 15840, 0, 0, 0, 0);
  MSWordTextBox box;
  box.right = box.innerRight = 3000, box.bottom = box.innerBottom = 2000;
  writer_.BeginTextBox(&box);
  writer_.BeginTable(0, 0);
  writer_.BeginRow();
  writer_.BeginCell();
  writer_.BeginGroup(0, 0, 3000, 2000);
  writer_.SetFillStyle(true, 0, 0x10000, 0, 0, kPicturePng, nullptr, 0);  // text is painted
  MSWordParagraphFormat p;
  const MSWordCharFormat f = Format();
  for (const char16_t* text : {u"line in", u"the table row"}) {
    ASSERT_TRUE(writer_.BeginParagraph(&p));
    writer_.SetCharFormat(&f);
    writer_.WriteText(text);
    writer_.EndParagraph(false);
  }
  ASSERT_TRUE(writer_.BeginParagraph(&p));  // left open by its caller
  writer_.WriteText(u"open");
  writer_.EndGroup();
  MSWordTableCell cell;
  cell.right = 3000;
  writer_.EndCell(&cell);
  writer_.EndRow(500, true);
  writer_.EndTable();
  writer_.EndTextBox();
  writer_.EndPage(true);
  const std::string rtf = Finish();
  EXPECT_NE(rtf.find("\\intbl {\\ql \\f1\\rtlch\\afs24\\ltrch\\fs24\\cf1 line in\\par}\n"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\intbl {\\ql \\f1\\rtlch\\afs24\\ltrch\\fs24\\cf1 the table row\\par}\n"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\intbl {\\ql open}\n\\cell\n"), std::string::npos) << rtf;
  // A box does not end on its table's last row.
  EXPECT_NE(rtf.find("\\lastrow\\row\\pard\n\\plain\n\\par}}}"), std::string::npos) << rtf;
  EXPECT_EQ(Count(rtf, "{"), Count(rtf, "}") - Count(rtf, "\\}") + Count(rtf, "\\{")) << rtf;
}

// The cell mark ends a cell's last paragraph; a paragraph mark before it
// would add an empty line to the cell. Only a mark that nothing followed in
// the cell is taken back.
TEST_F(RtfWriterTest, TheCellMarkEndsTheCellsLastParagraph) {
  writer_.BeginPage(12240, 15840, 0, 0, 0, 0);
  MSWordParagraphFormat p;
  MSWordTextBox box;
  box.right = box.innerRight = 3000, box.bottom = box.innerBottom = 2000;
  writer_.BeginTextBox(&box);
  writer_.SetFillStyle(true, 0, 0x10000, 0, 0, kPicturePng, nullptr, 0);  // text is painted
  writer_.BeginTable(0, 0);
  writer_.BeginRow();
  auto cell = [&](std::vector<const char16_t*> texts, bool boxAfter) {
    writer_.BeginCell();
    writer_.BeginGroup(0, 0, 3000, 2000);
    for (const char16_t* text : texts) {
      ASSERT_TRUE(writer_.BeginParagraph(&p));
      writer_.WriteText(text);
      writer_.EndParagraph(false);
    }
    writer_.EndGroup();
    if (boxAfter) {
      writer_.BeginTextBox(&box);
      writer_.EndTextBox();
    }
    MSWordTableCell c;
    c.right = 3000;
    writer_.EndCell(&c);
  };
  cell({u"alone"}, false);
  cell({u"first", u"second"}, false);
  cell({u"before a box"}, true);
  cell({}, false);
  writer_.EndRow(500, true);
  writer_.EndTable();
  writer_.EndTextBox();
  writer_.EndPage(true);
  const std::string rtf = Finish();
  EXPECT_NE(rtf.find("{\\ql alone\\cell}\n"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\ql first\\par}\n\\plain\\pard\\intbl {\\ql second\\cell}\n"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\ql before a box\\par}\n"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\plain\n\\cell\n\\cell\n"), std::string::npos) << rtf;  // an empty cell stays empty
  EXPECT_EQ(Count(rtf, "\\cell}\n"), 2) << rtf;
}

TEST_F(RtfWriterTest, PathsBecomeFreeformShapes) {
  writer_.SetLineStyle(12700, 0, 2, 2, 0x80000, true, 0, 0x10000);               // black line: no lineColor
  writer_.SetFillStyle(true, 0xFFFFFF, 0x10000, 0, 0, kPicturePng, nullptr, 0);  // white: no fillColor
  writer_.BeginPath();
  writer_.MoveTo(100, 100);
  writer_.LineTo(300, 100);
  writer_.LineTo(300, 400);
  writer_.LineTo(100, 400);
  writer_.ClosePath();
  writer_.EndPath(false, "http://example.com/a{b}");
  writer_.BeginPath();
  writer_.MoveTo(5, 5);
  writer_.EndPath(false, nullptr);  // a lone move: nothing
  writer_.MoveTo(0, 0);
  writer_.CurveTo(10, 0, 20, 10, 20, 20);  // outside a path: a shape of its own, behind the text
  const std::string rtf = Finish();
  EXPECT_EQ(Count(rtf, "{\\shp{"), 2);
  EXPECT_NE(rtf.find("\\shpleft100\\shptop100\\shpright300\\shpbottom400\\shpbxpage\\shpbypage\\shpwr3\\shpfblwtxt1"
                     "\\shpz1{\\sp{\\sn shapeType}{\\sv 0}}{\\sp{\\sn geoRight}{\\sv 200}}{\\sp{\\sn geoBottom}{\\sv 300}}"),
            std::string::npos);
  EXPECT_NE(rtf.find("{\\*\\hl{\\hlfr http://example.com/a\\{b\\}}"), std::string::npos);
  EXPECT_NE(
      rtf.find("{\\sv 8;4;(0,0);(200,0);(200,300);(0,300)}}{\\sp{\\sn pSegmentInfo}{\\sv 2;4;16384;3;24577;32768}}"),
      std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("{\\sv 8;4;(0,0);(10,0);(20,10);(20,20)}}{\\sp{\\sn pSegmentInfo}{\\sv 2;3;16384;8193;32768}}"),
            std::string::npos);
  EXPECT_EQ(rtf.find("fillColor"), std::string::npos);
  EXPECT_EQ(rtf.find("lineColor"), std::string::npos);
  EXPECT_NE(rtf.find("{\\sp{\\sn fBehindDocument}{\\sv 0}}"), std::string::npos);
  EXPECT_NE(rtf.find("{\\sp{\\sn fBehindDocument}{\\sv 1}}"), std::string::npos);
}

// LibreOffice draws a shape without a z-order above every shape with one,
// and a drawing behind the text that comes after a picture or a text box
// above the text, the pictures and the boxes: the drawings behind the text
// lead the page, and the z-order rises in the order the shapes were given.
TEST_F(RtfWriterTest, DrawingsBehindTheTextLeadThePageAndZOrdersRise) {
  writer_.BeginPage(12240, 15840, 0, 0, 0, 0);
  const std::uint8_t png[] = {0x89, 'P', 'N', 'G'};
  MSWordPicture picture;
  picture.right = picture.bottom = 100;
  picture.format = kPicturePng, picture.data = png, picture.dataLength = 4;
  auto path = [this] {
    writer_.BeginPath();
    writer_.MoveTo(0, 0);
    writer_.LineTo(500, 500);
    writer_.EndPath(true, nullptr);
  };
  picture.zOrder = 970;
  writer_.InsertPicture(&picture, nullptr);
  path();
  picture.zOrder = 5;  // below what came before: raised above it
  writer_.InsertPicture(&picture, nullptr);
  MSWordTextBox box;
  box.right = box.bottom = 1000;
  writer_.BeginTextBox(&box);
  writer_.EndTextBox();
  writer_.EndGroup();
  path();
  MSWordCharFormat f = Format();
  writer_.InsertTextShape(0, 0, 100, 100, &f, 0, -1, u"turned", nullptr);
  writer_.EndPage(true);
  const std::string rtf = Finish();
  // Each shape in file order as its type and z-order ("-": none).
  std::vector<std::string> order;
  for (std::size_t at = rtf.find("{\\shp{"); at != std::string::npos; at = rtf.find("{\\shp{", at + 1)) {
    const std::size_t z = rtf.find("\\shpz", at), next = rtf.find("{\\shp{", at + 1);
    const std::string typeProperty = "{\\sn shapeType}{\\sv ";
    const std::size_t type = rtf.find(typeProperty, at) + typeProperty.size();
    order.push_back(rtf.substr(type, rtf.find('}', type) - type) + " " +
                    (z < next ? rtf.substr(z + 5, rtf.find_first_not_of("0123456789", z + 5) - z - 5) : "-"));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"0 971", "0 973", "75 970", "75 972", "202 -", "136 974"})) << rtf;
}

TEST_F(RtfWriterTest, TextShapesPicturesAndTextBoxes) {
  writer_.BeginPage(12240, 15840, 0, 0, 0, 0);
  MSWordCharFormat f = Format();
  writer_.InsertTextShape(-900, -900, -100, -100, &f, 0, 1, u"off", nullptr);  // unturned, off the page
  writer_.InsertTextShape(-900, -900, -100, -100, &f, 0x5A0000, 1, u"turned", nullptr);
  const std::uint8_t png[] = {0x89, 'P', 'N', 'G'};
  MSWordPicture picture;
  picture.left = 10, picture.top = 20, picture.right = 110, picture.bottom = 220;
  picture.format = kPicturePng, picture.data = png, picture.dataLength = 4, picture.inFront = true;
  writer_.InsertPicture(&picture, nullptr);
  MSWordTextBox box;
  box.left = 1000, box.top = 1000, box.right = 3000, box.bottom = 2000;
  box.insetLeft = 72;
  box.textAlignment = 1;
  writer_.BeginTextBox(&box);
  writer_.EndTextBox();
  writer_.EndGroup();
  writer_.EndPage(true);
  const std::string rtf = Finish();
  EXPECT_EQ(rtf.find("off"), std::string::npos);
  EXPECT_NE(rtf.find("{\\sp{\\sn rotation}{\\sv 5898240}}"), std::string::npos);
  EXPECT_NE(rtf.find("{\\sp{\\sn gtextFont}{\\sv Arial}}{\\sp{\\sn gtextUNICODE}{\\sv turned}}}}"), std::string::npos);
  EXPECT_NE(rtf.find("\\shpfblwtxt0\\shpleft10\\shptop20\\shpright111\\shpbottom221"), std::string::npos);
  EXPECT_EQ(rtf.find("{\\sp{\\sn fBehindDocument}{\\sv 1}}"), std::string::npos);
  EXPECT_NE(rtf.find("{\\pict\\picw0\\pich0\\pngblip 89504E47}}}}}"), std::string::npos);
  EXPECT_NE(rtf.find("{\\sp{\\sn dxTextLeft}{\\sv 45720}}"), std::string::npos);
  // An empty text box still holds a paragraph.
  EXPECT_NE(rtf.find("{\\shptxt\\plain\n\\f0\\fs20\\fcs0\\qc\\par}}}"), std::string::npos) << rtf;
}

// A page's shapes are held by the page's first paragraph, in the order
// written; a shape inside a text box stays in the box, and the next page's
// shapes go to the next page's first paragraph.
TEST_F(RtfWriterTest, ShapesAreHeldByTheirPagesFirstParagraph) {
  const MSWordCharFormat f = Format();
  MSWordParagraphFormat p;
  auto text = [&](const char16_t* words) {
    writer_.BeginParagraph(&p);
    writer_.SetFillStyle(true, 0, 0x10000, 0, 0, kPicturePng, nullptr, 0);  // text is painted
    writer_.SetCharFormat(&f);
    writer_.WriteText(words);
    writer_.EndParagraph(false);
  };
  auto path = [&](int x) {
    writer_.BeginPath();
    writer_.MoveTo(x, 100);
    writer_.LineTo(x + 10, 100);
    writer_.EndPath(false, nullptr);
  };
  writer_.BeginPage(12240, 15840, 0, 0, 0, 0);
  path(1000);  // before any text: stays first
  writer_.BeginGroup(0, 0, 5000, 5000);
  text(u"Body one");
  text(u"Body two");
  writer_.EndGroup();
  MSWordTextBox box;
  box.left = 6000, box.top = 100, box.right = 9000, box.bottom = 900;
  writer_.BeginTextBox(&box);
  text(u"Boxed");
  path(7000);  // inside the box
  writer_.EndTextBox();
  writer_.EndGroup();
  writer_.InsertTextShape(100, 100, 900, 400, &f, 0, 1, u"WordArt", nullptr);
  writer_.EndPage(false);
  writer_.BeginPage(12240, 15840, 0, 0, 0, 0);
  writer_.BeginGroup(0, 0, 5000, 5000);
  text(u"Page two");
  writer_.EndGroup();
  path(3000);
  // A box begun inside another stays inside it.
  MSWordTextBox outerBox = box, innerBox = box;
  outerBox.left = 500, innerBox.left = 600;
  writer_.BeginTextBox(&outerBox);
  text(u"Outer");
  writer_.BeginTextBox(&innerBox);
  text(u"Inner");
  writer_.EndTextBox();
  text(u"Outer again");
  writer_.EndTextBox();
  writer_.EndGroup();
  writer_.EndPage(true);
  const std::string rtf = Finish();
  const std::size_t page0 = rtf.find("{\\*\\bkmstart bkmpage0}"), page1 = rtf.find("{\\*\\bkmstart bkmpage1}");
  const std::size_t first = rtf.find("\\shpleft1000"), box1 = rtf.find("\\shpleft6000"),
                    inner = rtf.find("\\shpleft7000"), boxed = rtf.find("Boxed"), art = rtf.find("WordArt"),
                    body = rtf.find("Body one"), second = rtf.find("Body two"), two = rtf.find("Page two"),
                    last = rtf.find("\\shpleft3000");
  for (std::size_t at : {page0, page1, first, box1, inner, boxed, art, body, second, two, last})
    ASSERT_NE(at, std::string::npos) << rtf;
  EXPECT_LT(page0, first);
  EXPECT_LT(first, box1);
  EXPECT_LT(box1, boxed);
  EXPECT_LT(boxed, inner);
  EXPECT_LT(inner, art);
  EXPECT_LT(art, body);
  EXPECT_LT(body, second);
  EXPECT_LT(second, page1);
  EXPECT_LT(page1, last);
  EXPECT_LT(last, two);
  EXPECT_LT(rtf.find("\\shpleft500\\"), rtf.find("Outer"));
  EXPECT_LT(rtf.find("Outer"), rtf.find("\\shpleft600\\"));
  EXPECT_LT(rtf.find("\\shpleft600\\"), rtf.find("Inner"));
  // Every group begun is closed, and the inner box's end does not close the
  // outer box: the document's group ends with its last brace, not before.
  int depth = 0;
  std::size_t closed = std::string::npos;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;
    } else if (rtf[i] == '{' || rtf[i] == '}') {
      depth += rtf[i] == '{' ? 1 : -1;
      if (depth == 0 && closed == std::string::npos) closed = i;
    }
  }
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(closed, rtf.rfind('}'));
  // No paragraph ends between the moved shapes and the page's text.
  EXPECT_GT(rtf.find("\\par\n", art), body) << rtf;
  // Each box is closed by its own end: the outer box's text after the inner
  // box stays in the outer box, and every group opened is closed (a reader
  // rejects the file otherwise).
  auto depthAt = [&rtf](std::size_t end) {
    int depth = 0;
    for (std::size_t i = 0; i < end; ++i) {
      if (rtf[i] == '\\') ++i;
      else if (rtf[i] == '{') ++depth;
      else if (rtf[i] == '}') --depth;
    }
    return depth;
  };
  EXPECT_EQ(depthAt(rtf.find("Outer again")), depthAt(rtf.find("Outer"))) << rtf;
  EXPECT_EQ(depthAt(rtf.size()), 0) << rtf;
}

// A DIB picture fill: 2x2 pixels of 24 bits (rows of 8 bytes) after a
// 40-byte header.
std::vector<std::uint8_t> Dib(std::uint32_t sizeImage, std::size_t pixelBytes) {
  std::vector<std::uint8_t> dib(40 + pixelBytes, 0xAB);
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) dib[std::size_t(at + i)] = std::uint8_t(v >> (8 * i));
  };
  put32(0, 40), put32(4, 2), put32(8, 2);
  dib[12] = 1, dib[13] = 0, dib[14] = 24, dib[15] = 0;
  put32(16, 0), put32(20, sizeImage), put32(24, 0), put32(28, 0), put32(32, 0), put32(36, 0);
  return dib;
}

TEST(DibPictureLengthTest, ComputesAMissingSizeAndStaysInsideTheData) {
  EXPECT_EQ(DibPictureLength(Dib(0, 16).data(), 56), 56u);        // size 0: from the dimensions
  EXPECT_EQ(DibPictureLength(Dib(0, 30).data(), 70), 56u);        // trailing bytes are not pixels
  EXPECT_EQ(DibPictureLength(Dib(1000000, 16).data(), 56), 56u);  // a header larger than the data
  EXPECT_EQ(DibPictureLength(Dib(0, 16).data(), 39), 0u);         // not even a header
}

TEST(RtfWriterFailureTest, AFailedWriteFailsTheDocument) {
  RTFWriter writer;
  ASSERT_TRUE(writer.BeginDocument(u"/dev/full", 0));
  MSWordCharFormat f;
  writer.SetCharFormat(&f);
  writer.WriteText(u"lost");
  EXPECT_FALSE(writer.EndDocument());
  EXPECT_FALSE(writer.BeginDocument(u"/nonexistent-folder/out.rtf", 0));
}

}  // namespace
