// Fonts whose own code table gives nothing for most codes, as pdfTeX's
// embedded Computer Modern fonts: the text comes from the PDF's translation
// (a ToUnicode map that names only the ligatures, the encoding the font
// implies). Such runs are mapped text, so a hyphen ending a line joins the
// word halves in the book; only codes nothing translates stay unmapped.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../support/book_checks.h"
#include "page_walk_helper.h"
#include "pagemodel/text_run.h"
#include "pdf_builder.h"

namespace {

using pagemodel::PDFTextRun;
using pdfl_test::SinglePagePdf;
using pdfl_test::Stream;

// A ToUnicode map that names the two ligatures and nothing else.
const std::string kLigatureMap =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CMapName /Ligatures-UTF16 def /CMapType 2 def\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "2 beginbfchar <0B> <FB00> <0E> <FB03> endbfchar\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end";

// A ToUnicode map that gives control characters, as broken ones do for
// glyphs they do not know.
const std::string kControlMap =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CMapName /Controls-UTF16 def /CMapType 2 def\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "2 beginbfchar <01> <0000> <02> <0001> endbfchar\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end";

// Helvetica's widths on a font that is not a standard font, so the layout
// can measure it while its code table stays empty.
std::string WidthsArray() {
  std::string widths = "[";
  for (int c = 32; c <= 126; ++c) {
    char w[16];
    std::snprintf(w, sizeof w, "%.0f ", book_checks::HelveticaWidth(std::string(1, char(c)), 1000));
    widths += w;
  }
  return widths + "]";
}

// A font named like a subset of CMR10, without an encoding, whose text
// comes from kLigatureMap (object 5) and the encoding it implies.
std::string TranslatedFont() {
  return "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMR10 /FirstChar 32 /LastChar 126 /Widths " + WidthsArray() +
         " /ToUnicode 5 0 R >>";
}

class TranslatedTextTest : public ::testing::Test {
 protected:
  // The runs of the walked page; they live as long as document.
  std::vector<PDFTextRun*> WalkRuns(engine::PDFDocument& document, const std::string& pdf) {
    std::vector<PDFTextRun*> runs;
    if (!walk_test::OpenBytes(document, dir_, "page.pdf", pdf)) return runs;
    walk_test::WalkPage(document, 0);
    auto& domain = document.GetPageDomain();
    for (int i = 0; i < domain.GetCount(); ++i) {
      if (domain.GetAt(i) && domain.GetAt(i)->GetType() == pagemodel::kTypeTextRun)
        runs.push_back(static_cast<PDFTextRun*>(domain.GetAt(i)));
    }
    return runs;
  }

  walk_test::Session session_;
  pdfl_test::TempDir dir_;
};

TEST_F(TranslatedTextTest, RunsAreUnmappedOnlyWhenNothingTranslatesTheCode) {
  const struct {
    const char* name;
    std::string font;
    const char* shown;
    std::u16string text;
    bool unmapped;
    const std::string& map;
  } cases[] = {
      {"ligature from the map, letters from the implied encoding", TranslatedFont(), "<0B 65 2D>", u"ffe-", false,
       kLigatureMap},
      {"glyph names of Differences",
       "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMR10 /Encoding << /Differences [1 /hyphen /a] >> >>",
       "<01 02>", u"-a", false, kLigatureMap},
      {"a glyph name nothing knows",
       "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMR10 /Encoding << /Differences [1 /g123xyz] >> >>", "<01>",
       u" ", true, kLigatureMap},
      {"control characters from the map", TranslatedFont(), "<01 02>", u"  ", true, kControlMap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::PDFDocument document;
    const auto runs =
        WalkRuns(document, SinglePagePdf(std::string("BT /F1 10 Tf 20 50 Td ") + c.shown + " Tj ET",
                                         "<< /Font << /F1 " + c.font + " >> >>", {Stream("<< >>", c.map)}));
    std::u16string text;
    for (const PDFTextRun* run : runs) {
      text += run->text;
      EXPECT_EQ(run->unmapped != 0, c.unmapped) << platform::Utf16ToUtf8(run->text);
    }
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(TranslatedTextTest, HyphenAtALineEndJoinsTheWordInTheBook) {
  ASSERT_TRUE(book_checks::HasProgram("ebook-convert")) << "calibre (ebook-convert) is needed";
  // A justified paragraph, 11 points on a 14-point pitch, 432 points wide;
  // the third line ends in the first half of "programming".
  const std::vector<std::string> lines = {"GLPK is a set of routines that solve linear programming problems and",
                                          "other related problems of optimization, and it is organized in the",
                                          "form of a callable library written in the ANSI C program-",
                                          "ming language, so that any application can call its routines", "directly."};
  constexpr double kSize = 11, kMeasure = 432;
  std::string content = "BT /F1 11 Tf 72 720 Td 14 TL\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    int spaces = 0;
    for (char c : line) spaces += c == ' ';
    double spacing = 0;
    if (i + 1 < lines.size()) spacing = (kMeasure - book_checks::HelveticaWidth(line, kSize)) / spaces;
    char tw[32];
    std::snprintf(tw, sizeof tw, "%.3f", spacing);
    content += std::string(tw) + " Tw (" + line + ") Tj T*\n";
  }
  content += "ET";
  std::string page =
      SinglePagePdf(content, "<< /Font << /F1 " + TranslatedFont() + " >> >>", {Stream("<< >>", kLigatureMap)});
  // SinglePagePdf sets a 200 x 100 page: make it a letter page.
  const std::string small = "/MediaBox [0 0 200 100]";
  const std::size_t box = page.find(small);
  ASSERT_NE(box, std::string::npos);
  page.replace(box, small.size(), "/MediaBox [0 0 612 792]");
  const std::string pdf = dir_.Write("hyphen.pdf", page);

  engine::PDFDocument document;
  const auto runs = WalkRuns(document, pdfl_test::ReadFile(pdf));
  ASSERT_FALSE(runs.empty());
  for (const PDFTextRun* run : runs) EXPECT_EQ(run->unmapped, 0) << platform::Utf16ToUtf8(run->text);

  const std::string epub = dir_.path() + "/hyphen.epub", txt = dir_.path() + "/hyphen.txt";
  int status = 0;
  const std::string log =
      book_checks::Capture(std::string("'") + PDFMODEL_TOOL + "' convert '" + pdf + "' '" + epub + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << log;
  std::string calibre;
  ASSERT_TRUE(book_checks::CalibreConvert(epub, txt, dir_.path(), &calibre)) << calibre;
  const std::string text = pdfl_test::ReadFile(txt);
  // The halves meet at a soft hyphen, which readers show only at a line end.
  EXPECT_NE(text.find("ANSI C program\u00ADming language"), std::string::npos) << text;
  EXPECT_EQ(text.find("program- ming"), std::string::npos) << text;
}

}  // namespace
