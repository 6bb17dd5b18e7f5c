// pdfmodel-tool convert of a Type 3 font whose glyphs are 1-bit image masks
// of a free serif face rendered at 11 pt and 300 dpi, with glyph names that
// say nothing: the plug-in this build makes, with the language pack the
// build renders, reads the glyphs. Half of the masks paint their 0 bits and
// half their 1 bits (/Decode [1 0]), as both kinds are written.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../../support/book_checks.h"
#include "pdf_builder.h"

namespace {

using book_checks::Capture;
using book_checks::Quote;

constexpr char kSerif[] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
constexpr int kPixelsPerEm = 46;  // 11 pt at 300 dpi

const char* const kLines[] = {
    "The quick brown fox jumps over the lazy dog, and Pack my box with five dozen liquor jugs.",
    "Sphinx of black quartz, judge my vow. Grumpy wizards make toxic brew for the evil Queen.",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 (1998-2004); \"yes\" or no? 50% off: $12!",
};

std::string Hex(int code) {
  char buffer[3];
  std::snprintf(buffer, sizeof buffer, "%02X", code);
  return buffer;
}

// The font's glyphs, one per distinct character, named q1, q2...; the pages
// show the lines word by word, the gaps made by the text's positioning.
std::string Type3TextPdf() {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0) return "";
  if (FT_New_Face(library, kSerif, 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, kPixelsPerEm) != 0) {
    FT_Done_FreeType(library);
    return "";
  }
  pdfl_test::PdfBuilder b;
  const int catalog = b.Reserve();
  const int tree = b.Reserve();
  const double unit = 1000.0 / kPixelsPerEm;  // glyph space per pixel
  std::map<char, int> codes;
  std::string procs, images, differences, widths;
  int nextCode = 33;
  for (const char* line : kLines)
    for (const char* p = line; *p; ++p) {
      if (*p == ' ' || codes.count(*p)) continue;
      if (FT_Load_Char(face, static_cast<unsigned char>(*p), FT_LOAD_RENDER | FT_LOAD_MONOCHROME) != 0) continue;
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
      const int code = nextCode++;
      const bool onePaints = code % 2 == 0;
      std::string bits;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < (w + 7) / 8; ++x) {
          const unsigned char v = bm.buffer[y * bm.pitch + x];
          bits += static_cast<char>(onePaints ? v : static_cast<unsigned char>(~v));
        }
      const int image = b.AddStream("<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
                                        std::to_string(h) + " /ImageMask true /BitsPerComponent 1" +
                                        (onePaints ? " /Decode [1 0]" : "") + " >>",
                                    bits);
      const double llx = slot->bitmap_left * unit, ury = slot->bitmap_top * unit;
      const double urx = llx + w * unit, lly = ury - h * unit;
      const int advance = static_cast<int>(slot->advance.x / 64.0 * unit + 0.5);
      char text[256];
      std::snprintf(text, sizeof text, "%d 0 %.2f %.2f %.2f %.2f d1 q %.2f 0 0 %.2f %.2f %.2f cm /I%d Do Q", advance,
                    llx, lly, urx, ury, urx - llx, ury - lly, llx, lly, code);
      const int proc = b.AddStream("<< >>", text);
      procs += "/q" + std::to_string(code) + " " + std::to_string(proc) + " 0 R ";
      images += "/I" + std::to_string(code) + " " + std::to_string(image) + " 0 R ";
      differences += "/q" + std::to_string(code) + " ";
      widths += std::to_string(advance) + " ";
      codes[*p] = code;
    }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  const int font = b.Add("<< /Type /Font /Subtype /Type3 /FontBBox [-200 -300 1200 1000] /FontMatrix [0.001 0 0 0.001 "
                         "0 0] /CharProcs << " +
                         procs + ">> /Encoding << /Type /Encoding /Differences [33 " + differences +
                         "] >> /FirstChar 33 /LastChar " + std::to_string(nextCode - 1) + " /Widths [" + widths +
                         "] /Resources << /XObject << " + images + ">> >> >>");
  // Negative TJ numbers move the next glyph right: a quarter and a third of
  // an em, as TeX's word gaps run.
  std::string content = "BT /T3 11 Tf 14 TL 40 700 Td";
  int lineNumber = 0;
  for (const char* line : kLines) {
    const std::string gap = lineNumber++ % 2 ? "> -333 <" : "> -250 <";
    content += " [<";
    for (const char* p = line; *p; ++p) content += *p == ' ' ? gap : Hex(codes[*p]);
    content += ">] TJ T*";
  }
  content += " ET";
  const int page = b.Add("<< /Type /Page /Parent " + std::to_string(tree) +
                         " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /T3 " + std::to_string(font) +
                         " 0 R >> >> /Contents " + std::to_string(b.AddStream("<< >>", content)) + " 0 R >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
  b.Set(tree, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
  return b.Build(catalog);
}

// The plain-text output: UTF-16, little-endian after its byte-order mark;
// the characters but the spaces and line ends.
std::u16string Characters(const std::string& bytes) {
  std::u16string out;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const char16_t c = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (c != u' ' && c != u'\r' && c != u'\n' && c != u'\t') out += c;
  }
  return out;
}

// The words of the plain-text output (UTF-16 after the byte-order mark) or
// of the expected lines, split at spaces and line ends.
std::vector<std::u16string> Words(const std::u16string& text) {
  std::vector<std::u16string> words(1);
  for (char16_t c : text) {
    if (c == u' ' || c == u'\r' || c == u'\n' || c == u'\t') {
      if (!words.back().empty()) words.emplace_back();
    } else {
      words.back() += c;
    }
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

std::u16string Utf16(const std::string& bytes) {
  std::u16string out;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  return out;
}

// The longest common subsequence: characters read right and in order.
std::size_t CommonLength(const std::u16string& a, const std::u16string& b) {
  std::vector<std::size_t> row(b.size() + 1, 0);
  for (char16_t x : a) {
    std::size_t diagonal = 0;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = x == b[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
      diagonal = above;
    }
  }
  return row[b.size()];
}

TEST(PdfmodelToolType3Test, TheBuiltPluginReadsBitmapGlyphs) {
  pdfl_test::TempDir dir;
  const std::string fixture = Type3TextPdf();
  ASSERT_FALSE(fixture.empty()) << kSerif;
  const std::string pdf = dir.Write("type3.pdf", fixture);
  ASSERT_EQ(pdfl_test::Run("qpdf --check " + Quote(pdf) + " >/dev/null"), 0);
  // The converter's data folder holds the language pack of this build.
  const std::string data = dir.path() + "/data";
  std::filesystem::create_directories(data);
  std::filesystem::create_directory_symlink(ORVANT_BUILD_DIR, data + "/TarnwickOCRHelper");
  std::u16string expected, lines;
  for (const char* line : kLines) {
    for (const char* p = line; *p; ++p) {
      if (*p != ' ') expected += static_cast<char16_t>(*p);
      lines += static_cast<char16_t>(*p);
    }
    lines += u'\n';
  }
  const std::vector<std::u16string> expectedWords = Words(lines);
  const std::string out = dir.path() + "/out.txt";
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present ? "with the plug-in" : "without it");
    std::remove(out.c_str());
    const std::string plugin = present ? ORVANT_OCR_PLUGIN : dir.path() + "/missing.so";
    int status = 0;
    const std::string err = Capture("XDG_DATA_HOME=" + Quote(data) + " ORVANT_OCR_PLUGIN=" + Quote(plugin) + " " +
                                        Quote(PDFMODEL_TOOL) + " convert " + Quote(pdf) + " " + Quote(out) +
                                        " --ocr never 2>&1",
                                    &status);
    // Without the plug-in the book lacks those characters and says why.
    ASSERT_TRUE(WIFEXITED(status)) << err;
    ASSERT_EQ(WEXITSTATUS(status), present ? 0 : 6) << err;
    if (!present)
      EXPECT_NE(err.find("characters the fonts do not name could not be identified: the OCR plug-in is not installed"),
                std::string::npos)
          << err;
    const std::string bytes = pdfl_test::ReadFile(out);
    ASSERT_EQ(bytes.compare(0, 2, "\xff\xfe"), 0);
    const std::u16string text = Characters(bytes);
    // Wrong and extra characters both count against the share.
    const std::size_t right = CommonLength(text, expected);
    const double share = static_cast<double>(right) / std::max(expected.size(), text.size());
    std::printf("%s: characters right %zu of %zu, %zu read (%.1f %%)\n", present ? "plug-in" : "no plug-in", right,
                expected.size(), text.size(), 100 * share);
    // Without it the glyph names give nothing to read.
    if (!present) {
      EXPECT_LT(share, 0.2);
      continue;
    }
    EXPECT_GE(share, 0.95);
    // The words are placed apart only by the TJ gaps: every gap must come
    // out as a word break, and no break where there is none.
    const std::vector<std::u16string> words = Words(Utf16(bytes));
    std::size_t same = 0;
    for (std::size_t i = 0; i < std::min(words.size(), expectedWords.size()); ++i) same += words[i] == expectedWords[i];
    std::printf("words: %zu read, %zu expected, %zu the same\n", words.size(), expectedWords.size(), same);
    EXPECT_EQ(words.size(), expectedWords.size());
    EXPECT_GE(same, expectedWords.size() * 9 / 10);
  }
}

// A language pack cut short is refused when the real plug-in starts, before
// any glyph is asked: the book is written without those characters, and the
// conversion names the damage and ends in status 6.
TEST(PdfmodelToolType3Test, ACutLanguagePackIsNamedAsDamaged) {
  pdfl_test::TempDir dir;
  const std::string fixture = Type3TextPdf();
  ASSERT_FALSE(fixture.empty()) << kSerif;
  const std::string pdf = dir.Write("type3.pdf", fixture);
  const std::string helper = dir.path() + "/data/TarnwickOCRHelper";
  std::filesystem::create_directories(helper + "/OCR_Languages/OCR3");
  std::string pack = pdfl_test::ReadFile(std::string(ORVANT_BUILD_DIR) + "/OCR_Languages/English.lpck");
  ASSERT_GT(pack.size(), 200000u);
  pack.resize(100000);
  dir.Write("data/TarnwickOCRHelper/OCR_Languages/English.lpck", pack);
  const std::string out = dir.path() + "/out.txt";
  int status = 0;
  const std::string err = Capture("XDG_DATA_HOME=" + Quote(dir.path() + "/data") + " XDG_STATE_HOME=" +
                                      Quote(dir.path() + "/state") + " ORVANT_OCR_PLUGIN=" + Quote(ORVANT_OCR_PLUGIN) +
                                      " " + Quote(PDFMODEL_TOOL) + " convert " + Quote(pdf) + " " + Quote(out) +
                                      " --ocr never 2>&1",
                                  &status);
  ASSERT_TRUE(WIFEXITED(status)) << err;
  EXPECT_EQ(WEXITSTATUS(status), 6) << err;
  EXPECT_NE(err.find("characters the fonts do not name could not be identified: the OCR's language data is damaged"),
            std::string::npos)
      << err;
  EXPECT_TRUE(std::filesystem::exists(out)) << "the book is written without those characters";
}

}  // namespace
