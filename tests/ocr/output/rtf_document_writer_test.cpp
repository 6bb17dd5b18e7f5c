/*
 * Drives the RTF writer directly, without a document or a creator, and compares the exact control
 * words it produces. Formatting is set through the writer's public charFormat and paragraphFormat;
 * the result is read from a string passed in, from BodyStream(), or as the finished text through
 * Finished. Each test makes its own writer, so font and colour tables hold only what that test has
 * loaded.
 */
#include "ocr/output/rtf_document_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ocr/model/image.h"
#include "ocr/model/image_encoding.h"

namespace ocr {
namespace {

// GetText returns -1 until `ready` is set, and finishing header and body does not set it, so the
// helper does so by hand before it fetches the text.
std::string Finished(ORTFDocumentWriter& w) {
  w.FinishHeader();
  w.FinishBody();
  w.ready = 255;
  std::string text;
  EXPECT_EQ(w.GetText(text), 0);
  return text;
}

TEST(RtfDocumentWriter, HeaderWithoutTablesHasOnlyTheCodePage) {
  ORTFDocumentWriter w;
  EXPECT_EQ(Finished(w), "{\\rtf1\\ansi\\ansicpg1252\\deff0}");
}

TEST(RtfDocumentWriter, NotReadyIsAFailure) {
  ORTFDocumentWriter w;
  w.InitDefaultFonts();
  w.FinishHeader();
  w.FinishBody();
  std::string text;
  EXPECT_EQ(w.GetText(text), -1);
  w.ready = 255;
  EXPECT_EQ(w.GetText(text), 0);
  w.Reset();
  // Reset takes back the ready mark along with the font table, so the same writer fails again
  // until it is finished anew.
  EXPECT_EQ(w.GetText(text), -1);
  EXPECT_TRUE(w.Fonts().empty());
}

TEST(RtfDocumentWriter, FontAndColourTables) {
  ORTFDocumentWriter w;
  w.InitDefaultFonts();
  w.InitDefaultColors();
  EXPECT_EQ(w.GetFontIndex("Arial"), 0);
  EXPECT_EQ(w.GetFontIndex("Times New Roman"), 2);
  EXPECT_EQ(w.GetFontIndex("Courier New"), 3);
  EXPECT_EQ(w.GetFontIndex("Verdana"), 16);
  EXPECT_EQ(w.GetColorIndex(255, 255, 255), 8);
  // The arguments run blue, green, red: 0x10, 0x20, 0x30 come out below as \red48\green32\blue16,
  // the last entry of the table.
  EXPECT_EQ(w.GetColorIndex(0x10, 0x20, 0x30), 17);  // blue, green, red
  w.SetListFont("Symbol");
  EXPECT_EQ(w.paragraphFormat.list.fontIndex, 15);
  const std::string text = Finished(w);
  EXPECT_NE(text.find("{\\f2\\froman\\fcharset0 Times New Roman;}"), std::string::npos);
  EXPECT_NE(text.find("{\\f15\\ftech\\fcharset2 Symbol;}"), std::string::npos);
  EXPECT_NE(text.find("{\\f16\\fnil\\fcharset0 Verdana;}"), std::string::npos);
  EXPECT_NE(text.find("{\\colortbl;\\red0\\green0\\blue0;"), std::string::npos);
  EXPECT_NE(text.find("\\red48\\green32\\blue16;}"), std::string::npos);
}

TEST(RtfDocumentWriter, DefaultCharFormatNeverWritesWhiteBackground) {
  ORTFDocumentWriter w;
  w.InitDefaultColors();
  // Index 8 is white in the default colours, so no background words are expected; index 5 further
  // down does write them.
  w.charFormat.backgroundIndex = 8;
  w.charFormat.bold = 255;
  w.charFormat.underline = 255;
  w.charFormat.underlineKind = 2;
  std::string s;
  w.WriteDefaultCharFormat(s);
  EXPECT_EQ(s, "\\expndtw0\\kerning0\\charscalex100\\f0\\fs24\\cf0\\b\\uldb ");
  w.charFormat.backgroundIndex = 5;
  s.clear();
  w.WriteDefaultCharFormat(s);
  EXPECT_NE(s.find("\\chshdng0\\chcbpat5\\cb5"), std::string::npos);
}

TEST(RtfDocumentWriter, FormattedTextWritesOnlyTheDifference) {
  ORTFDocumentWriter w;
  w.InitDefaultColors();
  w.charFormat.backgroundIndex = 8;
  w.charFormat.bold = 255;
  w.charFormat.verticalPosition = 2;
  ORTFCharFormat same = w.charFormat;
  w.WriteFormattedText(same, "plain");
  ORTFCharFormat notBold = w.charFormat;
  notBold.bold = 0;
  w.WriteFormattedText(notBold, "light");
  // A format equal to charFormat adds no group at all. The changed one opens a group with \b0, and
  // that group states \super again although verticalPosition is the same in both.
  EXPECT_EQ(w.BodyStream(), "plain{\\b0\\super light}");
}

TEST(RtfDocumentWriter, ParagraphFormatWithLists) {
  ORTFDocumentWriter w;
  ORTFParagraphFormat& p = w.paragraphFormat;
  p.listOn = 255;
  p.list.kind = kListBullet;
  p.list.fontIndex = 15;
  p.list.fallbackText = ".";
  p.list.numberText = "\\'B7";
  std::string s;
  w.WriteParagraphFormat(s);
  EXPECT_EQ(s,
            "\n\\pard\\plain{\\pntext\\f15.\\tab}{\\*\\pn\\pnlvlblt\\pnf15\\pnindent0{\\pntxtb\\'B7}}"
            "\\ql\\fi0\\li0\\ri0\\sb0\\sa0\\sl0");
  // The font index and fallback text stay from the bullet case, which is why \pnf15 and the "."
  // return here. The list text moves from \pntxtb to \pntxta, and the start value and number style
  // are added.
  p.list.kind = kListNumbered;
  p.list.numberStyle = kNumberDecimal;
  p.list.numberText = ".";
  p.alignment = 4;
  p.lineSpacing = 240;
  p.lineSpacingRule = 0;
  s.clear();
  w.WriteParagraphFormat(s);
  EXPECT_NE(s.find("{\\pntext\\f15 .\\tab}{\\*\\pn\\pnlvlbody\\pnf15\\pnindent0\\pnstart1\\pndec{\\pntxta .}}\\qj"),
            std::string::npos);
  EXPECT_NE(s.find("\\sl240\\slmult0"), std::string::npos);
}

TEST(RtfDocumentWriter, ShapesCloseWithTheirOwnBraces) {
  ORTFDocumentWriter w;
  EXPECT_EQ(w.EndShape(), -1);
  w.BeginTextBox(10, 20, 30, 40);
  // This has to be a copy: the body grows when the shape is closed, and the old length marks where
  // the closing braces begin.
  const std::string opened = w.BodyStream();
  EXPECT_NE(opened.find("\\shpleft10\\shptop20\\shpright30\\shpbottom40"), std::string::npos);
  EXPECT_NE(opened.find("{\\sp{\\sn shapeType}{\\sv 202}}"), std::string::npos);
  EXPECT_NE(opened.find("\\shpwr2\\shpwrk0\\shpfblwtxt0"), std::string::npos);
  EXPECT_NE(opened.find("{\\sp{\\sn fFitTextToShape}{\\sv 1}}"), std::string::npos);
  EXPECT_EQ(w.EndShape(), 0);
  EXPECT_EQ(w.BodyStream().substr(opened.size()), "}}}\n");
  w.BeginPictureFrame(0, 0, 1, 1);
  const size_t before = w.BodyStream().size();
  EXPECT_EQ(w.EndShape(), 0);
  // A picture frame needs four closing braces where a text box needs three, so EndShape depends on
  // which kind was opened. With no shape open it returns -1, as checked at the top.
  EXPECT_EQ(w.BodyStream().substr(before), "}}}}\n");
}

TEST(RtfDocumentWriter, TableRowsPutDefinitionsBeforeContents) {
  ORTFDocumentWriter w;
  // The vertical position comes first: (100, 200) is written as \tposx200\tposy100.
  w.BeginTable(100, 200);
  w.BeginRow({0, 200, -300});
  ORTFCellFormat cell;
  cell.verticalMerge = 2;
  // A horizontalMerge of 1 must write no \clmgf, while the verticalMerge of 2 above gives \clvmrg.
  cell.horizontalMerge = 1;
  cell.verticalAlignment = 2;
  cell.borderTopOn = cell.borderLeftOn = cell.borderBottomOn = cell.borderRightOn = 255;
  cell.borderTop = cell.borderLeft = cell.borderBottom = cell.borderRight = 15;
  cell.rightEdge = 1000;
  w.WriteCellDefinition(cell);
  w.WriteText("x\\cell ");
  w.EndRow(true);
  w.EndTable();
  const std::string& s = w.BodyStream();
  EXPECT_NE(s.find("\\pard\\plain\\intbl\\trowd\\tphpg\\tpvpg\\trleft200\\trrh-300\\trgaph0\\tposx200\\tposy100"),
            std::string::npos);
  EXPECT_NE(s.find("\\clvmrg\\clvertalc\\clbrdrt\\brdrw15\\brdrs\\clbrdrl"), std::string::npos);
  EXPECT_EQ(s.find("\\clmgf"), std::string::npos);
  // RTF needs the cell edges of a row before the contents of its cells.
  EXPECT_LT(s.find("\\cellx1000"), s.find("x\\cell"));
  EXPECT_NE(s.find("\\intbl"), std::string::npos);
  EXPECT_NE(s.find("\n\\lastrow\\row\\pard\n\n"), std::string::npos);
  EXPECT_EQ(w.paragraphFormat.inTable, 0);
}

// Plays an encoder that fails and hands back no bytes.
class FailingSource : public OImageSource {
 public:
  int32_t EncodeImage(const OImage*, std::vector<uint8_t>& out, int32_t, const ImageEncodeParams*) override {
    out.clear();
    return -1;
  }
};

TEST(RtfDocumentWriter, PictureAsPngHexOrNothing) {
  OImage image;
  image.Create(kFormatGrey, nullptr, 3, 2, OColor::Grey(200));
  ORTFDocumentWriter w;
  EXPECT_EQ(w.WritePicture(nullptr), -1);
  ASSERT_EQ(w.WritePicture(&image), 0);
  const std::string& s = w.BodyStream();
  EXPECT_EQ(s.rfind("\n{\\*\\shppict{\\pict\\picw3\\pich2\\pngblip 89504E470D0A1A0A", 0), 0u);
  EXPECT_EQ(s.substr(s.size() - 2), "}}");
  ORTFDocumentWriter failing;
  failing.SetImageSource(std::make_unique<FailingSource>());
  EXPECT_EQ(failing.WritePicture(&image), -1);
  // The picture group must not be opened before encoding has succeeded, or a failure would leave
  // unbalanced braces in the body.
  EXPECT_TRUE(failing.BodyStream().empty());
}

TEST(RtfDocumentWriter, TextEncoding) {
  const struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"a\\b{c}", "a\\\\b\\{c\\}"},
      {u"\u2018q\u2019", "\\lquote q\\rquote "},
      {u"caf\u00e9 \u20ac", "caf\\'e9 \\'80"},
      {u"\u0416", "\\u1046?"},
      {u"\uff21", "\\u-223?"},
      {u"\t", "\t"},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeRtfText(c.in), c.out);
}

}  // namespace
}  // namespace ocr
