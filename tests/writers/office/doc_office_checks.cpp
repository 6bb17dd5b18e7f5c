// Word documents written by scripted writer calls, read back by programs
// nobody here wrote: file, antiword and LibreOffice (its text and its PDF,
// read with pdftotext and pdfimages). LibreOffice is slow, so every document
// goes through one run per format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../support/book_checks.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "writers/doc_writer.h"

namespace {

using book_checks::Capture;
using book_checks::HasProgram;
using book_checks::OneLine;
using book_checks::Quote;

// A 4x4 red PNG.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x02, 0x00, 0x00, 0x00, 0x26, 0x93, 0x09, 0x29, 0x00, 0x00, 0x00, 0x10, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x47, 0x0C, 0xC4, 0x71, 0x00, 0xAE, 0x93, 0x0F, 0xF1,
    0xD0, 0x5F, 0x23, 0x9E, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

MSWordCharFormat Format(const char* link = nullptr) {
  MSWordCharFormat f;
  std::strcpy(f.fontName, "Arial");
  f.size = 24;
  f.link = link;
  return f;
}

MSWordParagraphFormat Paragraph(int left, int top, int right, int bottom) {
  MSWordParagraphFormat p;
  p.left = left, p.top = top, p.right = right, p.bottom = bottom;
  return p;
}

void Line(MSWordWriter& w, const MSWordParagraphFormat& p, const char* text, const char* link = nullptr,
          bool noBreak = false) {
  ASSERT_TRUE(w.BeginParagraph(&p));
  const MSWordCharFormat f = Format(link);
  w.SetCharFormat(&f);
  w.WriteText(platform::Utf8ToUtf16(text).c_str());
  w.EndParagraph(noBreak);
}

MSWordTextBox Box(int left, int top, int right, int bottom) {
  MSWordTextBox b;
  b.left = b.innerLeft = left, b.top = b.innerTop = top, b.right = b.innerRight = right;
  b.bottom = b.innerBottom = bottom;
  b.insetLeft = b.insetTop = b.insetRight = b.insetBottom = 72;
  b.lineOn = true;
  b.lineColor = 0;
  b.lineWidth = 20;
  return b;
}

// Two pages: frames with a page link, a group with an outside link, a path
// and a picture; then a text box and a 2x2 table framed in a text box.
void WriteScriptedDocument(const std::string& path) {
  DocWriter w;
  ASSERT_TRUE(w.BeginDocument(platform::Utf8ToUtf16(path).c_str(), 0));
  w.SetTitle(u"Scripted title");
  w.SetAuthor(u"Scripted author");
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  Line(w, Paragraph(1440, 1440, 9000, 1700), "Framed paragraph one");
  Line(w, Paragraph(1440, 1800, 9000, 2060), "Go to page two", "bkm://bkmpage1");
  w.BeginGroup(1440, 2400, 10800, 4000);
  Line(w, Paragraph(1440, 2400, 10800, 2660), "Grouped first line");
  Line(w, Paragraph(1440, 2700, 10800, 2960), "Grouped line with a link", "http://example.org/");
  w.EndGroup();
  w.SetLineStyle(12700, 0, 1, 2, 0x80000, true, 0x000000FF, 0x10000);
  w.SetFillStyle(true, 0x00FFCC00, 0x10000, 0, 0, 0, nullptr, 0);
  w.BeginPath();
  w.MoveTo(6000, 5000);
  w.LineTo(9000, 5000);
  w.LineTo(9000, 7000);
  w.LineTo(6000, 7000);
  w.LineTo(6000, 5000);
  w.ClosePath();
  w.EndPath(false, nullptr);
  MSWordPicture picture;
  picture.left = 1440, picture.top = 5000, picture.right = 4320, picture.bottom = 7880;
  picture.pixelWidth = picture.pixelHeight = 4;
  picture.format = kPicturePng;
  picture.data = kPng;
  picture.dataLength = sizeof kPng;
  picture.inFront = true;
  w.InsertPicture(&picture, nullptr);
  w.EndPage(false);

  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  const MSWordTextBox box = Box(1440, 1440, 7200, 2880);
  ASSERT_GE(w.BeginTextBox(&box), 0);
  Line(w, Paragraph(1512, 1512, 7128, 1800), "Inside the text box");
  w.EndTextBox();
  const MSWordTextBox frame = Box(1440, 4320, 7200, 5400);
  ASSERT_GE(w.BeginTextBox(&frame), 0);
  w.BeginTable(1440, 4320);
  const char* cells[2][2] = {{"Cell A1", "Cell B1"}, {"Cell A2", "Cell B2"}};
  for (int r = 0; r < 2; ++r) {
    w.BeginRow();
    for (int c = 0; c < 2; ++c) {
      w.BeginCell();
      Line(w, Paragraph(1512 + 2880 * c, 4400 + 500 * r, 4300 + 2880 * c, 4700 + 500 * r), cells[r][c], nullptr,
           true);
      MSWordTableCell cell;
      cell.left = 2880 * c, cell.right = 2880 * (c + 1);
      for (int side = 0; side < 4; ++side) {
        cell.borderPresent[side] = true;
        cell.borderWidth[side] = 15;
        cell.borderColor[side] = 0;
      }
      w.EndCell(&cell);
    }
    w.EndRow(500, r == 1);
  }
  w.EndTable();
  w.EndTextBox();
  w.EndPage(true);
  ASSERT_TRUE(w.IsWithinLimits());
  ASSERT_TRUE(w.EndDocument());
}

const char kLongParagraph[] =
    "This flowing paragraph runs on for several lines in the reader and reaches down past the top of the table "
    "that was placed under it on the page, so the reader must not squeeze its words into the narrow strip beside "
    "the table nor lose them";

// A page as the converter writes a flowing page with a table: a group whose
// paragraph, set in the reader's font, runs longer than the room left above
// the table, then the table in its own box, then one more paragraph.
void WriteParagraphAboveTable(DocWriter& w) {
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  w.BeginGroup(1440, 1440, 10800, 14400);
  Line(w, Paragraph(1440, 1440, 10800, 1700), kLongParagraph);
  MSWordTextBox box = Box(1440, 1800, 9000, 2100);
  box.lineOn = false;
  box.insetLeft = box.insetTop = box.insetRight = box.insetBottom = 0;
  box.fitToText = true;
  w.BeginTextBox(&box);
  w.BeginTable(1440, 1800);
  w.BeginRow();
  for (int c = 0; c < 2; ++c) {
    w.BeginCell();
    w.BeginGroup(1500 + 3780 * c, 1850, 5100 + 3780 * c, 2050);  // a cell's text is a group of its own
    Line(w, Paragraph(1500 + 3780 * c, 1850, 5100 + 3780 * c, 2050), c == 0 ? "First cell" : "Second cell", nullptr,
         true);
    w.EndGroup();
    MSWordTableCell cell;
    cell.left = 3780 * c, cell.right = 3780 * (c + 1);
    w.EndCell(&cell);
  }
  w.EndRow(300, true);
  w.EndTable();
  w.EndTextBox();
  Line(w, Paragraph(1440, 2200, 10800, 2460), "Paragraph after the table");
  w.EndGroup();
  w.EndPage(true);
}

class DocOfficeCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"soffice", "antiword", "file", "pdftotext", "pdfimages", "qpdf"})
      ASSERT_TRUE(HasProgram(program)) << program << " is needed (see tools/packages-test.txt)";
    ASSERT_TRUE(dir_.ok());
  }

  // LibreOffice's conversion of the files into folder out/, in one run with
  // a profile of its own.
  void LibreOffice(const std::string& format, const std::string& files) {
    int status = 0;
    const std::string log = Capture("cd " + Quote(dir_.path()) + " && timeout 300 soffice -env:UserInstallation=file://" +
                                        dir_.path() + "/profile --headless --convert-to " + format +
                                        " --outdir out " + files + " 2>&1",
                                    &status);
    ASSERT_EQ(status, 0) << log;
  }

  std::string Read(const std::string& name) {
    std::string text;
    EXPECT_TRUE(platform::ReadFile(dir_.path() + "/" + name, text)) << name;
    return text;
  }

  platform::TempFolder dir_{"doc-office-"};
};

TEST_F(DocOfficeCheck, ScriptedDocumentIsReadByFileAntiwordAndLibreOffice) {
  const std::string doc = dir_.path() + "/out.doc";
  WriteScriptedDocument(doc);
  // The empty document is read too.
  DocWriter empty;
  ASSERT_TRUE(empty.BeginDocument(platform::Utf8ToUtf16(dir_.path() + "/empty.doc").c_str(), 0));
  ASSERT_TRUE(empty.EndDocument());

  EXPECT_EQ(Capture("file -b --mime-type " + Quote(doc)), "application/msword\n");
  EXPECT_NE(Capture("file -b " + Quote(doc)).find("Title: Scripted title"), std::string::npos);

  const std::string mainText =
      "Framed paragraph one Go to page two Grouped first line Grouped line with a link";
  int status = 0;
  const std::string antiword = Capture("antiword " + Quote(doc) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << antiword;
  EXPECT_NE(OneLine(antiword).find(mainText), std::string::npos) << antiword;

  // LibreOffice's text export leaves out frames and text boxes: it holds
  // the flowing paragraphs; its PDF below shows the rest.
  LibreOffice("txt:Text", "out.doc empty.doc");
  const std::string text = Read("out/out.txt");
  EXPECT_NE(OneLine(text).find("Grouped first line Grouped line with a link"), std::string::npos) << text;
  EXPECT_EQ(OneLine(Read("out/empty.txt")), "\xEF\xBB\xBF");  // a byte-order mark and nothing else

  LibreOffice("pdf", "out.doc");
  const std::string pdf = dir_.path() + "/out/out.pdf";
  EXPECT_EQ(OneLine(Capture("pdfinfo " + Quote(pdf) + " | grep '^Pages:'")), "Pages: 2");
  // Frames stand where they were placed; grouped paragraphs flow from the
  // top of the page's text area, so the two interleave.
  const std::string page1 = OneLine(Capture("pdftotext -f 1 -l 1 " + Quote(pdf) + " -"));
  for (const char* line : {"Framed paragraph one", "Go to page two", "Grouped first line", "Grouped line with a link"})
    EXPECT_NE(page1.find(line), std::string::npos) << line << " is missing from " << page1;
  const std::string page2 = OneLine(Capture("pdftotext -f 2 -l 2 -layout " + Quote(pdf) + " -"));
  EXPECT_NE(page2.find("Inside the text box"), std::string::npos) << page2;
  EXPECT_NE(page2.find("Cell A1 Cell B1"), std::string::npos) << page2;
  EXPECT_NE(page2.find("Cell A2 Cell B2"), std::string::npos) << page2;
  EXPECT_LT(page2.find("Cell B1"), page2.find("Cell A2"));
  // Both hyperlink fields became links: one to the second page, one out.
  const std::string objects = Capture("qpdf --qdf --object-streams=disable " + Quote(pdf) + " - 2>/dev/null");
  EXPECT_NE(objects.find("/URI (http://example.org/)"), std::string::npos);
  EXPECT_NE(objects.find("/Dest ["), std::string::npos);
  // The picture is on the first page.
  const std::string images = Capture("pdfimages -list -f 1 -l 1 " + Quote(pdf) + " 2>&1");
  EXPECT_NE(images.find("  4     4 "), std::string::npos) << images;
}

// What LibreOffice shows of the page above holds everything: the paragraph
// whole, not squeezed beside the table, the table in the box that keeps it
// at its place, and the paragraph after it (the box, placed from the
// paragraph that holds it, shows under that one). Its text export, which
// leaves out text boxes, holds the flow: it goes on flowing after the table.
TEST_F(DocOfficeCheck, ParagraphAboveATableInTheFlowIsShownWhole) {
  DocWriter w;
  ASSERT_TRUE(w.BeginDocument(platform::Utf8ToUtf16(dir_.path() + "/flow.doc").c_str(), 0));
  WriteParagraphAboveTable(w);
  ASSERT_TRUE(w.EndDocument());
  LibreOffice("pdf", "flow.doc");
  LibreOffice("\"txt:Text (encoded):UTF8\"", "flow.doc");
  const std::string shown = Capture("pdftotext -layout " + Quote(dir_.path() + "/out/flow.pdf") + " -");
  const std::string flow = std::string(kLongParagraph) + "Paragraph after the table";
  const std::string order = flow + "First cell Second cell";
  EXPECT_EQ(book_checks::SharedInOrder(book_checks::Letters(order), book_checks::Letters(shown)), 1.0) << shown;
  const std::string exported = Read("out/flow.txt");
  EXPECT_EQ(book_checks::SharedInOrder(book_checks::Letters(flow), book_checks::Letters(exported)), 1.0) << exported;
}

// A page whose flow runs a little past its text area in the reader (here 40
// lines of 330 twips from the top margin end 240 twips below the bottom
// margin) still ends on its own page, not on a second page of its last lines.
TEST_F(DocOfficeCheck, FlowRunningPastTheTextAreaStaysOnItsPage) {
  DocWriter w;
  ASSERT_TRUE(w.BeginDocument(platform::Utf8ToUtf16(dir_.path() + "/long.doc").c_str(), 0));
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  w.BeginGroup(1440, 1440, 10800, 14400);
  for (int i = 0; i < 40; ++i) {
    MSWordParagraphFormat p = Paragraph(1440, 1440 + 330 * i, 10800, 1440 + 330 * (i + 1));
    p.lineSpacing = 330;  // exact
    Line(w, p, ("Line " + std::to_string(i + 1)).c_str());
  }
  w.EndGroup();
  w.EndPage(true);
  ASSERT_TRUE(w.EndDocument());
  LibreOffice("pdf", "long.doc");
  const std::string pdf = dir_.path() + "/out/long.pdf";
  EXPECT_EQ(OneLine(Capture("pdfinfo " + Quote(pdf) + " | grep '^Pages:'")), "Pages: 1");
  EXPECT_NE(OneLine(Capture("pdftotext " + Quote(pdf) + " -")).find("Line 40"), std::string::npos);
}

// A box drawn beside a paragraph is anchored where the emitter reaches it, on
// the paragraph's later line here, and is placed by its offset from the
// paragraph's top: LibreOffice shows it at its place on the page, not that
// many lines lower.
TEST_F(DocOfficeCheck, BoxAnchoredOnAParagraphsLaterLineStaysAtItsPlace) {
  DocWriter w;
  ASSERT_TRUE(w.BeginDocument(platform::Utf8ToUtf16(dir_.path() + "/box.doc").c_str(), 0));
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  w.BeginGroup(1440, 1440, 6000, 14400);
  const MSWordParagraphFormat paragraph = Paragraph(1440, 1440, 6000, 4000);
  ASSERT_TRUE(w.BeginParagraph(&paragraph));
  const MSWordCharFormat f = Format();
  w.SetCharFormat(&f);
  w.WriteText(platform::Utf8ToUtf16(kLongParagraph).c_str());
  MSWordTextBox box = Box(7000, 1440, 10000, 1800);
  box.lineOn = false;
  box.insetLeft = box.insetTop = box.insetRight = box.insetBottom = 0;
  const int id = w.BeginTextBox(&box);
  w.WriteText(u" and ends here.");
  w.EndParagraph(false);
  w.EndGroup();
  box.id = id;
  w.BeginTextBox(&box);
  Line(w, Paragraph(7000, 1440, 10000, 1800), "Boxed");
  w.EndTextBox();
  w.EndGroup();
  w.EndPage(true);
  ASSERT_TRUE(w.EndDocument());
  LibreOffice("pdf", "box.doc");
  // The words' tops in points: the box's word stands level with the first.
  const std::string words = Capture("pdftotext -bbox " + Quote(dir_.path() + "/out/box.pdf") + " -");
  auto top = [&](const std::string& word) {
    const std::size_t at = words.find(">" + word + "</word>");
    if (at == std::string::npos) return -1.0;
    const std::size_t y = words.rfind("yMin=\"", at);
    return std::stod(words.substr(y + 6));
  };
  ASSERT_GT(top("This"), 0) << words;
  ASSERT_GT(top("Boxed"), 0) << words;
  EXPECT_NEAR(top("Boxed"), top("This"), 6.0) << words;
}

// A box that shows no line or fill holds a line of text that the reader sets
// wider than the box: the words that wrap stay in sight below it, none is
// clipped at the box's bottom.
TEST_F(DocOfficeCheck, LineWiderThanItsInvisibleBoxIsShownWhole) {
  DocWriter w;
  ASSERT_TRUE(w.BeginDocument(platform::Utf8ToUtf16(dir_.path() + "/wide.doc").c_str(), 0));
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  MSWordTextBox box = Box(1440, 1440, 4000, 1740);
  box.lineOn = false;
  box.insetLeft = box.insetTop = box.insetRight = box.insetBottom = 0;
  w.BeginTextBox(&box);
  const char* text = "Several words that need more room than the box gives them.";
  Line(w, Paragraph(1440, 1440, 4000, 1740), text);
  w.EndTextBox();
  w.EndPage(true);
  ASSERT_TRUE(w.EndDocument());
  LibreOffice("pdf", "wide.doc");
  const std::string shown = Capture("pdftotext " + Quote(dir_.path() + "/out/wide.pdf") + " -");
  EXPECT_EQ(book_checks::SharedInOrder(book_checks::Letters(text), book_checks::Letters(shown)), 1.0) << shown;
}

}  // namespace
