// RTF documents written by scripted writer calls, read back by LibreOffice
// (its PDF, read with pdftotext). LibreOffice is slow: one run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../support/book_checks.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "writers/rtf_writer.h"

namespace {

using book_checks::Capture;
using book_checks::HasProgram;
using book_checks::OneLine;
using book_checks::Quote;

// LibreOffice's PDF of the document NAME.rtf in `dir`, or "" when the
// conversion fails (its output then in *log).
std::string ShownAsPdf(const platform::TempFolder& dir, const std::string& name, std::string* log) {
  int status = 0;
  *log = Capture("cd " + Quote(dir.path()) + " && timeout 300 soffice -env:UserInstallation=file://" + dir.path() +
                     "/profile --headless --convert-to pdf --outdir out " + name + ".rtf 2>&1",
                 &status);
  return status == 0 ? dir.path() + "/out/" + name + ".pdf" : "";
}

// A page's shapes are shown on the page of the paragraph that holds them.
// Here the page's text runs longer in LibreOffice than on the page it came
// from, so its last paragraph moves on: a text box and a path written after
// the text must still be shown on the first page, and the second page's box
// on the second. The second page also holds a table in a text box.
TEST(RtfOfficeCheck, ShapesWrittenAfterOverlongTextStayOnTheirPage) {
  for (const char* program : {"soffice", "pdftotext"})
    ASSERT_TRUE(HasProgram(program)) << program << " is needed (see tools/packages-test.txt)";
  platform::TempFolder dir("rtf-office-");
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.path() + "/out.rtf";
  RTFWriter w;
  ASSERT_TRUE(w.BeginDocument(platform::Utf8ToUtf16(path).c_str(), 0));
  MSWordCharFormat f;
  std::strcpy(f.fontName, "Arial");
  f.size = 24;
  auto line = [&](const std::string& text) {
    MSWordParagraphFormat p;
    ASSERT_TRUE(w.BeginParagraph(&p));
    w.SetFillStyle(true, 0, 0x10000, 0, 0, kPicturePng, nullptr, 0);  // text is painted
    w.SetCharFormat(&f);
    w.WriteText(platform::Utf8ToUtf16(text).c_str());
    w.EndParagraph(false);
  };
  auto box = [&](int top, const char* text) {
    MSWordTextBox b;
    b.left = b.innerLeft = 6000, b.right = b.innerRight = 10000;
    b.top = b.innerTop = top, b.bottom = b.innerBottom = top + 1000;
    ASSERT_EQ(w.BeginTextBox(&b), -1);
    line(text);
    w.EndTextBox();
    w.EndGroup();
  };
  // A cell of two paragraphs in a text box's table: LibreOffice once joined
  // them into one ("inthe table row").
  auto table = [&]() {
    MSWordTextBox b;
    b.left = b.innerLeft = 6000, b.right = b.innerRight = 8000;
    b.top = b.innerTop = 8000, b.bottom = b.innerBottom = 9000;
    w.BeginTextBox(&b);
    w.BeginTable(6000, 8000);
    w.BeginRow();
    w.BeginCell();
    w.BeginGroup(6000, 8000, 8000, 9000);
    line("extra line in");
    line("the table row");
    w.EndGroup();
    MSWordTableCell cell;
    cell.right = 2000;
    w.EndCell(&cell);
    w.EndRow(1000, true);
    w.EndTable();
    w.EndTextBox();
  };
  for (int page = 1; page <= 2; ++page) {
    w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
    w.BeginGroup(1440, 1440, 5000, 14400);
    for (int i = 0; i < (page == 1 ? 70 : 3); ++i) line("Column line " + std::to_string(i));
    w.EndGroup();
    box(2000, page == 1 ? "Boxed on page one" : "Boxed on page two");
    w.BeginPath();
    w.MoveTo(6000, 4000);
    w.LineTo(10000, 4000);
    w.EndPath(false, nullptr);
    if (page == 2) table();
    w.EndPage(page == 2);
  }
  ASSERT_TRUE(w.EndDocument());

  std::string log;
  const std::string pdf = ShownAsPdf(dir, "out", &log);
  ASSERT_FALSE(pdf.empty()) << log;
  const std::string first = OneLine(Capture("pdftotext -f 1 -l 1 " + Quote(pdf) + " -"));
  const std::string all = OneLine(Capture("pdftotext " + Quote(pdf) + " -"));
  EXPECT_NE(first.find("Boxed on page one"), std::string::npos) << all;
  EXPECT_NE(first.find("Column line 0"), std::string::npos) << first;
  EXPECT_NE(all.find("Column line 69"), std::string::npos) << all;
  EXPECT_LT(all.find("Column line 69"), all.find("Boxed on page two")) << all;
  EXPECT_NE(all.find("extra line in the table row"), std::string::npos) << all;
}

// A page whose flow runs a little past its text area in the reader (40 lines
// of 330 twips from the top margin end 240 twips below the bottom margin)
// still ends on its own page, not on a second page of its last lines.
TEST(RtfOfficeCheck, FlowRunningPastTheTextAreaStaysOnItsPage) {
  platform::TempFolder dir("rtf-office-");
  ASSERT_TRUE(dir.ok());
  RTFWriter w;
  ASSERT_TRUE(w.BeginDocument(platform::Utf8ToUtf16(dir.path() + "/long.rtf").c_str(), 0));
  MSWordCharFormat f;
  std::strcpy(f.fontName, "Arial");
  f.size = 24;
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  w.BeginGroup(1440, 1440, 10800, 14400);
  for (int i = 0; i < 40; ++i) {
    MSWordParagraphFormat p;
    p.lineSpacing = 330;  // exact
    ASSERT_TRUE(w.BeginParagraph(&p));
    w.SetCharFormat(&f);
    w.WriteText(platform::Utf8ToUtf16("Line " + std::to_string(i + 1)).c_str());
    w.EndParagraph(false);
  }
  w.EndGroup();
  w.EndPage(true);
  ASSERT_TRUE(w.EndDocument());
  std::string log;
  const std::string pdf = ShownAsPdf(dir, "long", &log);
  ASSERT_FALSE(pdf.empty()) << log;
  EXPECT_EQ(OneLine(Capture("pdfinfo " + Quote(pdf) + " | grep '^Pages:'")), "Pages: 1");
  EXPECT_NE(OneLine(Capture("pdftotext " + Quote(pdf) + " -")).find("Line 40"), std::string::npos);
}

}  // namespace

// Arabic letters are shown at the size of the text around them, not at the
// reader's default size for complex scripts (12 points), which made small
// Arabic print run out of its frames and off its page.
TEST(RtfOfficeCheck, ArabicTextKeepsItsSize) {
  platform::TempFolder dir("rtf-office-");
  ASSERT_TRUE(dir.ok());
  RTFWriter w;
  ASSERT_TRUE(w.BeginDocument(platform::Utf8ToUtf16(dir.path() + "/arabic.rtf").c_str(), 0));
  MSWordCharFormat f;
  std::strcpy(f.fontName, "Times New Roman");
  f.size = 16;  // 8 points
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  w.BeginGroup(1440, 1440, 10800, 14400);
  MSWordParagraphFormat p;
  ASSERT_TRUE(w.BeginParagraph(&p));
  w.SetCharFormat(&f);
  w.WriteText(u"Latin \u0627\u0644\u0639\u0631\u0628\u064A\u0629");
  w.EndParagraph(false);
  w.EndGroup();
  w.EndPage(true);
  ASSERT_TRUE(w.EndDocument());
  std::string log;
  const std::string pdf = ShownAsPdf(dir, "arabic", &log);
  ASSERT_FALSE(pdf.empty()) << log;
  // The words' boxes, "<word xMin=.. yMin=.. xMax=.. yMax=..>text</word>";
  // the Arabic word comes out in the order shown, so it is taken as the
  // word that is not the Latin one.
  const std::string words = Capture("pdftotext -bbox " + Quote(pdf) + " -");
  double latin = -1, arabic = -1;
  for (std::size_t at = words.find("<word"); at != std::string::npos; at = words.find("<word", at + 1)) {
    const double top = std::stod(words.substr(words.find("yMin=\"", at) + 6));
    const double bottom = std::stod(words.substr(words.find("yMax=\"", at) + 6));
    (words.compare(words.find('>', at) + 1, 6, "Latin<") == 0 ? latin : arabic) = bottom - top;
  }
  ASSERT_GT(latin, 0) << words;
  ASSERT_GT(arabic, 0) << words;
  EXPECT_LT(arabic, latin * 1.25) << words;
}
