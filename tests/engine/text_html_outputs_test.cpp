// The plain-text and positioned HTML outputs over small PDFs made here:
// the text file's encoding and page separators, per-page file names and
// stacked pages of the HTML, and outputs that stop or cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "conversion/conversion_driver.h"
#include "imagekit/image.h"
#include "page_walk_helper.h"
#include "pdf_builder.h"
#include "platform/text_codec.h"
#include "platform/utf16_text.h"

namespace {

using engine::PageRange;

// Pages of 200 x 100 points, each with one line of Helvetica.
std::string TextPages(int count) {
  // Each entry becomes one page. The number in its text lets the tests tell which page a piece of
  // output came from.
  std::vector<std::string> contents;
  for (int i = 1; i <= count; ++i)
    contents.push_back("BT /F1 12 Tf 20 60 Td (Page number " + std::to_string(i) + " of the book) Tj ET");
  return pdfl_test::PagesPdf(contents, "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
}

// Progress callback that asks to stop by returning false, here only when its second argument is
// exactly 2. It keeps no state, so one registration serves several conversions in a row.
bool StopAtTwo(void*, int done, int, int) { return done != 2; }

// Each test starts with a three-page book.pdf open in its own folder, and the outputs go into that
// same folder, so book.pdf shows up in Names() as well. Tests that need another PDF close
// document_ before they open it.
class TextHtmlOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(walk_test::OpenBytes(document_, dir_, "book.pdf", TextPages(3))); }
  std::u16string Out(const std::string& name) const { return platform::Utf8ToUtf16(dir_.path() + "/" + name); }
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  // Everything in the folder counts, including any partial file an output leaves behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The top (in points) of the paragraph that holds `words`.
  static std::string TopOf(const std::string& html, const std::string& words) {
    // The first group takes the top value and the second the paragraph's content, which must lie
    // on one line. Tags inside it are stripped before the search, so words split over several runs
    // are still found. The result keeps its unit as text and is empty if no paragraph matches.
    std::smatch m;
    const std::regex paragraph("<p style=\"left:[^;]*;top:([^;]*);[^\"]*\">([^\\n]*)</p>");
    // The iterator refers to both html and paragraph while it runs, so the regex has to be a named
    // object that outlives the loop.
    for (auto it = std::sregex_iterator(html.begin(), html.end(), paragraph); it != std::sregex_iterator(); ++it) {
      std::string text = std::regex_replace((*it)[2].str(), std::regex("<[^>]*>"), "");
      if (text.find(words) != std::string::npos) return (*it)[1].str();
    }
    return "";
  }

  walk_test::Session session_;
  pdfl_test::TempDir dir_;
  engine::PDFDocument document_;
};

TEST_F(TextHtmlOutputsTest, TextIsUtf16WithLineEndsAndAFormFeedBetweenPages) {
  engine::DocumentConverter converter(document_);
  // A range of 1 to 0 runs from page 1 to the last page. The 1 passed beside it below is the
  // number of ranges.
  const PageRange all{1, 0};
  ASSERT_TRUE(converter.ConvertToText(Out("book.txt"), 1, &all));
  const std::string bytes = pdfl_test::ReadFile(dir_.path() + "/book.txt");
  // The file opens with the byte order mark FF FE of little-endian UTF-16. The form feed stands
  // before each page after the first, so none follows the last page.
  EXPECT_EQ(bytes, "\xFF\xFE" + platform::EncodeUtf16Le(u"Page number 1 of the book\n\fPage number 2 of the book\n"
                                                        u"\fPage number 3 of the book\n"));
}

// A ruled table's text is written too: a line per row, its cells parted by
// tabs (it was left out of the text file).
TEST_F(TextHtmlOutputsTest, TextKeepsATablesRowsAsLines) {
  document_.Close();
  std::string content = "0.5 w ";
  // Four rules each way, 20 points apart in height and 60 in width, make a grid of three by three
  // cells.
  for (int y : {90, 70, 50, 30}) content += "10 " + std::to_string(y) + " m 190 " + std::to_string(y) + " l S ";
  for (int x : {10, 70, 130, 190}) content += std::to_string(x) + " 30 m " + std::to_string(x) + " 90 l S ";
  const char* cells[3][3] = {{"Apple", "Pear", "Plum"}, {"Red", "Green", "Blue"}, {"One", "Two", "Three"}};
  content += "BT /F1 8 Tf";
  // Tm sets an absolute position, so each cell is placed on its own. The first text starts at (14,
  // 77), inside the cell from 10 to 70 across and 70 to 90 up; the last starts at (134, 37).
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      content += " 1 0 0 1 " + std::to_string(14 + 60 * c) + " " + std::to_string(77 - 20 * r) + " Tm (" +
                 cells[r][c] + ") Tj";
  content += " ET";
  ASSERT_TRUE(walk_test::OpenBytes(
      document_, dir_, "table.pdf",
      pdfl_test::PagesPdf({content}, "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>")));
  engine::DocumentConverter converter(document_);
  const PageRange all{1, 0};
  ASSERT_TRUE(converter.ConvertToText(Out("table.txt"), 1, &all));
  const std::string bytes = pdfl_test::ReadFile(dir_.path() + "/table.txt");
  EXPECT_EQ(bytes, "\xFF\xFE" + platform::EncodeUtf16Le(u"Apple\tPear\tPlum\nRed\tGreen\tBlue\nOne\tTwo\tThree\n"));
}

TEST_F(TextHtmlOutputsTest, PerPageHtmlNamesFilesAfterTheFirst) {
  engine::DocumentConverter converter(document_);
  const PageRange all{1, 0};
  // The first switch asks for a file per page, the second for the raster picture. The first page
  // takes the plain name and the numbering starts after it, so page 3 is in book2.html.
  ASSERT_TRUE(converter.ConvertToHtml(Out("book.html"), 1, &all, true, false));
  EXPECT_EQ(Names(), (std::vector<std::string>{"book.html", "book.pdf", "book1.html", "book2.html"}));
  for (const char* name : {"book.html", "book1.html", "book2.html"}) {
    const std::string html = pdfl_test::ReadFile(dir_.path() + "/" + name);
    EXPECT_EQ(html.rfind("<!DOCTYPE HTML", 0), 0u) << name;
    EXPECT_NE(html.find("</BODY>\n</HTML>\n"), std::string::npos) << name;
  }
  // Every file starts its page at the top.
  EXPECT_EQ(TopOf(pdfl_test::ReadFile(dir_.path() + "/book2.html"), "Page number 3"),
            TopOf(pdfl_test::ReadFile(dir_.path() + "/book.html"), "Page number 1"));
}

TEST_F(TextHtmlOutputsTest, OneHtmlFileStacksThePages) {
  engine::DocumentConverter converter(document_);
  const PageRange all{1, 0};
  ASSERT_TRUE(converter.ConvertToHtml(Out("book.html"), 1, &all, false, false));
  EXPECT_EQ(Names(), (std::vector<std::string>{"book.html", "book.pdf"}));
  const std::string html = pdfl_test::ReadFile(dir_.path() + "/book.html");
  const std::string first = TopOf(html, "Page number 1"), second = TopOf(html, "Page number 2");
  // std::stod throws on an empty string, so both positions must be found before they are compared.
  // It also reads just the leading number and ignores the unit behind it.
  ASSERT_FALSE(first.empty()) << html;
  ASSERT_FALSE(second.empty()) << html;
  // A page is 100 points high.
  EXPECT_DOUBLE_EQ(std::stod(second) - std::stod(first), 100.0) << first << " " << second;
}

TEST_F(TextHtmlOutputsTest, APictureReachingOffThePageIsCutAtItsEdge) {
  // A grey ramp of 1000 x 2 pixels shown 100 points wide from 5 points left
  // of the page: the 5 % outside is cut away, in the file and in the box.
  std::string pixels;
  // Each pixel has three equal bytes for red, green and blue, 6000 bytes in all, as the image
  // dictionary below declares. The ramp starts again every 256 columns.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 1000; ++x) pixels += std::string(3, static_cast<char>(x % 256));
  document_.Close();
  ASSERT_TRUE(walk_test::OpenBytes(
      document_, dir_, "picture.pdf",
      pdfl_test::SinglePagePdf("q 100 0 0 20 -5 40 cm /Im1 Do Q", "<< /XObject << /Im1 5 0 R >> >>",
                               {pdfl_test::Stream("<< /Type /XObject /Subtype /Image /Width 1000 /Height 2 "
                                                  "/ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
                                                  pixels)})));
  engine::DocumentConverter converter(document_);
  const PageRange all{1, 0};
  ASSERT_TRUE(converter.ConvertToHtml(Out("picture.html"), 1, &all, false, false));
  const std::string html = pdfl_test::ReadFile(dir_.path() + "/picture.html");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(html, m,
                                std::regex("<IMG WIDTH=(\\d+) HEIGHT=\\d+ style=\"left:([^;]*);top:[^;]*;"
                                           "width:([^;]*);[^\"]*\" SRC=\"([^\"]*)\">")))
      << html;
  // The matrix places the picture from x = -5 to x = 95, so what remains starts at the page's edge
  // and is 95 points wide.
  EXPECT_EQ(m[2].str(), "0pt");
  EXPECT_EQ(m[3].str(), "95pt");
  // The file beside the page holds the columns that are left.
  const std::string png = pdfl_test::ReadFile(dir_.path() + "/" + m[4].str());
  // The header bytes read below must exist before they are indexed.
  ASSERT_GT(png.size(), 24u);
  // The cast to unsigned char keeps bytes above 127 from turning negative and spoiling the sum of
  // the shifts.
  const auto byte = [&](int i) { return static_cast<unsigned char>(png[static_cast<std::size_t>(i)]); };
  // A PNG's width is a big-endian number at offset 16, after the 8-byte signature and the length
  // and type of the first chunk. It has to agree with the WIDTH written in the page.
  const int fileWidth = (byte(16) << 24) | (byte(17) << 16) | (byte(18) << 8) | byte(19);
  EXPECT_EQ(std::to_string(fileWidth), m[1].str());
  EXPECT_LT(fileWidth, 1000);
}

// With the raster switch a page's drawings go into one 96-dpi picture
// behind its text, with the text elements that hold a turned run but none
// of their upright runs; text stays text.
TEST_F(TextHtmlOutputsTest, RasterSwitchPicturesTheDrawingsAndTurnedText) {
  document_.Close();
  // The two BT blocks differ in one thing: the first pairs its skewed run with an upright one, the
  // second with a run turned by 90 degrees. That shows whether a skewed run goes into the picture
  // because of its neighbour.
  const std::string content =
      "BT /F1 12 Tf 1 0 0 1 10 80 Tm (Harbour) Tj 1 0 0.3 1 100 80 Tm (Sk) Tj ET\n"  // upright and skewed
      "BT /F1 12 Tf 0 1 -1 0 40 10 Tm (Keel) Tj 1 0 0.3 1 100 30 Tm (It) Tj ET\n"    // turned and skewed
      "1 0 0 rg 150 10 30 20 re f";
  ASSERT_TRUE(walk_test::OpenBytes(
      document_, dir_, "drawn.pdf",
      pdfl_test::PagesPdf({content}, "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>")));
  const PageRange all{1, 0};
  {
    // Without the switch the same page gives no picture at all, so the one found later is due to
    // the switch alone.
    engine::DocumentConverter converter(document_);
    ASSERT_TRUE(converter.ConvertToHtml(Out("plain.html"), 1, &all, false, false));
    EXPECT_EQ(pdfl_test::ReadFile(dir_.path() + "/plain.html").find("<IMG"), std::string::npos);
  }
  engine::DocumentConverter converter(document_);
  ASSERT_TRUE(converter.ConvertToHtml(Out("drawn.html"), 1, &all, false, true));
  EXPECT_FALSE(document_.GetHtmlRasterFallback());  // the switch holds for the page only
  const std::string html = pdfl_test::ReadFile(dir_.path() + "/drawn.html");
  EXPECT_NE(html.find("Harbour"), std::string::npos) << html;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(html, m, std::regex("<IMG WIDTH=(\\d+) HEIGHT=(\\d+) [^>]* SRC=\"([^\"]*)\">"))) << html;
  const std::string bytes = pdfl_test::ReadFile(dir_.path() + "/" + m[3].str());
  imagekit::Image picture;
  ASSERT_TRUE(picture.Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                             imagekit::ImageType::Unknown));
  // 200 * 96 / 72 is 266.7 and 100 * 96 / 72 is 133.3; both are cut to whole pixels.
  EXPECT_EQ(picture.Width(), 266);  // 200 points at 96 dpi
  EXPECT_EQ(picture.Height(), 133);
  // Whether any pixel of the box (in pixels) is dark, or red.
  const auto any = [&](int l, int t, int r, int b, bool red) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) {
        const imagekit::Rgb c = picture.GetPixelColor(x, y);
        if (red ? c.red > 200 && c.green < 60 && c.blue < 60 : c.red < 128 && c.green < 128 && c.blue < 128) return true;
      }
    return false;
  };
  // Boxes are page points times 4/3, with y counted from the top. The baseline of the upright word
  // at y = 80 falls at (100 - 80) * 4/3 = 27, and the rectangle from 150 to 180 points spans 200
  // to 240 pixels, tested slightly inside its edges.
  EXPECT_FALSE(any(13, 12, 80, 27, false)) << "upright text";
  EXPECT_FALSE(any(130, 12, 160, 27, false)) << "a skewed run beside upright text only";
  EXPECT_TRUE(any(38, 80, 56, 122, false)) << "turned text";
  EXPECT_TRUE(any(130, 78, 160, 95, false)) << "a skewed run beside turned text";
  EXPECT_TRUE(any(202, 95, 238, 118, true)) << "the rectangle";
}

TEST_F(TextHtmlOutputsTest, AStoppedOrUnwritableOutputLeavesNothing) {
  engine::DocumentConverter converter(document_);
  const PageRange all{1, 0};
  // With three pages the stop comes when some pages are already done, so each output has work to
  // throw away.
  document_.SetProgressCallback(StopAtTwo, nullptr);
  EXPECT_FALSE(converter.ConvertToText(Out("book.txt"), 1, &all));
  EXPECT_FALSE(converter.ConvertToHtml(Out("book.html"), 1, &all, false, false));
  EXPECT_FALSE(converter.ConvertToRtf(Out("book.rtf"), 1, &all));
  EXPECT_EQ(Names(), (std::vector<std::string>{"book.pdf"}));
  // The callback is removed so that the failures below come from the missing folder and not from a
  // stop.
  document_.SetProgressCallback(nullptr, nullptr);
  EXPECT_FALSE(converter.ConvertToText(Out("missing/book.txt"), 1, &all));
  EXPECT_FALSE(converter.ConvertToHtml(Out("missing/book.html"), 1, &all, true, false));
  EXPECT_FALSE(converter.ConvertToRtf(Out("missing/book.rtf"), 1, &all));
  // A range whose first page lies after its last holds no pages; the conversion then fails and
  // writes no empty file.
  const PageRange none{3, 1};
  EXPECT_FALSE(converter.ConvertToText(Out("book.txt"), 1, &none));
  EXPECT_EQ(Names(), (std::vector<std::string>{"book.pdf"}));
}

}  // namespace
