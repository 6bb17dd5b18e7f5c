// pdfmodel-tool convert with the OCR plug-in: a fake plug-in
// (tests/support/fake_ocr_plugin) stands where the converter finds the real
// one. A PDF of full-page images goes to the plug-in after the writer in
// the automatic mode and its book replaces the writer's; a text PDF does
// not; mode never loads no library; a failing or missing plug-in leaves the
// writer's book (epubcheck reads it); mode always skips the writer. A Type 3
// font of bitmap glyphs with meaningless names gets its characters from the
// plug-in's glyph service.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../support/book_checks.h"
#include "pdf_builder.h"
#include "scanned_pdf.h"

namespace {

using book_checks::Capture;
using book_checks::Quote;

const std::string kTool = PDFMODEL_TOOL;

std::string TextPdf() {
  return pdfl_test::PagesPdf({"BT /F1 12 Tf 20 60 Td (Plain text that needs no recognition at all.) Tj ET"},
                             "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
}

std::string Joined(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool IsEpub(const std::string& path) {
  const std::string bytes = pdfl_test::ReadFile(path);
  return bytes.compare(0, 2, "PK") == 0 && bytes.find("application/epub+zip") != std::string::npos;
}

struct Case {
  const char* name;
  bool scanned;        // the input: full-page images, or text
  const char* mode;    // --ocr
  const char* output;  // file name
  const char* env;     // extra environment for the fake
  bool pluginPresent;
  std::string expected;  // the plug-in's book; "" for the writer's EPUB
  bool loaded;           // the library was loaded
  bool checkBook;        // epubcheck reads the writer's book
  int status = 0;        // 6: written without the scanned pages' text
  const char* says = "";  // on standard error
};

TEST(PdfmodelToolOcrTest, ScannedDocumentsGoToThePluginAsTheModeSays) {
  pdfl_test::TempDir dir;
  const std::string scanned = dir.Write("scanned.pdf", ScannedPdf());
  const std::string text = dir.Write("text.pdf", TextPdf());
  ASSERT_EQ(pdfl_test::Run("qpdf --check " + Quote(scanned) + " >/dev/null"), 0);
  const std::string tmp = dir.path() + "/tmp";
  std::filesystem::create_directory(tmp);
  const std::string log = dir.path() + "/plugin.log";

  const Case cases[] = {
      {"automatic, EPUB", true, "auto", "book.epub", "", true, "fake ocr output format 5 pages 2", true, false},
      {"automatic, Mobi", true, "auto", "book.mobi", "", true, "fake ocr output format 6 pages 2", true, false},
      {"always, text", false, "always", "book.epub", "", true, "fake ocr output format 5 pages 1", true, false},
      {"automatic, text", false, "auto", "book.epub", "", true, "", false, false},
      {"never", true, "never", "book.epub", "", true, "", false, false},
      {"plug-in fails", true, "auto", "book.epub", "FAKE_OCR_FAIL=1", true, "", true, true, 6,
       "scanned.pdf: the scanned pages' text is not in the output: the OCR could not recognise the pages"},
      {"no plug-in", true, "auto", "book.epub", "", false, "", false, false, 6,
       "the scanned pages' text is not in the output: the OCR plug-in is not installed"},
      {"always, no plug-in", true, "always", "book.epub", "", false, "", false, false, 1,
       "conversion failed: the OCR plug-in is not installed"},
      // Outputs without an OCR road say so instead of passing an empty file
      // for a success; mode always writes nothing.
      {"automatic, plain text", true, "auto", "book.txt", "", true, "", false, false, 6,
       "the scanned pages' text is not in the output: this output format has no OCR"},
      {"always, HTML", true, "always", "book.html", "", true, "", false, false, 1,
       "conversion failed: this output format has no OCR"},
      {"automatic, text to HTML", false, "auto", "book.html", "", true, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(log.c_str());
    const std::string output = dir.path() + "/" + c.output;
    std::remove(output.c_str());
    const std::string plugin = c.pluginPresent ? FAKE_OCR_PLUGIN : dir.path() + "/missing.so";
    int status = 0;
    const std::string err =
        Capture("TMPDIR=" + Quote(tmp) + " FAKE_OCR_LOG=" + Quote(log) + " ORVANT_OCR_PLUGIN=" + Quote(plugin) + " " +
                    c.env + " " + Quote(kTool) + " convert " + Quote(c.scanned ? scanned : text) + " " + Quote(output) +
                    " --ocr " + c.mode + " 2>&1",
                &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status << "\n" << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    if (!*c.says) {
      EXPECT_EQ(err.find("OCR"), std::string::npos) << err;
    }
    const std::string seen = Joined(log);
    EXPECT_EQ(seen.rfind("load\n", 0) == 0, c.loaded) << seen;
    if (c.status == 1) {
      EXPECT_FALSE(std::filesystem::exists(output));
    } else if (std::string(c.output) != "book.epub") {
      EXPECT_TRUE(std::filesystem::exists(output));
    } else if (c.expected.empty()) {
      EXPECT_TRUE(IsEpub(output));
      if (c.checkBook) {
        const std::string report = book_checks::Epubcheck(output, &status);
        EXPECT_EQ(status, 0) << report;
      }
    } else {
      EXPECT_EQ(pdfl_test::ReadFile(output), c.expected);
      // Every page image was loaded and deleted; progress reached the end.
      const std::string firstPage = c.scanned ? "page 0 900x1200 folderMode=700" : "page 0 833x416 folderMode=700";
      EXPECT_NE(seen.find(firstPage), std::string::npos) << seen;
      EXPECT_NE(err.find("ocr 1000 of 1000"), std::string::npos) << err;
    }
    // Nothing of the run outlives it: no page image, no folder, no
    // temporary book.
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n[0] == '.'; }), 0);
  }
}

// The user stops while the plug-in reads page 2 of 4: the plug-in gives up
// its book. In the automatic mode the writer's book, finished before the
// plug-in started, stays; in the mode always there is no other book, so
// nothing is written. Either way the tool reports the stop and no temporary
// file is left.
TEST(PdfmodelToolOcrTest, StopDuringTheSecondOfFourPages) {
  pdfl_test::TempDir dir;
  const std::string scanned = dir.Write("scanned.pdf", ScannedPdf(4));
  const std::string tmp = dir.path() + "/tmp";
  std::filesystem::create_directory(tmp);
  const std::string log = dir.path() + "/plugin.log";
  for (const bool automatic : {true, false}) {
    SCOPED_TRACE(automatic ? "automatic" : "always");
    std::remove(log.c_str());
    const std::string output = dir.path() + "/book.epub";
    int status = 0;
    const std::string err = Capture("TMPDIR=" + Quote(tmp) + " FAKE_OCR_LOG=" + Quote(log) +
                                        " FAKE_OCR_SIGNAL_AT=1 ORVANT_OCR_PLUGIN=" + Quote(FAKE_OCR_PLUGIN) + " " +
                                        Quote(kTool) + " convert " + Quote(scanned) + " " + Quote(output) + " --ocr " +
                                        (automatic ? "auto" : "always") + " 2>&1",
                                    &status);
    const std::string seen = Joined(log);
    EXPECT_NE(seen.find("signal 1\npage 1 900x1200 folderMode=700\nprogress 500 answer=0\ndone -5"), std::string::npos)
        << seen;
    EXPECT_EQ(seen.find("page 2 "), std::string::npos) << seen;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status << "\n" << err;
    if (automatic) {
      ASSERT_TRUE(IsEpub(output));
      const std::string report = book_checks::Epubcheck(output, &status);
      EXPECT_EQ(status, 0) << report;
      std::remove(output.c_str());
    } else {
      EXPECT_FALSE(std::filesystem::exists(output));
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"plugin.log", "scanned.pdf", "tmp"}));
  }
}

// A Type 3 font whose glyphs g1 and g2 are 4 x 4 image masks of 8 and 9 ink
// pixels (the fake reads them as H and I) and g3 a drawn square, all from
// the font's own resources; the pages show "HIJ" and "IH" in it.
std::string Type3Pdf() {
  pdfl_test::PdfBuilder b;
  const int catalog = b.Reserve();
  const int tree = b.Reserve();
  const std::string maskDict =
      "<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ImageMask true /BitsPerComponent 1 /Decode [1 0] >>";
  const int h = b.AddStream(maskDict, std::string("\xf0\xf0\x00\x00", 4));
  const int i = b.AddStream(maskDict, std::string("\xf0\xf0\x80\x00", 4));
  const int g1 = b.AddStream("<< >>", "5 0 0 0 4 4 d1 q 4 0 0 4 0 0 cm /H Do Q");
  const int g2 = b.AddStream("<< >>", "5 0 0 0 4 4 d1 q 4 0 0 4 0 0 cm /I Do Q");
  const int g3 = b.AddStream("<< >>", "5 0 0 0 4 4 d1 0 0 4 4 re f");
  const int font = b.Add(
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 4 4] /FontMatrix [0.25 0 0 0.25 0 0] /CharProcs << /g1 " +
      std::to_string(g1) + " 0 R /g2 " + std::to_string(g2) + " 0 R /g3 " + std::to_string(g3) +
      " 0 R >> /Encoding << /Type /Encoding /Differences [72 /g1 /g2 /g3] >> /FirstChar 72 /LastChar 74 /Widths [5 5 "
      "5] /Resources << /XObject << /H " +
      std::to_string(h) + " 0 R /I " + std::to_string(i) + " 0 R >> >> >>");
  // Two pages, so that a helper thread of the conversion reads one of them.
  std::string kids;
  for (const char* text : {"(HIJ)", "(IH)"}) {
    const int content = b.AddStream("<< >>", std::string("BT /T3 24 Tf 20 50 Td ") + text + " Tj ET");
    kids += std::to_string(b.Add("<< /Type /Page /Parent " + std::to_string(tree) +
                                 " 0 R /MediaBox [0 0 200 100] /Resources << /Font << /T3 " + std::to_string(font) +
                                 " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>")) +
            " 0 R ";
  }
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
  b.Set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count 2 >>");
  return b.Build(catalog);
}

TEST(PdfmodelToolOcrTest, Type3BitmapGlyphsGetThePluginsCharacters) {
  pdfl_test::TempDir dir;
  const std::string pdf = dir.Write("type3.pdf", Type3Pdf());
  const std::string log = dir.path() + "/plugin.log";
  const std::string book = dir.path() + "/book.epub";
  // Without a plug-in that can serve, the book is written without those
  // characters, and the conversion says why once and ends in status 6. The
  // data folder is an installed one without its language pack.
  std::filesystem::create_directories(dir.path() + "/TarnwickOCRHelper/OCR_Languages/OCR3");
  const struct {
    const char* name;
    bool present;
    const char* environment;
    const char* reason;
  } kCases[] = {
      {"with the plug-in", true, "", nullptr},
      {"without it", false, "", "the OCR plug-in is not installed"},
      {"its data unusable", true, "FAKE_OCR_DATA_UNUSABLE=1 ", "the OCR's language data is not installed"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const bool present = c.reason == nullptr;
    std::remove(log.c_str());
    std::remove(book.c_str());
    const std::string plugin = c.present ? FAKE_OCR_PLUGIN : dir.path() + "/missing.so";
    int status = 0;
    const std::string err =
        Capture(std::string(c.environment) + "XDG_DATA_HOME=" + Quote(dir.path()) + " XDG_DATA_DIRS=" +
                    Quote(dir.path()) + " FAKE_OCR_LOG=" + Quote(log) +
                    " ORVANT_OCR_PLUGIN=" + Quote(plugin) + " " + Quote(kTool) + " convert " + Quote(pdf) + " " +
                    Quote(book) + " --threads 2 2>&1",
                &status);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    ASSERT_EQ(WEXITSTATUS(status), present ? 0 : 6) << err << Joined(log);
    const std::string text = Capture("unzip -p " + Quote(book) + " '*.xhtml'");
    const std::string seen = Joined(log);
    if (!present) {
      const std::string notice = std::string("characters the fonts do not name could not be identified: ") + c.reason;
      const std::size_t at = err.find(notice);
      EXPECT_NE(at, std::string::npos) << err;
      EXPECT_EQ(err.find(notice, at + 1), std::string::npos) << "told once: " << err;
    }
    if (present) {
      EXPECT_NE(text.find("HI"), std::string::npos) << text;
      EXPECT_NE(text.find("IH"), std::string::npos) << text;
      // The cache is cleared once after the load; only the two bitmaps are
      // asked for, the drawn glyph is not.
      EXPECT_EQ(seen.rfind("load\nclear\n", 0), 0u) << seen;
      EXPECT_NE(seen.find("char 4x4 ink=8 libDir="), std::string::npos) << seen;
      EXPECT_NE(seen.find(" rect=0,0,3,3"), std::string::npos) << seen;
      EXPECT_NE(seen.find("char 4x4 ink=9 "), std::string::npos) << seen;
      EXPECT_EQ(seen.find("char 4x4 ink=16"), std::string::npos) << seen;
    } else {
      EXPECT_EQ(text.find("HI"), std::string::npos) << text;
      // A plug-in whose data is unusable is asked once by each font that
      // loads it, not at every glyph.
      auto count = [&seen](const std::string& line) {
        std::size_t n = 0;
        for (std::size_t at = seen.find(line); at != std::string::npos; at = seen.find(line, at + 1)) ++n;
        return n;
      };
      EXPECT_EQ(count("char data unusable\n"), count("clear\n")) << seen;
      EXPECT_EQ(seen.find("char 4x4"), std::string::npos) << seen;
      EXPECT_EQ(seen.empty(), !c.present) << seen;
    }
  }
}

}  // namespace
