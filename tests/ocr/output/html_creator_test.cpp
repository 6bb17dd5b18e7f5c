/*
 * Exports fixture documents to HTML in temporary folders and checks the files that result, by
 * string search and with xmllint. Tests that need an unusual layout edit the document before
 * ExportHTML is called; 0 means success and a negative value failure. With null settings the path
 * names the one file to write. With pageTextNotWritten set it is a stem to which the page names
 * are added. In both forms the picture folder is the given path with "_Images" after it.
 */
#include "ocr/output/html_creator.h"

#include <gtest/gtest.h>

#include <string>

#include "../../support/book_checks.h"
#include "ocr/model/document.h"
#include "ocr/model/page.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "rtfhtml_fixture.h"

namespace ocr {
namespace {

using book_checks::Capture;
using book_checks::HasProgram;
using book_checks::Quote;
using namespace rtfhtml_fixture;

// An unreadable file marks the test as failed but does not stop it. That matters for the checks
// that some text is absent, which would otherwise pass unnoticed on an empty string.
std::string Read(const std::string& path) {
  std::string text;
  EXPECT_TRUE(platform::ReadFile(path, text)) << path;
  return text;
}

// The search moves on by one character after a match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void ExpectValidHtml(const std::string& path) {
  int status = 0;
  // Messages on stderr are sent into the log and --noout keeps the parsed document out of it. The
  // log must then be empty, so a complaint that leaves the exit status at 0 still fails the test.
  const std::string log = Capture("xmllint --html --noout " + Quote(path) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << log;
  EXPECT_EQ(log, "") << path;
}

TEST(HtmlCreator, OnePageFormPassesXmllint) {
  ASSERT_TRUE(HasProgram("xmllint")) << "xmllint is needed (see tools/packages-test.txt)";
  Fixture f = MakeDocument();
  AddTableRegion(*f.page);  // tables are left out of the HTML
  platform::TempFolder dir;
  // A name with a backslash and a byte that is not UTF-8 in it: the output
  // and the picture folder stay beside each other under the names given.
  const std::string name = "R\xc3\xa9sum\xc3\xa9 a\\b\xff";
  const std::string path = dir.path() + "/" + name + ".html";
  ExportHolder holder{f.document.get()};
  // This name is not valid UTF-8, so it goes through PathToUtf16 rather than Utf8ToUtf16. The
  // reads below use the original bytes and succeed only if the export arrives at exactly that
  // name.
  ASSERT_EQ(ExportHTML(nullptr, holder, platform::PathToUtf16(path)), 0);
  ExpectValidHtml(path);
  const std::string html = Read(path);
  for (const char* expected : {"Tom &amp; Jerry &#8216;quoted&#8217; &lt;tag&gt; a\\b{c}", "Quarterly Report",
                               "First item", "Second item", "alert", "&bull;"}) {
    EXPECT_NE(html.find(expected), std::string::npos) << expected;
  }
  EXPECT_EQ(html.find("<table"), std::string::npos);
  EXPECT_EQ(html.find("North"), std::string::npos);
  EXPECT_EQ(Count(html, "<img "), 1u);
  // The backslash of the name is escaped in the link (a browser would read it
  // as "/"), and so is the byte that is not UTF-8.
  EXPECT_NE(html.find("src=\"R\xc3\xa9sum\xc3\xa9 a%5Cb%FF.html_Images/img0.png\""), std::string::npos);
  // A PNG file starts with one non-text byte followed by the letters PNG, hence the substring from
  // 1.
  EXPECT_EQ(Read(dir.path() + "/" + name + ".html_Images/img0.png").substr(1, 3), "PNG");
  // Bullets are spans of their own; the items keep all their letters.
  EXPECT_NE(html.find("<span class=\"ft0\">&bull;</span><span class=\"ft0\">First item</span>"), std::string::npos);
  EXPECT_NE(html.find("<span class=\"ft0\">&bull;</span><span class=\"ft0\">Second item</span>"), std::string::npos);
  // Three styles, three classes; the heading is bold Arial at 16 pt = 22 px.
  EXPECT_NE(html.find(".ft1{font-size:22px;font-family:Arial;font-weight:bold;}"), std::string::npos);
  // The colour is written as hex pairs: c8 is 200, so this is red 200 with no green or blue.
  EXPECT_NE(html.find("color:#c80000;font-style:italic;"), std::string::npos);
}

TEST(HtmlCreator, OneFilePerPageWithNavigation) {
  Fixture f = MakeDocument(2);
  platform::TempFolder dir;
  OHTMLCreatorSettings settings;
  settings.pageTextNotWritten = 255;
  ExportHolder holder{f.document.get()};
  ASSERT_EQ(ExportHTML(&settings, holder, platform::Utf8ToUtf16(dir.path() + "/scan")), 0);
  for (int page : {1, 2}) {
    const std::string path = dir.path() + "/scan - Page " + std::to_string(page) + ".html";
    ExpectValidHtml(path);
    const std::string html = Read(path);
    EXPECT_NE(html.find("<span>Page&nbsp;&nbsp;&nbsp;" + std::to_string(page) + " / 2</span>"), std::string::npos);
    // Pages are numbered from 1 but pictures from 0, so page 2 links to img1.png. Both pages share
    // one picture folder.
    EXPECT_NE(html.find("src=\"scan_Images/img" + std::to_string(page - 1) + ".png\""), std::string::npos);
  }
  EXPECT_NE(Read(dir.path() + "/scan - Page 1.html").find("<a href=\"scan - Page 2.html\">Next</a>"),
            std::string::npos);
  EXPECT_TRUE(platform::IsRegularFile(dir.path() + "/scan_Images/img1.png"));
  // The stem itself must not turn into a file or folder.
  EXPECT_FALSE(platform::PathExists(dir.path() + "/scan"));
}

TEST(HtmlCreator, PicturesAreClippedAndEmptyOnesLeftOut) {
  Fixture f = MakeDocument();
  // The order is top, left, right, bottom. The expected tag puts 10.0 inches at 1000 px and 7.5 at
  // 750 px; at that scale the unclipped picture would be 150 by 200, and clipping brings it down
  // to 99 by 99.
  f.page->regions[1]->box = {10.0, 7.5, 9.0, 12.0};  // past the right and bottom edges
  PageRegion* outside = f.page->AddRegion();
  outside->kind = kRegionPicture;
  outside->box = {11.5, 1.0, 2.0, 12.5};  // wholly below the page
  platform::TempFolder dir;
  const std::string path = dir.path() + "/clip.html";
  ExportHolder holder{f.document.get()};
  ASSERT_EQ(ExportHTML(nullptr, holder, platform::Utf8ToUtf16(path)), 0);
  const std::string html = Read(path);
  EXPECT_EQ(Count(html, "<img "), 1u);
  EXPECT_NE(html.find("top:1000px;left:750px\" width=\"99px\" height=\"99px\""), std::string::npos);
  // img1.png is the name a second picture would get, so the region below the page must leave
  // neither a tag nor a file.
  EXPECT_FALSE(platform::PathExists(dir.path() + "/clip.html_Images/img1.png"));
}

TEST(HtmlCreator, JustifiedParagraphsHaveNoLineBreaks) {
  Fixture f = MakeDocument();
  PageRegion* text = f.page->regions[0];
  // The heading and the body line make one paragraph of two lines.
  text->lines[0].characters.pop_back();
  text->lines[0].paragraphIndex = 1;
  platform::TempFolder dir;
  const std::string path = dir.path() + "/j.html";
  ExportHolder holder{f.document.get()};
  ASSERT_EQ(ExportHTML(nullptr, holder, platform::Utf8ToUtf16(path)), 0);
  // This first export shows that the two lines are normally parted by a break. Without it, the
  // check for no break after justifying would prove nothing.
  EXPECT_NE(Read(path).find("<br/>"), std::string::npos);
  // Alignment 4 is justified. The document is then exported again over the same file.
  for (TextParagraph& p : text->paragraphs) p.alignment = 4;
  ASSERT_EQ(ExportHTML(nullptr, holder, platform::Utf8ToUtf16(path)), 0);
  const std::string html = Read(path);
  EXPECT_EQ(html.find("<br/>"), std::string::npos);
  EXPECT_NE(html.find("text-align:justify;"), std::string::npos);
}

TEST(HtmlCreator, FontFittingNeverGoesBelowOnePoint) {
  Fixture f = MakeDocument();
  PageRegion* text = f.page->regions[0];
  // A box 0.3 inch wide, with sizes starting at 2 points, presses the fitting towards its lower
  // limit.
  text->box.right = text->box.left + 0.3;
  for (TextStyle& style : text->styles) style.size = 2.0;
  platform::TempFolder dir;
  ExportHolder holder{f.document.get()};
  ASSERT_EQ(ExportHTML(nullptr, holder, platform::Utf8ToUtf16(dir.path() + "/f.html")), 0);
  // The styles are read back from the document after the export, so a size reduced in place below
  // one point would be caught here.
  for (const TextStyle& style : text->styles) EXPECT_GE(style.size, 1.0);
  EXPECT_EQ(Read(dir.path() + "/f.html").find("font-size:0px"), std::string::npos);
}

TEST(HtmlCreator, UnwritableOutputIsAFailure) {
  Fixture f = MakeDocument();
  platform::TempFolder dir;
  ExportHolder holder{f.document.get()};
  // The folder "missing" does not exist, and the export has to report that rather than create it.
  // The per-page form is tried as well.
  EXPECT_LT(ExportHTML(nullptr, holder, platform::Utf8ToUtf16(dir.path() + "/missing/out.html")), 0);
  OHTMLCreatorSettings perPage;
  perPage.pageTextNotWritten = 255;
  EXPECT_LT(ExportHTML(&perPage, holder, platform::Utf8ToUtf16(dir.path() + "/missing/out")), 0);
  // A holder with no document must fail and leave no file behind, even though the folder is
  // writable.
  ExportHolder none;
  EXPECT_LT(ExportHTML(nullptr, none, platform::Utf8ToUtf16(dir.path() + "/none.html")), 0);
  EXPECT_FALSE(platform::PathExists(dir.path() + "/none.html"));
}

}  // namespace
}  // namespace ocr
