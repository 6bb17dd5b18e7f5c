// Vocalised Arabic that LibreOffice lays out and exports to PDF (DejaVu
// Sans, each vowel sign a glyph of its own drawn above or below its letter)
// reads in the EPUB book with every sign right after its letter, and no
// paragraph is made of signs alone; a lam-alef ligature reads lam, alef.
// One LibreOffice call: a slow test.
#include <gtest/gtest.h>

#include <string>

#include "table_checks.h"

namespace {

const char kDocument[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
    "<office:font-face-decls><style:font-face style:name=\"DejaVu Sans\" svg:font-family=\"'DejaVu Sans'\"/>"
    "</office:font-face-decls>\n"
    "<office:automatic-styles><style:style style:name=\"P1\" style:family=\"paragraph\">"
    "<style:paragraph-properties style:writing-mode=\"rl-tb\" fo:text-align=\"end\"/>"
    "<style:text-properties style:font-name-complex=\"DejaVu Sans\" style:font-size-complex=\"20pt\"/>"
    "</style:style></office:automatic-styles>\n<office:body><office:text>\n"
    "<text:p text:style-name=\"P1\">\u0643\u064e\u062a\u064e\u0628\u064e \u0627\u0644\u0648\u064e\u0644\u064e"
    "\u062f\u064f \u062f\u064e\u0631\u0633\u064e\u0647\u064f</text:p>\n"
    "<text:p text:style-name=\"P1\">\u0627\u0644\u0631\u0651\u064e\u062c\u064f\u0644\u064f "
    "\u0627\u0644\u0633\u0651\u064f\u0648\u0642\u0650</text:p>\n"
    "<text:p text:style-name=\"P1\">\u0644\u0627\u062a\u064a\u0646\u064a\u0629 "
    "\u0627\u0644\u0623\u0633\u0637\u0631</text:p>\n"
    "</office:text></office:body></office:document>\n";

// The book's text with its numeric character references written out.
std::string Utf8(const std::string& xhtml) {
  std::string out;
  for (std::size_t i = 0; i < xhtml.size(); ++i) {
    const std::size_t end = xhtml.compare(i, 2, "&#") == 0 ? xhtml.find(';', i) : std::string::npos;
    if (end == std::string::npos) {
      out += xhtml[i];
      continue;
    }
    const unsigned long c = std::stoul(xhtml.substr(i + 2, end - i - 2));
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    i = end;
  }
  return out;
}

using ArabicBookTest = table_checks::TableBookTest;

TEST_F(ArabicBookTest, VowelSignsFollowTheirLetters) {
  ASSERT_TRUE(book_checks::HasProgram("soffice")) << "LibreOffice is needed (see tools/packages.txt)";
  const std::string fodt = dir_.Write("arabic.fodt", kDocument);
  ASSERT_EQ(pdfl_test::Run("HOME=" + book_checks::Quote(home_) + " soffice --headless --convert-to pdf --outdir " +
                           book_checks::Quote(dir_.path()) + " " + book_checks::Quote(fodt) + " >/dev/null 2>&1"),
            0);
  const std::string xhtml = Utf8(EpubXhtml(dir_.path() + "/arabic.pdf"));
  // Each word as typed, a letter's shadda and vowel in Unicode's canonical
  // order (the vowel first), which the shaper gives them.
  for (const char* word : {"\u0643\u064e\u062a\u064e\u0628\u064e", "\u0627\u0644\u0648\u064e\u0644\u064e\u062f\u064f",
                           "\u062f\u064e\u0631\u0633\u064e\u0647\u064f", "\u0627\u0644\u0631\u064e\u0651\u062c\u064f\u0644\u064f",
                           "\u0627\u0644\u0633\u064f\u0651\u0648\u0642\u0650",
                           // A lam-alef ligature is one glyph whose text is lam then alef.
                           "\u0644\u0627\u062a\u064a\u0646\u064a\u0629", "\u0627\u0644\u0623\u0633\u0637\u0631"})
    EXPECT_NE(xhtml.find(word), std::string::npos) << word << "\n" << xhtml;
  // No paragraph opens on a sign: none is left without its letter.
  for (const char* sign : {"\u064e", "\u064f", "\u0650", "\u0651"}) {
    EXPECT_EQ(xhtml.find(std::string(">") + sign), std::string::npos) << sign;
    EXPECT_EQ(xhtml.find(std::string(" ") + sign), std::string::npos) << sign;
  }
}

}  // namespace
