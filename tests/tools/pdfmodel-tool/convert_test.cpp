// pdfmodel-tool convert end to end: a fixture PDF with one page per construct
// (two columns, a ruled table, pictures, links, a rotated page, the links'
// target) and two real manuals from Debian's documentation packages, made
// into EPUB and Mobi books. epubcheck must find no error in an EPUB, calibre
// must read every book, the book's text must keep 98 % of pdftotext's
// letters of the same pages in the same order, and its paragraphs must hold
// together rather than break at every printed line. Needs java with epubcheck,
// calibre, poppler-utils and qpdf; the manuals are fetched with
// `apt-get download`, so that test needs the network.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../../support/book_checks.h"
#include "filter_fixtures.h"
#include "pdf_builder.h"
#include "png_reader.h"

namespace {

using book_checks::Capture;
using book_checks::OneLine;
using book_checks::Quote;

const std::string kTool = PDFMODEL_TOOL;

constexpr double kSize = 10, kLeading = 12;

const char kColumnOne[] =
    "Alpha column opens the page. Rivers carry water from the hills down to the sea, and the towns along their banks "
    "grew up around the bridges and the mills that the water turned for many hundreds of years. Boats went up and down "
    "with grain and timber, and the ferrymen knew every bend and shallow of the stream by heart, in the dark as well "
    "as by day, and passed what they knew on to their children when they grew too old for the oars.";
const char kColumnTwo[] =
    "Beta column follows the first one. Mountains stand above the rivers and keep snow on their peaks until the late "
    "summer, when the last of it melts and runs down into the valleys below them. Shepherds drive their flocks up to "
    "the high pastures in the spring and bring them down again before the first storms of the autumn, sleeping in "
    "stone huts along the way that their grandparents built long before the roads came.";
const char* const kTable[4][3] = {
    {"Fruit", "Colour", "Amount"},
    {"Apples", "Crimson", "Twelve"},
    {"Bananas", "Yellow", "Seven"},
    {"Plums", "Purple", "Thirty"},
};
const char kPictureCaption[] = "Two pictures of colour ramps follow below this caption.";
const char kInsideLink[] = "Read the target page for the answer to the riddle.";
const char kOutsideLink[] = "Visit the example site for more riddles.";
const char kUrl[] = "http://www.example.com/orvant/riddles.html";
const char kRotated[] =
    "The rotated page reads from left to right once the viewer turns it, and its lines follow each other from the "
    "top of the turned page down to the bottom of it like any other page.";
const char kTargetHeading[] = "Target page of the inside link";
const char kTargetParagraph[] =
    "Printing changed all of that within one lifetime. Presses spread from town to town and the price of a book fell "
    "until ordinary readers could own a few of their own, and read them at home in the evening.";

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}

// One line of Helvetica with its baseline starting at (x, y).
std::string TextLine(double x, double y, const std::string& text) {
  return "BT /F1 " + Number(kSize) + " Tf 1 0 0 1 " + Number(x) + " " + Number(y) + " Tm (" + Escape(text) +
         ") Tj ET\n";
}

std::vector<std::string> Lines(const std::string& text, double measure) {
  return book_checks::BreakLines(text, kSize, measure);
}

// The fixture: six Letter pages.
//  1 two columns of a paragraph each, drawn line across line so that only
//    column detection gives the columns' order; the second column's
//    baselines lie half a line lower unless alignedColumns;
//  2 a table of four rows and three columns, every cell ruled;
//  3 a caption and two pictures, a JPEG and an uncompressed RGB image;
//  4 a link to page 6 and a link to a web page;
//  5 a page shown turned by /Rotate 90, its text drawn upwards so that it
//    reads from left to right on screen;
//  6 the inside link's target: a heading and a paragraph.
std::string FixturePdf(bool alignedColumns) {
  pdfl_test::PdfBuilder b;
  const int catalog = b.Reserve();
  const int root = b.Reserve();
  int page[6];
  for (int& p : page) p = b.Reserve();
  const int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const std::string fonts = "/Font << /F1 " + std::to_string(font) + " 0 R >>";
  auto addPage = [&](int index, const std::string& content, const std::string& resources, const std::string& extra) {
    const int stream = b.AddStream("<< >>", content);
    b.Set(page[index], "<< /Type /Page /Parent " + std::to_string(root) +
                           " 0 R /MediaBox [0 0 612 792] /Resources << " + fonts + " " + resources +
                           " >> /Contents " + std::to_string(stream) + " 0 R " + extra + " >>");
  };

  std::string columns;
  const std::vector<std::string> left = Lines(kColumnOne, 216), right = Lines(kColumnTwo, 216);
  for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    const double y = 700 - kLeading * static_cast<double>(i);
    if (i < left.size()) columns += TextLine(72, y, left[i]);
    if (i < right.size()) columns += TextLine(324, y - (alignedColumns ? 0 : kLeading / 2), right[i]);
  }
  addPage(0, columns, "", "");

  std::string table = "0.8 w\n";
  for (int r = 0; r <= 4; ++r) table += "72 " + Number(700 - 24 * r) + " m 522 " + Number(700 - 24 * r) + " l S\n";
  for (int c = 0; c <= 3; ++c) table += Number(72 + 150 * c) + " 700 m " + Number(72 + 150 * c) + " 604 l S\n";
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) table += TextLine(78 + 150 * c, 684 - 24 * r, kTable[r][c]);
  addPage(1, table, "", "");

  const std::string jpeg = FixtureJpeg();
  const int photo = b.AddStream("<< /Type /XObject /Subtype /Image /Width " + std::to_string(kFixtureWidth) +
                                    " /Height " + std::to_string(kFixtureHeight) +
                                    " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode >>",
                                jpeg);
  std::string checks;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
      checks += static_cast<char>(dark ? 30 : 220);
      checks += static_cast<char>(dark ? 60 : 200);
      checks += static_cast<char>(dark ? 150 : 40);
    }
  const int board = b.AddStream(
      "<< /Type /XObject /Subtype /Image /Width 32 /Height 32 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>", checks);
  addPage(2,
          TextLine(72, 720, kPictureCaption) + "q 144 0 0 96 72 580 cm /Im1 Do Q\nq 128 0 0 128 320 548 cm /Im2 Do Q\n",
          "/XObject << /Im1 " + std::to_string(photo) + " 0 R /Im2 " + std::to_string(board) + " 0 R >>", "");

  auto rect = [](double x, double y, const std::string& text) {
    return "[" + Number(x - 2) + " " + Number(y - 4) + " " + Number(x + book_checks::HelveticaWidth(text, kSize) + 2) +
           " " + Number(y + kSize) + "]";
  };
  const int inside = b.Add("<< /Type /Annot /Subtype /Link /Rect " + rect(72, 700, kInsideLink) +
                           " /Border [0 0 0] /Dest [" + std::to_string(page[5]) + " 0 R /XYZ 72 740 0] >>");
  const int outside = b.Add("<< /Type /Annot /Subtype /Link /Rect " + rect(72, 660, kOutsideLink) +
                            " /Border [0 0 0] /A << /S /URI /URI (" + kUrl + ") >> >>");
  addPage(3, TextLine(72, 700, kInsideLink) + TextLine(72, 660, kOutsideLink), "",
          "/Annots [" + std::to_string(inside) + " 0 R " + std::to_string(outside) + " 0 R]");

  std::string rotated;
  const std::vector<std::string> turned = Lines(kRotated, 600);
  for (std::size_t i = 0; i < turned.size(); ++i)
    rotated += "BT /F1 " + Number(kSize) + " Tf 0 1 -1 0 " + Number(100 + kLeading * static_cast<double>(i)) +
               " 96 Tm (" + Escape(turned[i]) + ") Tj ET\n";
  addPage(4, rotated, "", "/Rotate 90");

  std::string target = TextLine(72, 720, kTargetHeading);
  const std::vector<std::string> paragraph = Lines(kTargetParagraph, 432);
  for (std::size_t i = 0; i < paragraph.size(); ++i)
    target += TextLine(72, 690 - kLeading * static_cast<double>(i), paragraph[i]);
  addPage(5, target, "", "");

  std::string kids;
  for (int p : page) kids += std::to_string(p) + " 0 R ";
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(root) + " 0 R >>");
  b.Set(root, "<< /Type /Pages /Kids [" + kids + "] /Count 6 >>");
  return b.Build(catalog);
}

// The value of the first attribute `name` in xml ("" when there is none).
std::string Attribute(const std::string& xml, const std::string& name) {
  for (std::size_t at = xml.find(name + "=\""); at != std::string::npos; at = xml.find(name + "=\"", at + 1)) {
    if (at > 0 && xml[at - 1] != ' ' && xml[at - 1] != '\n' && xml[at - 1] != '\t') continue;
    const std::size_t start = at + name.size() + 2, end = xml.find('"', start);
    return end == std::string::npos ? "" : xml.substr(start, end - start);
  }
  return "";
}

// The start tags of the element `name` in xml, in order.
std::vector<std::string> StartTags(const std::string& xml, const std::string& name) {
  std::vector<std::string> tags;
  for (std::size_t at = xml.find("<" + name); at != std::string::npos; at = xml.find("<" + name, at + 1)) {
    const char next = at + name.size() + 1 < xml.size() ? xml[at + name.size() + 1] : '\0';
    if (next != ' ' && next != '>' && next != '\n' && next != '\t') continue;
    const std::size_t end = xml.find('>', at);
    if (end != std::string::npos) tags.push_back(xml.substr(at, end + 1 - at));
  }
  return tags;
}

// The text of XHTML without its tags, with the entities of XML spelt out.
std::string TagFree(const std::string& xhtml) {
  std::string out;
  bool inTag = false;
  for (char c : xhtml) {
    if (c == '<') inTag = true;
    if (!inTag) out += c;
    if (c == '>') {
      inTag = false;
      out += ' ';
    }
  }
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"},
      {"&#39;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"},
  };
  for (const auto& [entity, text] : entities)
    for (std::size_t at; (at = out.find(entity)) != std::string::npos;) out.replace(at, std::strlen(entity), text);
  return OneLine(out);
}

struct Link {
  std::string href, label;
};

// The links of XHTML: each a element's href and its text.
std::vector<Link> Links(const std::string& xhtml) {
  std::vector<Link> links;
  for (std::size_t at = xhtml.find("<a "); at != std::string::npos; at = xhtml.find("<a ", at + 1)) {
    const std::size_t open = xhtml.find('>', at), close = xhtml.find("</a>", at);
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    const std::string tag = xhtml.substr(at, open + 1 - at);
    if (tag.find("href=\"") == std::string::npos) continue;
    links.push_back({Attribute(tag, "href"), TagFree(xhtml.substr(open + 1, close - open - 1))});
  }
  return links;
}

// A book's files, read through unzip.
class EpubFiles {
 public:
  explicit EpubFiles(std::string epub) : epub_(std::move(epub)) {
    const std::string names = Capture("unzip -Z1 " + Quote(epub_));
    std::size_t start = 0;
    while (start < names.size()) {
      const std::size_t end = names.find('\n', start);
      names_.push_back(names.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  const std::vector<std::string>& names() const { return names_; }
  bool Has(const std::string& name) const { return std::find(names_.begin(), names_.end(), name) != names_.end(); }
  std::string Read(const std::string& name) const {
    return Capture("unzip -p " + Quote(epub_) + " " + Quote(name));
  }
  // The package document's path, from the container.
  std::string Opf() const {
    return Attribute(Read("META-INF/container.xml"), "full-path");
  }

 private:
  std::string epub_;
  std::vector<std::string> names_;
};

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// `href` of a file in `from`'s folder, as a path inside the book.
std::string Resolve(const std::string& from, const std::string& href) {
  std::string path = Folder(from) + href;
  for (std::size_t up; (up = path.find("/../")) != std::string::npos;) {
    const std::size_t before = path.rfind('/', up - 1);
    path.erase(before == std::string::npos ? 0 : before + 1, up + 4 - (before == std::string::npos ? 0 : before + 1));
  }
  return path;
}

struct ManifestItem {
  std::string href, mediaType;
};

std::vector<ManifestItem> Manifest(const std::string& opf) {
  std::vector<ManifestItem> items;
  for (const std::string& tag : StartTags(opf, "item"))
    items.push_back({Attribute(tag, "href"), Attribute(tag, "media-type")});
  return items;
}

// Two pages; the second's content is a Flate stream of kDamagedLines lines
// whose compressed bytes are garbled right after the first kLinesBeforeDamage
// (a bad disk sector): a stream of a few kilobytes, as most pages are.
constexpr int kDamagedLines = 40, kLinesBeforeDamage = 24;
std::string DamagedLine(int n) { return "Line " + std::to_string(100 + n) + " of the damaged page, read in order"; }

std::string DamagedPdf() {
  std::string before, after;
  for (int n = 0; n < kDamagedLines; ++n)
    (n < kLinesBeforeDamage ? before : after) += TextLine(72, 740 - 16.0 * n, DamagedLine(n));
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, Z_DEFAULT_COMPRESSION), Z_OK);
  std::string deflated(before.size() + after.size() + 1024, '\0');
  z.next_out = reinterpret_cast<Bytef*>(deflated.data());
  z.avail_out = static_cast<uInt>(deflated.size());
  auto feed = [&z](std::string& text, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(text.data());
    z.avail_in = static_cast<uInt>(text.size());
    deflate(&z, flush);
  };
  feed(before, Z_SYNC_FLUSH);  // everything before the damage is whole
  const std::size_t damageAt = deflated.size() - z.avail_out;
  feed(after, Z_FINISH);
  deflated.resize(deflated.size() - z.avail_out);
  deflateEnd(&z);
  for (std::size_t i = damageAt; i < damageAt + 40 && i < deflated.size(); ++i) deflated[i] ^= 0x5A;

  pdfl_test::PdfBuilder b;
  const int catalog = b.Reserve();
  const int root = b.Reserve();
  const int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const int sound = b.AddStream("<< >>", TextLine(72, 700, kTargetHeading));
  const int damaged = b.AddStream("<< /Filter /FlateDecode >>", deflated);
  std::string kids;
  for (int content : {sound, damaged})
    kids += std::to_string(b.Add("<< /Type /Page /Parent " + std::to_string(root) +
                                 " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(font) +
                                 " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>")) +
            " 0 R ";
  b.Set(root, "<< /Type /Pages /Kids [" + kids + "] /Count 2 >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(root) + " 0 R >>");
  return b.Build(catalog);
}

// One Letter page that is a scan: a grey picture with a black frame drawn
// over the whole page, as a scanner's PDF holds it.
constexpr int kScanWidth = 153, kScanHeight = 198;
std::string ScannedPagePdf() {
  std::string pixels(static_cast<std::size_t>(kScanWidth) * kScanHeight, '\x80');
  for (int y = 0; y < kScanHeight; ++y)
    for (int x = 0; x < kScanWidth; ++x)
      if (x < 3 || y < 3 || x >= kScanWidth - 3 || y >= kScanHeight - 3)
        pixels[static_cast<std::size_t>(y) * kScanWidth + x] = 0;
  pdfl_test::PdfBuilder b;
  const int catalog = b.Reserve();
  const int root = b.Reserve();
  const int image = b.AddStream("<< /Type /XObject /Subtype /Image /Width " + std::to_string(kScanWidth) +
                                    " /Height " + std::to_string(kScanHeight) +
                                    " /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                                pixels);
  const int content = b.AddStream("<< >>", "q 612 0 0 792 0 0 cm /Im1 Do Q\n");
  const int page = b.Add("<< /Type /Page /Parent " + std::to_string(root) +
                         " 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 " + std::to_string(image) +
                         " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>");
  b.Set(root, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(root) + " 0 R >>");
  return b.Build(catalog);
}

class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"java", "ebook-convert", "pdftotext", "pdfinfo", "qpdf", "unzip"})
      ASSERT_TRUE(book_checks::HasProgram(program)) << program << " is needed (see tools/packages-test.txt)";
    struct stat st;
    ASSERT_EQ(stat("/usr/share/java/epubcheck.jar", &st), 0) << "epubcheck is needed";
    home_ = dir_.path() + "/home";
    ASSERT_EQ(pdfl_test::Run("mkdir -p " + Quote(home_)), 0);
  }

  std::string Fixture(bool alignedColumns = false) {
    const std::string path = dir_.Write("fixture.pdf", FixturePdf(alignedColumns));
    EXPECT_FALSE(path.empty());
    return path;
  }

  // Runs the tool; its exit status (or -1 when it did not exit).
  int Convert(const std::string& pdf, const std::string& out, const std::string& options = "") {
    int status = 0;
    const std::string log =
        Capture(Quote(kTool) + " convert " + Quote(pdf) + " " + Quote(out) + " " + options + " </dev/null 2>&1",
                &status);
    if (!WIFEXITED(status)) return -1;
    if (WEXITSTATUS(status) != 0) last_log_ = log;
    return WEXITSTATUS(status);
  }

  void ExpectEpubcheckPasses(const std::string& epub) {
    int status = 1;
    const std::string report = book_checks::Epubcheck(epub, &status);
    EXPECT_EQ(status, 0) << report;
  }

  // calibre's conversion of a book to another format (by the extension of
  // to); false, with a failure, when calibre cannot read the book.
  bool Calibre(const std::string& book, const std::string& to) {
    std::string log;
    if (book_checks::CalibreConvert(book, to, home_, &log)) return true;
    ADD_FAILURE() << "calibre cannot read " << book << ":\n" << log;
    return false;
  }

  // calibre's text of a book ("" when calibre cannot read it).
  std::string BookText(const std::string& book) {
    const std::string txt = book + ".txt";
    return Calibre(book, txt) ? pdfl_test::ReadFile(txt) : "";
  }

  // pdftotext's text of the pages first..last (0: all).
  static std::string Reference(const std::string& pdf, int first = 0, int last = 0) {
    const std::string pages = first > 0 ? "-f " + std::to_string(first) + " -l " + std::to_string(last) + " " : "";
    return Capture("pdftotext -q " + pages + Quote(pdf) + " -");
  }

  static void ExpectLettersInOrder(const std::string& reference, const std::string& text) {
    const std::u32string expected = book_checks::Letters(reference);
    ASSERT_GT(expected.size(), 200u);
    EXPECT_GE(book_checks::SharedInOrder(expected, book_checks::Letters(text)), 0.98) << text.substr(0, 3000);
  }

  // calibre's HTML of a Mobi book holding the fixture's pages 4 and 6: the outside
  // link keeps its URL, the inside one leads to an anchor just before the
  // target page's heading.
  void ExpectMobiLinks(const std::string& mobi) {
    const std::string htmlz = mobi + ".htmlz";
    ASSERT_TRUE(Calibre(mobi, htmlz));
    const std::string html = Capture("unzip -p " + Quote(htmlz) + " index.html");
    bool outsideFound = false, insideFound = false;
    for (const auto& [href, label] : Links(html)) {
      if (href == kUrl) {
        outsideFound = true;
        EXPECT_EQ(label, kOutsideLink);
        continue;
      }
      ASSERT_EQ(href.rfind('#', 0), 0u) << href;
      insideFound = true;
      EXPECT_EQ(label, kInsideLink);
      const std::size_t at = html.find("id=\"" + href.substr(1) + "\"");
      ASSERT_NE(at, std::string::npos) << href << " names no element";
      const std::string after = TagFree(html.substr(html.rfind('<', at)));
      EXPECT_EQ(after.find(kTargetHeading), 0u) << href << " leads to:\n" << after.substr(0, 200);
    }
    EXPECT_TRUE(outsideFound);
    EXPECT_TRUE(insideFound);
  }

  pdfl_test::TempDir dir_;
  std::string home_;
  std::string last_log_;
};

std::size_t Find(const std::string& text, const std::string& what, std::size_t from = 0) {
  const std::size_t at = text.find(what, from);
  EXPECT_NE(at, std::string::npos) << "\"" << what << "\" is missing from:\n" << text;
  return at;
}

// Every cell is found, each row after the one above it.
void ExpectTableInRowOrder(const std::string& flat) {
  std::size_t previousRowEnd = 0;
  for (const auto& row : kTable) {
    std::size_t rowEnd = previousRowEnd;
    for (const char* cell : row) {
      const std::size_t at = Find(flat, cell, previousRowEnd);
      if (at != std::string::npos) rowEnd = std::max(rowEnd, at);
    }
    previousRowEnd = rowEnd;
  }
}

// Paragraphs hold together: across the first line break of each of the
// fixture's paragraphs, the text is on one line of calibre's text.
void ExpectParagraphsWhole(const std::string& text) {
  const std::pair<const char*, double> paragraphs[] = {
      {kColumnOne, 216}, {kColumnTwo, 216}, {kTargetParagraph, 432}, {kRotated, 600}};
  for (const auto& [paragraph, measure] : paragraphs) {
    const std::vector<std::string> lines = Lines(paragraph, measure);
    ASSERT_GE(lines.size(), 2u);
    const std::string across = lines[0] + " " + lines[1].substr(0, lines[1].find(' '));
    bool whole = false;
    std::size_t start = 0;
    while (start < text.size() && !whole) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      whole = OneLine(text.substr(start, end - start)).find(across) != std::string::npos;
      start = end + 1;
    }
    EXPECT_TRUE(whole) << "\"" << across << "\" is not on one line of:\n" << text;
  }
}

// The first column ends before the second begins.
void ExpectColumnByColumn(const std::string& flat) {
  const std::string one = OneLine(kColumnOne), two = OneLine(kColumnTwo);
  EXPECT_LT(Find(flat, one.substr(one.size() - 40)), Find(flat, two.substr(0, 40)));
}

TEST_F(ConvertTest, FixtureToEpubKeepsEveryConstruct) {
  const std::string pdf = Fixture();
  const std::string epub = dir_.path() + "/fixture.epub";
  ASSERT_EQ(Convert(pdf, epub), 0) << last_log_;
  ExpectEpubcheckPasses(epub);
  const std::string text = BookText(epub);
  ExpectLettersInOrder(Reference(pdf), text);
  ExpectParagraphsWhole(text);
  const std::string flat = OneLine(text);
  ExpectColumnByColumn(flat);
  ExpectTableInRowOrder(flat);
  Find(flat, kPictureCaption);
  Find(flat, OneLine(kRotated));
  Find(flat, kTargetHeading);

  // Both pictures are in the book, in PNG or JPEG, listed in the manifest
  // and shown by a page.
  const EpubFiles files(epub);
  const std::string opfPath = files.Opf();
  ASSERT_FALSE(opfPath.empty());
  const std::string opf = files.Read(opfPath);
  int pictures = 0;
  std::string shown;
  std::vector<std::string> xhtml;
  for (const ManifestItem& item : Manifest(opf)) {
    const std::string path = Resolve(opfPath, item.href);
    EXPECT_TRUE(files.Has(path)) << path;
    if (item.mediaType == "image/png" || item.mediaType == "image/jpeg") ++pictures;
    if (item.mediaType == "application/xhtml+xml") xhtml.push_back(path);
  }
  EXPECT_EQ(pictures, 2) << opf;
  for (const std::string& page : xhtml) shown += files.Read(page);
  for (const std::string& name : files.names()) {
    const std::string extension = name.substr(name.rfind('.') + 1);
    if (extension != "png" && extension != "jpg" && extension != "jpeg") continue;
    const std::string file = name.substr(name.rfind('/') + 1);
    EXPECT_NE(opf.find(name.substr(Folder(opfPath).size())), std::string::npos) << name << " is not in the manifest";
    EXPECT_NE(shown.find(file + "\""), std::string::npos) << name << " is shown by no page";
  }

  // The outside link keeps its URL on its text. The EPUB writer makes no
  // element for a link to a page of the document (the Mobi test follows
  // it), so that text stands without a link.
  bool outsideFound = false;
  for (const auto& [href, label] : Links(shown)) {
    EXPECT_EQ(href, kUrl) << "only the outside link is a link";
    if (href != kUrl) continue;
    outsideFound = true;
    EXPECT_EQ(label, kOutsideLink);
  }
  EXPECT_TRUE(outsideFound);
  Find(flat, kInsideLink);
}

TEST_F(ConvertTest, FixtureToMobiIsReadByCalibreWithItsLinks) {
  const std::string pdf = Fixture();
  const std::string mobi = dir_.path() + "/fixture.mobi";
  ASSERT_EQ(Convert(pdf, mobi), 0) << last_log_;
  const std::string text = BookText(mobi);
  ExpectLettersInOrder(Reference(pdf), text);
  const std::string flat = OneLine(text);
  ExpectColumnByColumn(flat);
  ExpectTableInRowOrder(flat);
  Find(flat, OneLine(kRotated));

  ExpectMobiLinks(mobi);
}

// Columns whose lines share baselines: the gutter between them must not be
// bridged, though every line of the one has a partner on the other's baseline.
TEST_F(ConvertTest, ColumnsWithSharedBaselinesComeOutColumnByColumn) {
  const std::string pdf = Fixture(true);
  const std::string epub = dir_.path() + "/fixture.epub";
  ASSERT_EQ(Convert(pdf, epub, "--pages 1"), 0) << last_log_;
  const std::string text = BookText(epub);
  ExpectLettersInOrder(Reference(pdf, 1, 1), text);
  ExpectColumnByColumn(OneLine(text));
}

TEST_F(ConvertTest, PageRangeHoldsOnlyItsPages) {
  const std::string pdf = Fixture();
  const std::string reference = Reference(pdf, 2, 2) + Reference(pdf, 4, 6);
  for (const char* format : {"epub", "mobi"}) {
    SCOPED_TRACE(format);
    const std::string book = dir_.path() + "/range." + format;
    ASSERT_EQ(Convert(pdf, book, "--pages 2,4-6"), 0) << last_log_;
    if (std::string(format) == "epub") {
      ExpectEpubcheckPasses(book);
      EXPECT_EQ(EpubFiles(book).Read("OEBPS/content.opf").find("image/"), std::string::npos) << "page 3's pictures";
    }
    const std::string text = BookText(book);
    ExpectLettersInOrder(reference, text);
    const std::string flat = OneLine(text);
    for (const char* absent : {"Alpha column", "Beta column", kPictureCaption})
      EXPECT_EQ(flat.find(absent), std::string::npos) << absent;
    for (const char* present : {kTable[0][0], kInsideLink, kTargetHeading}) Find(flat, present);
    // The inside link leads to its page's new place in the book.
    if (std::string(format) == "mobi") ExpectMobiLinks(book);
  }
}

TEST_F(ConvertTest, EncryptedFileOpensWithItsPassword) {
  const std::string pdf = Fixture();
  const std::string locked = dir_.path() + "/locked.pdf";
  ASSERT_EQ(pdfl_test::Run("qpdf --encrypt secret owner 256 -- " + Quote(pdf) + " " + Quote(locked)), 0);
  struct stat st;
  for (const char* options : {"", "--password wrong"}) {
    SCOPED_TRACE(options);
    const std::string book = dir_.path() + "/refused.epub";
    EXPECT_EQ(Convert(locked, book, options), 4);
    EXPECT_NE(stat(book.c_str(), &st), 0) << "a refused file leaves no book";
  }
  const std::string mobi = dir_.path() + "/locked.mobi";
  ASSERT_EQ(Convert(locked, mobi, "--password secret"), 0) << last_log_;
  ExpectLettersInOrder(Reference(pdf), BookText(mobi));
}

TEST_F(ConvertTest, FailuresWriteNothing) {
  const std::string pdf = Fixture();
  const std::string out = dir_.path() + "/out";
  ASSERT_EQ(pdfl_test::Run("mkdir " + Quote(out)), 0);
  struct Case {
    std::string input, output, options;
    int status;
  };
  const Case cases[] = {
      {pdf, "book.odt", "", 2},
      {pdf, "book.epub", "--pages 0-2", 2},
      {pdf, "book.epub", "--pages 2-", 2},
      {pdf, "book.epub", "--pages x", 2},
      {pdf, "book.epub", "--pages 9", 1},
      {pdf, "book.mobi", "--pages 3-1", 1},
      {pdf, "missing-folder/book.epub", "", 5},
      {dir_.path() + "/missing.pdf", "missing.epub", "", 3},
      {dir_.Write("junk.pdf", "not a PDF at all"), "junk.mobi", "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + " " + c.options);
    EXPECT_EQ(Convert(c.input, out + "/" + c.output, c.options), c.status);
  }
  // Neither the books nor their unfinished copies are left behind.
  EXPECT_EQ(Capture("ls -A " + Quote(out)), "");
  // A failed conversion keeps the book that was there.
  const std::string older = dir_.Write("out/older.epub", "an older book");
  EXPECT_EQ(Convert(pdf, older, "--pages 9"), 1);
  EXPECT_EQ(pdfl_test::ReadFile(older), "an older book");
  EXPECT_EQ(Capture("ls -A " + Quote(out)), "older.epub\n");
}


struct Manual {
  const char* package;
  const char* file;
  bool pageLinks;  // has links to its own pages
};
void PrintTo(const Manual& manual, std::ostream* out) { *out << manual.file; }

const Manual kCnfsat{"glpk-doc", "usr/share/doc/glpk-doc/cnfsat.pdf", false};         // dvipdfmx, Type 1C fonts
const Manual kDddThemes{"ddd-doc", "usr/share/doc/ddd/ddd-themes.pdf.gz", true};  // pdfTeX, Type 1 fonts

class ConvertManualTest : public ConvertTest, public ::testing::WithParamInterface<Manual> {
 protected:
  void SetUp() override {
    ConvertTest::SetUp();
    if (HasFatalFailure()) return;
    std::string log;
    pdf_ = book_checks::FetchManual(dir_.path(), GetParam().package, GetParam().file, &log);
    ASSERT_FALSE(pdf_.empty()) << log;
  }
  // calibre's text of the manual as a book of the format. Checked: the
  // EPUB by epubcheck, the Mobi's links to pages by calibre's HTML of it,
  // where each must name an element.
  std::string ManualText(const std::string& format) {
    const std::string book = dir_.path() + "/manual." + format;
    EXPECT_EQ(Convert(pdf_, book), 0) << last_log_;
    if (format == "epub") ExpectEpubcheckPasses(book);
    if (format == "mobi") ExpectInsideLinksLand(book);
    return BookText(book);
  }
  void ExpectInsideLinksLand(const std::string& mobi) {
    const std::string htmlz = mobi + ".htmlz";
    if (!Calibre(mobi, htmlz)) return;
    const std::string html = Capture("unzip -p " + Quote(htmlz) + " index.html");
    int inside = 0;
    for (const Link& link : Links(html)) {
      if (link.href.rfind('#', 0) != 0) continue;
      ++inside;
      EXPECT_NE(html.find("id=\"" + link.href.substr(1) + "\""), std::string::npos)
          << link.href << " (\"" << link.label << "\") names no element";
    }
    if (GetParam().pageLinks) {
      EXPECT_GT(inside, 0) << "the manual's links to its pages are gone";
    }
  }
  std::string pdf_;
};

// Paragraphs hold together: calibre's text of the book has clearly fewer
// paragraphs than pdftotext has printed lines.
void ExpectFewerParagraphsThanLines(const std::string& reference, const std::string& text) {
  int printed = 0, paragraphs = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = reference.find('\n', start)) != std::string::npos; start = end + 1)
    printed += OneLine(reference.substr(start, end - start)).empty() ? 0 : 1;
  bool inParagraph = false;
  start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const bool blank = OneLine(text.substr(start, end - start)).empty();
    if (!blank && !inParagraph) ++paragraphs;
    inParagraph = !blank;
    start = end + 1;
  }
  EXPECT_LT(paragraphs * 4, printed * 3) << paragraphs << " paragraphs of " << printed << " printed lines";
}

TEST_P(ConvertManualTest, BooksPassTheirChecksAndKeepTheText) {
  const std::string reference = Reference(pdf_);
  for (const char* format : {"epub", "mobi"}) {
    SCOPED_TRACE(format);
    const std::string text = ManualText(format);
    ExpectLettersInOrder(reference, text);
    if (std::string(format) == "epub") ExpectFewerParagraphsThanLines(reference, text);
  }
}

// A page whose content stream is damaged half-way keeps the lines before the
// damage in every output, whether it is converted alone or with the rest,
// and the user is told.
TEST_F(ConvertTest, DamagedPageKeepsWhatCameBeforeTheDamage) {
  const std::string pdf = dir_.Write("damaged.pdf", DamagedPdf());
  std::string expected;
  for (int n = 0; n < kLinesBeforeDamage; ++n) expected += DamagedLine(n) + "\n";
  const struct {
    const char* format;
    const char* pages;
  } cases[] = {{"epub", "--pages 2"}, {"epub", ""},  {"mobi", "--pages 2"}, {"txt", "--pages 2"},
               {"html", "--pages 2"}, {"rtf", "--pages 2"}, {"doc", "--pages 2"}, {"xls", "--pages 2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.pages);
    const std::string out = dir_.path() + "/damaged." + c.format;
    int status = 0;
    const std::string log =
        Capture(Quote(kTool) + " convert " + Quote(pdf) + " " + Quote(out) + " " + c.pages + " 2>&1", &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_NE(log.find("page 2: the page's content is damaged; what came before the damage was kept"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << "the damage is told once, in words:\n" << log;
    const std::string format = c.format;
    std::string text;
    if (format == "epub" || format == "mobi") text = BookText(out);
    if (format == "txt") text = Capture("iconv -f UTF-16LE -t UTF-8 " + Quote(out));
    if (format == "html" || format == "rtf") text = pdfl_test::ReadFile(out);
    if (format == "doc") text = Capture("antiword " + Quote(out));
    if (format == "xls") continue;  // its text lies in text boxes, read by the spreadsheet tests
    const std::u32string want = book_checks::Letters(expected);
    EXPECT_GE(book_checks::SharedInOrder(want, book_checks::Letters(text)), 0.98) << text.substr(0, 3000);
  }
}

// A scanned page's picture is shown at the page's size by a browser engine,
// as readers built on one show it: in a window about as wide as the book's
// page it spans that width, with the page's proportions (HTML's size
// attributes, read as pixels, once made it a 28-pixel thumbnail).
TEST_F(ConvertTest, ScannedPagePictureFillsThePageWidthInABrowser) {
  ASSERT_TRUE(book_checks::HasProgram("chromium")) << "chromium is needed (see tools/packages.txt)";
  const std::string pdf = dir_.Write("scan.pdf", ScannedPagePdf());
  const std::string epub = dir_.path() + "/scan.epub";
  ASSERT_EQ(Convert(pdf, epub, "--ocr never"), 0) << last_log_;
  ExpectEpubcheckPasses(epub);
  const std::string book = dir_.path() + "/scan-book";
  ASSERT_EQ(pdfl_test::Run("mkdir -p " + Quote(book) + " && cd " + Quote(book) + " && unzip -q " + Quote(epub)), 0);
  const std::string chapter = Capture("cd " + Quote(book) + " && ls OEBPS/Text/*.xhtml | head -1");
  ASSERT_FALSE(chapter.empty());
  const std::string shot = dir_.path() + "/scan.png";
  const int windowWidth = 480, windowHeight = 720;
  Capture("chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir=" +
          Quote(dir_.path() + "/chromium-profile") + " --window-size=" + std::to_string(windowWidth) + "," +
          std::to_string(windowHeight) + " --screenshot=" + Quote(shot) + " " +
          Quote("file://" + book + "/" + OneLine(chapter)) + " >/dev/null 2>&1");
  RgbImage image;
  ASSERT_TRUE(ReadPngAsRgb(shot, &image)) << "no screenshot";
  // The picture is every pixel darker than the page's white.
  int left = image.width, right = -1, top = image.height, bottom = -1;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3] < 200) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, left) << "no picture on the screenshot";
  const int width = right - left + 1, height = bottom - top + 1;
  EXPECT_GE(width, windowWidth * 85 / 100) << "the picture is " << width << " pixels wide";
  EXPECT_LE(width, windowWidth);
  if (bottom < image.height - 1)  // the whole picture is on the screen: its proportions are the page's
    EXPECT_NEAR(static_cast<double>(height) / width, 792.0 / 612.0, 0.03);
}

// A reference card in three columns whose sections set a heading beside a
// column of descriptions: every letter pdftotext finds on its pages must be in
// the book (the descriptions were once dropped whole).
TEST_F(ConvertTest, ReferenceCardKeepsEveryLetter) {
  std::string log;
  const std::string pdf =
      book_checks::FetchManual(dir_.path(), "debian-refcard", "usr/share/doc/debian-refcard/refcard-nb-a4.pdf.gz", &log);
  ASSERT_FALSE(pdf.empty()) << log;
  const std::string epub = dir_.path() + "/card.epub";
  ASSERT_EQ(Convert(pdf, epub), 0) << last_log_;
  const std::u32string printed = book_checks::Letters(Reference(pdf));
  ASSERT_GT(printed.size(), 3000u);
  std::map<char32_t, int> missing;
  for (char32_t c : printed) ++missing[c];
  for (char32_t c : book_checks::Letters(BookText(epub))) --missing[c];
  std::size_t lost = 0, total = printed.size();
  for (const auto& entry : missing) lost += entry.second > 0 ? entry.second : 0;
  EXPECT_LE(lost * 100, total) << lost << " of " << total << " letters are missing from the book";
}

// A page of a manual whose list bullets and nested-item dashes hang in the
// indent, apart from their items: each item keeps its marker at its start,
// and no run of markers is left over after the page's footnotes, whose own
// raised marks stay before their text.
TEST_F(ConvertTest, ListMarkersStayAtTheStartOfTheirItems) {
  std::string log;
  const std::string pdf = book_checks::FetchManual(dir_.path(), "ddd-doc", "usr/share/doc/ddd/ddd.pdf.gz", &log);
  ASSERT_FALSE(pdf.empty()) << log;
  const std::string epub = dir_.path() + "/list.epub";
  ASSERT_EQ(Convert(pdf, epub, "--pages 13"), 0) << last_log_;
  const std::string text = BookText(epub);
  for (const char* item :
       {"\u2022 Start your program", "\u2022 Make your program stop", "\u2022 Change things",
        "\u2022 To debug executable binaries", "- gdb, the gnu debugger", "- As another alternative to gdb"})
    EXPECT_NE(text.find(item), std::string::npos) << item << "\n" << text;
  const std::size_t lastFootnote = text.find("Use a recent gdb version instead.");
  ASSERT_NE(lastFootnote, std::string::npos) << text;
  for (const char* marker : {"\u2022", "-"})
    EXPECT_EQ(text.find(marker, lastFootnote), std::string::npos) << marker << " after the footnotes\n" << text;
  // The footnote marks stay in their lines, in the text and before the notes.
  for (const char* mark : {"your compiler.1", "hp-ux systems.2.", "1Within ddd", "2xdb will"})
    EXPECT_NE(text.find(mark), std::string::npos) << mark << "\n" << text;
  EXPECT_EQ(text.find_first_of("12", lastFootnote), std::string::npos) << "a mark after the footnotes\n" << text;
}

// A page that opens with a two-column table beside the flow's text: the
// table's left column stays with the table, before the text under it, not
// after the page number.
TEST_F(ConvertTest, ATableColumnBesideTheTextStaysAtTheTable) {
  std::string log;
  const std::string pdf = book_checks::FetchManual(dir_.path(), "glpk-doc", "usr/share/doc/glpk-doc/glpk.pdf", &log);
  ASSERT_FALSE(pdf.empty()) << log;
  const std::string epub = dir_.path() + "/table.epub";
  ASSERT_EQ(Convert(pdf, epub, "--pages 10"), 0) << last_log_;
  const std::string text = BookText(epub);
  const std::size_t column = text.find("Bounds of variable"), below = text.find("Note that the types");
  ASSERT_NE(column, std::string::npos) << text;
  ASSERT_NE(below, std::string::npos) << text;
  EXPECT_LT(column, below) << text;
}

// A manual's table of conventions whose rows stand apart from the flow: each
// row stays between the rows above and below it, not after the page's text.
TEST_F(ConvertTest, TableRowsApartFromTheFlowStayInTheirPlace) {
  std::string log;
  const std::string pdf = book_checks::FetchManual(dir_.path(), "ddd-doc", "usr/share/doc/ddd/ddd.pdf.gz", &log);
  ASSERT_FALSE(pdf.empty()) << log;
  const std::string epub = dir_.path() + "/rows.epub";
  ASSERT_EQ(Convert(pdf, epub, "--pages 14"), 0) << last_log_;
  const std::string text = BookText(epub);
  std::size_t at = 0;
  for (const char* row : {"A sequence of characters", "~/.ddd/init", "A file.", "A graphical control element"}) {
    const std::size_t found = text.find(row);
    ASSERT_NE(found, std::string::npos) << row << "\n" << text;
    EXPECT_GE(found, at) << row << " out of order\n" << text;
    at = found;
  }
}

INSTANTIATE_TEST_SUITE_P(Manuals, ConvertManualTest, ::testing::Values(kCnfsat, kDddThemes),
                         [](const ::testing::TestParamInfo<Manual>& info) {
                           return std::string(info.param.package) == "glpk-doc" ? "Cnfsat" : "DddThemes";
                         });

}  // namespace
