// Word breaks that a PDF shows only as gaps: words moved apart by TJ
// offsets, a sentence space wider than the glyph before it, the space of a
// monospaced font that names none, and letter spacing that is no break. The converted book, read back by
// calibre's ebook-convert, must keep apart the words that pdftotext keeps
// apart.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>
#include <qpdf/QPDF.hh>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/book_checks.h"
#include "cos_bridge.h"
#include "fonts/font.h"
#include "fonts/font_file_collection.h"
#include "fonts/windows_fonts.h"
#include "gdi/font_enumerator.h"
#include "pdf_builder.h"

namespace {

using book_checks::Capture;
using book_checks::HasProgram;

// The words of a text, each cut down to its letters and digits.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string token;
  while (in >> token) {
    std::string word;
    for (unsigned char c : token)
      if (std::isalnum(c)) word += static_cast<char>(c);
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

// Our words that are two or more of pdftotext's words run together.
std::vector<std::string> RunTogether(const std::vector<std::string>& ours, const std::vector<std::string>& reference) {
  std::set<std::string> joined, single(reference.begin(), reference.end());
  for (std::size_t i = 0; i < reference.size(); ++i) {
    std::string s = reference[i];
    for (std::size_t k = i + 1; k < reference.size() && k < i + 4; ++k) joined.insert(s += reference[k]);
  }
  std::vector<std::string> out;
  for (const std::string& w : ours)
    if (joined.count(w) && !single.count(w)) out.push_back(w);
  return out;
}

class WordGapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HasProgram("pdftotext")) << "poppler-utils (pdftotext) is needed";
    ASSERT_TRUE(HasProgram("ebook-convert")) << "calibre (ebook-convert) is needed";
  }

  // The text calibre reads from the book that pdfmodel-tool makes of pages
  // (e.g. "2-5") of pdf.
  std::string BookText(const std::string& pdf, const std::string& pages = "") {
    const std::string epub = dir_.path() + "/book.epub", txt = dir_.path() + "/book.txt";
    int status = 0;
    const std::string log = Capture(std::string("'") + PDFMODEL_TOOL + "' convert '" + pdf + "' '" + epub + "'" +
                                        (pages.empty() ? "" : " --pages " + pages) + " 2>&1",
                                    &status);
    EXPECT_EQ(status, 0) << log;
    Capture("ebook-convert '" + epub + "' '" + txt + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << "ebook-convert could not read the book";
    return pdfl_test::ReadFile(txt);
  }

  std::string Pdftotext(const std::string& pdf, int first = 0, int last = 0) {
    const std::string range = first ? " -f " + std::to_string(first) + " -l " + std::to_string(last) : "";
    return Capture("pdftotext -q" + range + " '" + pdf + "' -");
  }

  pdfl_test::TempDir dir_;
};

TEST_F(WordGapsTest, GapsBetweenWordsBecomeSpaces) {
  const std::string resources =
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> "
      "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> >> >>";
  const std::string pdf =
      dir_.Write("gaps.pdf",
                 pdfl_test::PagesPdf(
                     {// A title whose spaces are TJ offsets of exactly one space, most
                      // of them narrower than half the glyph before them.
                      "BT /F1 12 Tf 10 60 Td [(Shared)-278(MIME-inf)20(o)-278(Database)] TJ ET",
                      // TeX's way: kerns, word spaces of a third of an em, and a wider
                      // space after a full stop that ends a sentence mid-line.
                      "BT /F2 10.9 Tf 10 70 Td [(GLPK)-333(assumes)-333(the)-334(follo)27(wing)] TJ "
                      "0 -14 Td [(a)-437(callable)-437(library)82(.)-755(It)-437(is)-438(in)27(tended)] TJ ET",
                      // A letter-spaced heading: every glyph moved apart by nearly a
                      // space, the words by a space more.
                      "BT /F1 10 Tf 10 50 Td 2 Tc (Letter spaced heading) Tj ET"},
                     resources));
  const std::vector<std::string> reference = Words(Pdftotext(pdf));
  const std::vector<std::string> ours = Words(BookText(pdf));
  ASSERT_EQ(reference.size(), 16u);
  EXPECT_EQ(ours, reference);
}

TEST_F(WordGapsTest, RealManualKeepsItsWordsApart) {
  // A pdfTeX manual: spaces are TJ offsets, code words are set in a
  // monospaced font that has no space glyph. Pages 9 to 12 hold its
  // introduction and first example.
  std::string log;
  const std::string pdf = book_checks::FetchManual(dir_.path(), "glpk-doc", "usr/share/doc/glpk-doc/glpk.pdf", &log);
  ASSERT_FALSE(pdf.empty()) << log;
  const std::vector<std::string> reference = Words(Pdftotext(pdf, 9, 12));
  const std::string text = BookText(pdf, "9-12");
  const std::vector<std::string> ours = Words(text);
  ASSERT_GT(reference.size(), 1000u);
  // Subscripts in the formulas run into their variables in our text (and
  // not in pdftotext's); words of running text must not.
  std::vector<std::string> joined;
  for (const std::string& w : RunTogether(ours, reference))
    if (w.size() > 6) joined.push_back(w);
  EXPECT_LE(joined.size(), 5u) << ::testing::PrintToString(joined);
  // Its fonts name only their ligatures in ToUnicode: a hyphen ending a
  // line is still text, and the word halves meet at a soft hyphen.
  for (const char* phrase :
       {"GLPK assumes the following", "LP problem", "The statement s1 creates", "ANSI C program\u00ADming language"})
    EXPECT_NE(text.find(phrase), std::string::npos) << phrase;
}

// Space widths of fonts that do not name one, without any installed face
// to ask.
class SpaceWidthTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* tmp = std::getenv("TMPDIR");
    folder_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/no-fonts-XXXXXX";
    ASSERT_NE(mkdtemp(folder_.data()), nullptr);
    const char* former = std::getenv(gdi::kFontsFolderVariable);
    former_ = former ? std::make_unique<std::string>(former) : nullptr;
    setenv(gdi::kFontsFolderVariable, folder_.c_str(), 1);
    gdi::InstalledFonts().Clear();
    engine::EnumerateWindowsFonts();
  }
  static void TearDownTestSuite() {
    if (former_)
      setenv(gdi::kFontsFolderVariable, former_->c_str(), 1);
    else
      unsetenv(gdi::kFontsFolderVariable);
    gdi::InstalledFonts().Clear();
    rmdir(folder_.c_str());
  }

  int SpaceWidth(const std::string& dict) {
    QPDF pdf;
    pdf.emptyPDF();
    engine::PDFFontFileCollection files;
    engine::PDFFont font(nullptr);
    font.SetFileCollection(&files);
    if (!font.Load(pdfl_test::ToCosObj(pdf.makeIndirectObject(QPDFObjectHandle::parse(&pdf, dict))))) return -1;
    return font.GetSpaceWidth();
  }

  static std::string folder_;
  static std::unique_ptr<std::string> former_;
};

std::string SpaceWidthTest::folder_;
std::unique_ptr<std::string> SpaceWidthTest::former_;

TEST_F(SpaceWidthTest, MonospacedFontWithoutASpaceTakesItsPitch) {
  const std::string descriptor =
      " /FontDescriptor << /Type /FontDescriptor /FontName /XYZABC+CMTT10 /Flags 33 "
      "/FontBBox [0 -200 600 800] /ItalicAngle 0 /Ascent 800 /Descent -200 "
      "/CapHeight 600 /StemV 80 >>";
  const struct {
    const char* name;
    std::string dict;
    int width;
  } cases[] = {
      {"monospaced, widths of its letters only",
       "<< /Type /Font /Subtype /Type1 /BaseFont /XYZABC+CMTT10 /FirstChar 97 /LastChar 100 "
       "/Widths [525 525 0 525]" +
           descriptor + " >>",
       525},
      {"monospaced without widths", "<< /Type /Font /Subtype /Type1 /BaseFont /XYZABC+CMTT10" + descriptor + " >>",
       600},
      {"monospaced with its space",
       "<< /Type /Font /Subtype /Type1 /BaseFont /XYZABC+CMTT10 /FirstChar 32 "
       "/LastChar 33 /Widths [500 525]" +
           descriptor + " >>",
       500},
      {"proportional without a space",
       "<< /Type /Font /Subtype /Type1 /BaseFont /XYZABC+CMR10 /FirstChar 97 /LastChar 98 /Widths [500 556] "
       "/FontDescriptor << /Type /FontDescriptor /FontName /XYZABC+CMR10 /Flags 34 /FontBBox [0 -200 1000 800] "
       "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >> >>",
       250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SpaceWidth(c.dict), c.width);
  }
}

}  // namespace
