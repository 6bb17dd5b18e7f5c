// RTF, HTML and plain text as other programs read them. Scripted writer
// calls (two pages, styled paragraphs, links, a 2x2 table, a picture, a
// text box, a free-form path) and pdfmodel-tool convert of a real manual and
// of a small fixture with a picture: LibreOffice must read the RTF with its
// text and draw the table, picture, text box and path; unrtf must read it;
// xmllint must accept the HTML and Chromium must build its DOM; the text
// output must be UTF-16LE with the manual's text. LibreOffice starts twice
// for the whole suite (once for text, once for PDF). Needs soffice, unrtf,
// xmllint, chromium, poppler-utils and unzip; the manual is fetched with
// `apt-get download`.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../support/book_checks.h"
#include "filter_fixtures.h"
#include "imagekit/image.h"
#include "pdf_builder.h"
#include "platform/text_codec.h"
#include "writers/html_writer.h"
#include "writers/rtf_writer.h"

namespace {

using book_checks::Capture;
using book_checks::Letters;
using book_checks::OneLine;
using book_checks::Quote;
using book_checks::SharedInOrder;

const std::string kTool = PDFMODEL_TOOL;

constexpr COLORREF kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF;

// The scripted document's paragraphs in reading order.
const char* const kHeading = "Heading of the first page";
const char* const kStyled[] = {"Plain words, ", "slanted words, ", "underlined words ", "and red words."};
const char* const kLink = "Example link to a site";
const char* const kPageLink = "Link to the second page";
const char* const kCells[] = {"Cell north west", "Cell north east", "Cell south west", "Cell south east"};
const char* const kBoxText = "Words inside the text box";
const char* const kSecondPage = "Words of the second page";

MSWordCharFormat Format(int size = 24) {
  MSWordCharFormat f;
  std::strcpy(f.fontName, "Liberation Serif");
  f.family = 1;
  f.size = size;
  return f;
}

std::vector<std::uint8_t> RedPng() {
  imagekit::Image image;
  image.Create(40, 30, 24);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) image.SetPixelColor(x, y, imagekit::Rgb::Of(255, 0, 0));
  std::vector<std::uint8_t> png;
  image.Encode(imagekit::ImageType::Png, png);
  return png;
}

// The emitter gives every text run its paint before its text: filled, not
// stroked.
void FilledText(MSWordWriter& w) {
  w.SetLineStyle(0, 0, 1, 2, 0x80000, false, 0, 0x10000);
  w.SetFillStyle(true, 0, 0x10000, 0, 0, kPicturePng, nullptr, 0);
}

void Paragraph(MSWordWriter& w, int top, const char* text, MSWordCharFormat f = Format()) {
  MSWordParagraphFormat p;
  p.left = 1417, p.top = top, p.right = 10800, p.bottom = top + 300;
  w.BeginParagraph(&p);
  FilledText(w);
  w.SetCharFormat(&f);
  w.WriteText(platform::Utf8ToUtf16(text).c_str());
  w.EndParagraph(false);
}

// The calls the page-model emitter makes for such a document.
void WriteScriptedRtf(MSWordWriter& w, const std::string& path, const std::vector<std::uint8_t>& png) {
  ASSERT_TRUE(w.BeginDocument(platform::Utf8ToUtf16(path).c_str(), 0));
  w.SetTitle(u"Scripted {document}");
  w.BeginPage(12240, 15840, 1417, 1417, 720, 1417);
  w.BeginGroup(1417, 1417, 11520, 14423);
  MSWordCharFormat heading = Format(32);
  heading.bold = 1;
  Paragraph(w, 1417, kHeading, heading);
  MSWordParagraphFormat p;
  p.left = 1417, p.top = 2000, p.right = 10800, p.bottom = 2300;
  w.BeginParagraph(&p);
  FilledText(w);
  for (int i = 0; i < 4; ++i) {
    MSWordCharFormat f = Format();
    f.italic = i == 1;
    f.underline = i == 2;
    f.color = i == 3 ? kRed : 0;
    w.SetCharFormat(&f);
    w.WriteText(platform::Utf8ToUtf16(kStyled[i]).c_str());
  }
  w.EndParagraph(false);
  MSWordCharFormat link = Format();
  link.link = "http://example.com/a?b=1&c={2}";
  Paragraph(w, 2600, kLink, link);
  link.link = "bkm://1";
  Paragraph(w, 3000, kPageLink, link);
  w.EndGroup();

  // The table, framed in a text box as the emitter frames it.
  MSWordTextBox frame;
  frame.left = frame.innerLeft = 1417, frame.top = frame.innerTop = 4000;
  frame.right = frame.innerRight = 7417, frame.bottom = frame.innerBottom = 5000;
  frame.fitToText = true;
  w.BeginTextBox(&frame);
  w.BeginTable(1417, 4000);
  for (int row = 0; row < 2; ++row) {
    w.BeginRow();
    for (int column = 0; column < 2; ++column) {
      MSWordTableCell cell;
      cell.left = 3000 * column, cell.right = 3000 * (column + 1);
      cell.backgroundColor = kYellow;
      for (int side = 0; side < 4; ++side) cell.borderWidth[side] = 15, cell.borderColor[side] = 0;
      w.BeginCell();
      w.BeginGroup(1417 + cell.left, 4000 + 500 * row, 1417 + cell.right, 4500 + 500 * row);
      Paragraph(w, 4000 + 500 * row, kCells[2 * row + column]);
      w.EndGroup();
      w.EndCell(&cell);
    }
    w.EndRow(500, row == 1);
  }
  w.EndTable();
  w.EndTextBox();

  MSWordPicture picture;
  picture.left = 1417, picture.top = 6000, picture.right = 4417, picture.bottom = 8250;
  picture.pixelWidth = 40, picture.pixelHeight = 30;
  picture.format = kPicturePng, picture.data = png.data(), picture.dataLength = static_cast<int>(png.size());
  w.SetLineStyle(0, 0, 2, 2, 0x80000, false, 0, 0x10000);
  w.InsertPicture(&picture, nullptr);

  MSWordTextBox box;
  box.left = box.innerLeft = 6000, box.top = box.innerTop = 6000;
  box.right = box.innerRight = 10000, box.bottom = box.innerBottom = 8000;
  box.insetLeft = box.insetTop = box.insetRight = box.insetBottom = 72;
  box.fillOn = true, box.fillColor = kGreen, box.lineOn = true, box.lineColor = 0, box.lineWidth = 20;
  w.BeginTextBox(&box);
  Paragraph(w, 6100, kBoxText);
  w.EndTextBox();
  w.EndGroup();

  w.SetLineStyle(25400, 0, 2, 2, 0x80000, true, kBlue, 0x10000);
  w.SetFillStyle(true, kBlue, 0x10000, 0, 0, kPicturePng, nullptr, 0);
  w.BeginPath();
  w.MoveTo(1417, 9000);
  w.LineTo(5000, 9000);
  w.CurveTo(6000, 9500, 6000, 10500, 5000, 11000);
  w.LineTo(1417, 11000);
  w.ClosePath();
  w.EndPath(false, nullptr);
  w.SetFillStyle(true, 0, 0x10000, 0, 0, kPicturePng, nullptr, 0);
  w.SetLineStyle(0, 0, 2, 2, 0x80000, true, 0, 0x10000);
  w.EndPage(false);

  w.BeginPage(12240, 15840, 1417, 1417, 720, 1417);
  w.BeginGroup(1417, 1417, 11520, 14423);
  Paragraph(w, 1417, kSecondPage);
  w.EndGroup();
  w.EndPage(true);
  ASSERT_TRUE(w.EndDocument());
}

// The same page through the positioned HTML writer; the picture is a file
// beside it.
void WriteScriptedHtml(const std::string& path) {
  HTMLWriter h;
  ASSERT_TRUE(h.Open(platform::Utf8ToUtf16(path)));
  h.BeginHead();
  h.WriteMeta("creation-date", "12/12/2026 10:00:00");
  h.WriteTitle(u"Scripted <document> & more");
  h.EndHead();
  h.BeginBody();
  auto paragraph = [&](int top, const char* text, MSWordCharFormat f = Format()) {
    h.BeginParagraph(1417, top, 0, &f);
    h.WriteText(&f, platform::Utf8ToUtf16(text));
    h.EndParagraph();
  };
  MSWordCharFormat heading = Format(32);
  heading.bold = 1;
  paragraph(1417, kHeading, heading);
  MSWordCharFormat f = Format();
  h.BeginParagraph(1417, 2000, 0, &f);
  for (int i = 0; i < 4; ++i) {
    MSWordCharFormat g = Format();
    g.italic = i == 1, g.underline = i == 2, g.color = i == 3 ? kRed : 0;
    h.WriteText(&g, platform::Utf8ToUtf16(kStyled[i]));
  }
  h.EndParagraph();
  paragraph(2600, kLink);
  paragraph(3000, kPageLink);
  for (int cell = 0; cell < 4; ++cell) {
    const int left = 1417 + 3000 * (cell % 2), top = 4000 + 500 * (cell / 2);
    h.WriteRectangle(left, top, 3000, 500, true, kYellow, true, 0, 15);
    h.BeginParagraph(left + 60, top + 60, 0, &f);
    h.WriteText(&f, platform::Utf8ToUtf16(kCells[cell]));
    h.EndParagraph();
  }
  h.WriteImage(1417, 6000, 3000, 2250, 40, 30, "red picture.png");
  h.WriteRectangle(6000, 6000, 4000, 2000, true, kGreen, true, 0, 20);
  paragraph(6100, kBoxText);
  h.WriteRectangle(1417, 9000, 3583, 2000, true, kBlue, false, 0, 0);
  paragraph(15840 + 1417, kSecondPage);  // the second page stacked below the first
  h.EndBody();
  ASSERT_TRUE(h.Close());
}

// The text of the scripted document outside its shapes: what LibreOffice's
// text export holds (it leaves out the text of drawings and text boxes).
std::string ScriptedFlowText() {
  std::string text = std::string(kHeading) + "\n";
  for (const char* s : kStyled) text += s;
  return text + "\n" + kLink + "\n" + kPageLink + "\n" + kSecondPage + "\n";
}

// A one-page fixture of 200 x 100 points: a line of text and a picture.
std::string PicturePdf() {
  const std::string jpeg = FixtureJpeg();
  return pdfl_test::SinglePagePdf(
      "BT /F1 10 Tf 10 80 Td (Fixture words / with a slash & more) Tj ET q 60 0 0 40 20 20 cm /Im1 Do Q",
      "<< /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >>",
      {pdfl_test::Obj("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"),
       pdfl_test::Stream("<< /Type /XObject /Subtype /Image /Width " + std::to_string(kFixtureWidth) + " /Height " +
                             std::to_string(kFixtureHeight) +
                             " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode >>",
                         jpeg)});
}

// Pixels of a binary PPM (P6) close to a colour.
int CountPixels(const std::string& ppm, int r, int g, int b) {
  std::size_t at = 0;
  if (ppm.compare(0, 2, "P6") != 0) return -1;
  at = 2;
  // Skip the header's width, height and maximum value.
  for (int n = 0; n < 3 && at < ppm.size(); ++n) {
    while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    while (at < ppm.size() && std::isdigit(static_cast<unsigned char>(ppm[at]))) ++at;
  }
  ++at;
  int count = 0;
  for (std::size_t i = at; i + 2 < ppm.size(); i += 3) {
    const auto p = reinterpret_cast<const unsigned char*>(ppm.data() + i);
    if (std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40) ++count;
  }
  return count;
}

class OfficeOutputsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new pdfl_test::TempDir();
    const std::string d = dir_->path();
    for (const char* program : {"soffice", "unrtf", "xmllint", "chromium", "pdftotext", "pdftoppm", "unzip"})
      if (!book_checks::HasProgram(program)) missing_ += std::string(program) + " ";
    if (!missing_.empty()) return;
    const std::vector<std::uint8_t> png = RedPng();
    RTFWriter rtf;
    WriteScriptedRtf(rtf, d + "/scripted.rtf", png);
    WriteScriptedHtml(d + "/scripted.html");
    dir_->Write("red picture.png", std::string(png.begin(), png.end()));

    std::string log;
    manual_ = book_checks::FetchManual(d, "glpk-doc", "usr/share/doc/glpk-doc/cnfsat.pdf", &log);
    if (manual_.empty()) {
      missing_ = log;
      return;
    }
    for (const char* extension : {"rtf", "html", "txt", "epub"}) Convert(manual_, d + "/manual." + extension);
    pdfl_test::Run("mkdir -p " + Quote(d + "/out"));
    Convert(dir_->Write("picture.pdf", PicturePdf()), d + "/out/picture.html");
    // One LibreOffice start per output kind for the whole suite.
    const std::string soffice = "cd " + Quote(d) + " && HOME=" + Quote(d) +
                                " soffice --headless --norestore -env:UserInstallation=file://" + d + "/lo-profile";
    Capture(soffice + " --convert-to txt:Text --outdir lo scripted.rtf manual.rtf >/dev/null 2>&1");
    Capture(soffice + " --convert-to pdf --outdir lo scripted.rtf >/dev/null 2>&1");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(missing_.empty()) << "needed: " << missing_; }

  static int Convert(const std::string& pdf, const std::string& out, const std::string& shell = "") {
    int status = 0;
    Capture(shell + Quote(kTool) + " convert " + Quote(pdf) + " " + Quote(out) + " >/dev/null 2>&1", &status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string Path(const std::string& name) { return dir_->path() + "/" + name; }
  static std::string Read(const std::string& name) { return pdfl_test::ReadFile(Path(name)); }
  // Chromium's DOM of an HTML file after it has loaded it.
  static std::string Dom(const std::string& name) {
    const std::string profile = Path("chromium-profile");
    return Capture(
        "chromium --headless --no-sandbox --disable-gpu --disable-background-networking "
        "--disable-component-update --no-first-run --user-data-dir=" +
        Quote(profile) + " --dump-dom " + Quote("file://" + Path(name)) + " 2>/dev/null");
  }
  static void ExpectXmllintPasses(const std::string& name) {
    int status = 0;
    const std::string report = Capture("xmllint --html --noout " + Quote(Path(name)) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(report, "") << name;
  }
  // The manual's letters as pdftotext reads them.
  static std::u32string ManualLetters() { return Letters(Capture("pdftotext " + Quote(manual_) + " -")); }

  static pdfl_test::TempDir* dir_;
  static std::string missing_;
  static std::string manual_;
};
pdfl_test::TempDir* OfficeOutputsTest::dir_ = nullptr;
std::string OfficeOutputsTest::missing_;
std::string OfficeOutputsTest::manual_;

TEST_F(OfficeOutputsTest, ScriptedRtfReadsInLibreOfficeAndUnrtf) {
  std::string text = Read("lo/scripted.txt");
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::string lines;
  for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = OneLine(text.substr(start, end - start));
    if (!line.empty() && line != " ") lines += (line.back() == ' ' ? line.substr(0, line.size() - 1) : line) + "\n";
  }
  EXPECT_EQ(lines, ScriptedFlowText());
  // The text of the table and the text box, as LibreOffice lays them out.
  const std::string laidOut = OneLine(Capture("pdftotext " + Quote(Path("lo/scripted.pdf")) + " -"));
  for (const char* cell : kCells) EXPECT_NE(laidOut.find(cell), std::string::npos) << cell;
  EXPECT_NE(laidOut.find(kBoxText), std::string::npos);

  // unrtf reads the fonts, the information and the text outside shapes.
  int status = 0;
  const std::string unrtf = Capture("unrtf --text " + Quote(Path("scripted.rtf")) + " 2>&1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(unrtf.find("invalid font"), std::string::npos) << unrtf;
  EXPECT_NE(unrtf.find("TITLE: Scripted"), std::string::npos) << unrtf;
  const std::string unrtfText = OneLine(unrtf);
  for (const char* s : kStyled) EXPECT_NE(unrtfText.find(s), std::string::npos) << s;
  EXPECT_NE(unrtfText.find(kSecondPage), std::string::npos);
}

TEST_F(OfficeOutputsTest, ScriptedRtfDrawsTableTextBoxPictureAndPath) {
  EXPECT_EQ(Capture("pdfinfo " + Quote(Path("lo/scripted.pdf")) + " | sed -n 's/^Pages: *//p'"), "2\n");
  // LibreOffice anchors a text box that no paragraph end follows in the
  // next page's paragraph, so the drawings are counted on all pages.
  Capture("pdftoppm -r 20 " + Quote(Path("lo/scripted.pdf")) + " " + Quote(Path("lo/page")));
  std::string ppm;
  for (int page = 1; page <= 9; ++page) {
    const std::string one = Read("lo/page-" + std::to_string(page) + ".ppm");
    if (!one.empty()) ppm += ppm.empty() ? one : one.substr(one.find("255\n") + 4);
  }
  // At 20 dpi a twip is 1/72 pixel: the table is about 83 x 14 pixels, the
  // picture 42 x 31, the box 55 x 28, the path 63 x 28.
  EXPECT_GT(CountPixels(ppm, 255, 255, 0), 500) << "the table's yellow cells";
  EXPECT_GT(CountPixels(ppm, 255, 0, 0), 800) << "the red picture";
  EXPECT_GT(CountPixels(ppm, 0, 255, 0), 800) << "the green text box";
  EXPECT_GT(CountPixels(ppm, 0, 0, 255), 800) << "the blue path";
}

TEST_F(OfficeOutputsTest, ScriptedHtmlParsesAndChromiumBuildsItsDom) {
  ExpectXmllintPasses("scripted.html");
  const std::string dom = Dom("scripted.html");
  EXPECT_NE(dom.find("<title>Scripted &lt;document&gt; &amp; more</title>"), std::string::npos) << dom;
  EXPECT_NE(dom.find(std::string(">") + kHeading + "</b></p>"), std::string::npos);
  for (const char* s : kStyled) EXPECT_NE(dom.find(s), std::string::npos) << s;
  for (const char* cell : kCells) EXPECT_NE(dom.find(cell), std::string::npos) << cell;
  EXPECT_NE(dom.find("src=\"red picture.png\""), std::string::npos);
  int boxes = 0;
  for (std::size_t at = dom.find("position:absolute;font-size:0"); at != std::string::npos;
       at = dom.find("position:absolute;font-size:0", at + 1))
    ++boxes;
  EXPECT_EQ(boxes, 6) << "four cells, the text box, the path";
  EXPECT_NE(dom.find("top:862.85pt"), std::string::npos) << "the second page starts below the first";
}

TEST_F(OfficeOutputsTest, ManualAsRtfKeepsItsTextInLibreOffice) {
  const double kept = SharedInOrder(ManualLetters(), Letters(Read("lo/manual.txt")));
  EXPECT_GE(kept, 0.98);
}

TEST_F(OfficeOutputsTest, ManualAsHtmlParsesAndKeepsItsText) {
  ExpectXmllintPasses("manual.html");
  std::string dom = Dom("manual.html"), text;
  bool inTag = false;
  for (char c : dom) {
    if (c == '<') inTag = true;
    if (!inTag) text += c;
    if (c == '>') inTag = false, text += ' ';
  }
  // Every paragraph is placed where the PDF shows it, so the file's order
  // is not the reading order: the letters are compared as a whole.
  std::u32string reference = ManualLetters(), letters = Letters(text);
  std::sort(reference.begin(), reference.end());
  std::sort(letters.begin(), letters.end());
  EXPECT_GE(SharedInOrder(reference, letters), 0.99);
}

TEST_F(OfficeOutputsTest, ManualAsTextIsUtf16WithAFormFeedBetweenPages) {
  const std::string bytes = Read("manual.txt");
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  std::u16string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  const std::string utf8 = platform::Utf16ToUtf8(text);
  const int pages = std::stoi(Capture("pdfinfo " + Quote(manual_) + " | sed -n 's/^Pages: *//p'"));
  EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), u'\f')), pages - 1);
  EXPECT_NE(utf8.find("\r\n"), std::string::npos);
  // The same text as the EPUB book made from the same pages.
  const std::string epub = Capture("unzip -p " + Quote(Path("manual.epub")) + " '*.xhtml' '*.html' 2>/dev/null");
  std::string epubText;
  bool inTag = false;
  for (char c : epub) {
    if (c == '<') inTag = true;
    if (!inTag) epubText += c;
    if (c == '>') inTag = false, epubText += ' ';
  }
  EXPECT_GE(SharedInOrder(Letters(utf8), Letters(epubText)), 0.98);
  EXPECT_GE(SharedInOrder(ManualLetters(), Letters(utf8)), 0.98);
}

TEST_F(OfficeOutputsTest, HtmlPicturesAreFilesBesideThePage) {
  ExpectXmllintPasses("out/picture.html");
  const std::string html = Read("out/picture.html");
  // The slash as itself, the ampersand as its reference.
  EXPECT_NE(html.find(">Fixture words /<"), std::string::npos) << html;
  EXPECT_NE(html.find(">&amp;<"), std::string::npos) << html;
  const std::size_t src = html.find("SRC=\"");
  ASSERT_NE(src, std::string::npos) << html;
  const std::string name = html.substr(src + 5, html.find('"', src + 5) - src - 5);
  EXPECT_EQ(Capture("file -b " + Quote(Path("out/" + name)) + " | cut -d, -f1,2"),
            "PNG image data, " + html.substr(html.find("WIDTH=") + 6, html.find(" HEIGHT") - html.find("WIDTH=") - 6) +
                " x " + html.substr(html.find("HEIGHT=") + 7, html.find(" style") - html.find("HEIGHT=") - 7) + "\n");
  const std::string dom = Dom("out/picture.html");
  EXPECT_NE(dom.find("src=\"" + name + "\""), std::string::npos) << dom;
}

TEST_F(OfficeOutputsTest, AFailedWriteLeavesTheOlderFileAlone) {
  // Files may grow to 8 KB only; the outputs are larger, so the disk
  // refuses their writes (EFBIG, the signal ignored).
  for (const char* extension : {"rtf", "html", "txt"}) {
    const std::string folder = Path(std::string("full-") + extension);
    const std::string older = folder + "/older." + extension;
    ASSERT_EQ(pdfl_test::Run("mkdir -p " + Quote(folder) + " && printf 'an older file' > " + Quote(older)), 0);
    EXPECT_EQ(Convert(manual_, older, "trap '' XFSZ; ulimit -f 8; "), 5) << extension;
    EXPECT_EQ(pdfl_test::ReadFile(older), "an older file") << extension;
    EXPECT_EQ(Capture("ls -A " + Quote(folder)), "older." + std::string(extension) + "\n");
  }
}

}  // namespace
