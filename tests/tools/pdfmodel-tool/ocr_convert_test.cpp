// pdfmodel-tool convert with the OCR plug-in: a fake plug-in
// (tests/support/fake_ocr_plugin) stands where the converter finds the real
// one. A PDF of full-page images goes to the plug-in after the writer in
// the automatic mode and its book replaces the writer's; a text PDF does
// not; mode never loads no library; a failing or missing plug-in leaves the
// writer's book (epubcheck reads it); mode always skips the writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../support/book_checks.h"
#include "pdf_builder.h"

namespace {

using book_checks::Capture;
using book_checks::Quote;

const std::string kTool = PDFMODEL_TOOL;

// Two pages of 3 by 4 inches, each one scanned image (a small grey picture
// stretched over the page).
std::string ScannedPdf() {
  pdfl_test::PdfBuilder b;
  const int catalog = b.Reserve();
  const int tree = b.Reserve();
  std::string pixels;
  for (int i = 0; i < 64; ++i) pixels += static_cast<char>(i % 7 == 0 ? 0x10 : 0xf0);
  const int image = b.AddStream(
      "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", pixels);
  std::string kids;
  for (int n = 0; n < 2; ++n) {
    const int content = b.AddStream("<< >>", "q 216 0 0 288 0 0 cm /Scan Do Q");
    kids +=
        std::to_string(b.Add("<< /Type /Page /Parent " + std::to_string(tree) +
                             " 0 R /MediaBox [0 0 216 288] /Resources << /XObject << /Scan " + std::to_string(image) +
                             " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>")) +
        " 0 R ";
  }
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
  b.Set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count 2 >>");
  return b.Build(catalog);
}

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
      {"plug-in fails", true, "auto", "book.epub", "FAKE_OCR_FAIL=1", true, "", true, true},
      {"no plug-in", true, "auto", "book.epub", "", false, "", false, false},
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
    ASSERT_EQ(status, 0) << err;
    const std::string seen = Joined(log);
    EXPECT_EQ(seen.rfind("load\n", 0) == 0, c.loaded) << seen;
    if (c.expected.empty()) {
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

}  // namespace
