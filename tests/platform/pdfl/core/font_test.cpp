/*
 * Builds a one-page PDF with simple, composite and Type 3 fonts and checks what the font calls
 * report about them. The fixture opens a session, writes the file and holds its first page; the
 * tests then reach fonts by resource key through Font and decode text through Translate. The page
 * also draws a form with fonts of its own, which the enumeration test needs, and carries a
 * function dictionary for the last test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_builder.h"
#include "pdfl/atoms.h"
#include "pdfl/document.h"
#include "pdfl/errors.h"
#include "pdfl/font.h"
#include "pdfl/page.h"
#include "pdfl/session.h"

namespace {

using pdfl_test::Obj;
using pdfl_test::SinglePagePdf;
using pdfl_test::Stream;

// Rounds to the nearest unit, halves away from zero. F(0.001) is 65.536 units and becomes 66,
// where plain truncation would give 65.
constexpr ASFixed F(double v) { return static_cast<ASFixed>(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }

// Code 3 maps to the letter A and code 4 to a surrogate pair, one character above U+FFFF. Code 5
// is inside the code space but has no mapping, which the Unicode test uses as its empty case.
const char* kToUnicode =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    "2 beginbfchar <0003> <0041> <0004> <D835DC00> endbfchar\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end";

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PDFLInit(nullptr), 0);
    // The first object in the list gets number 5 and the rest follow in order up to 12, so the
    // references in the resources and between the objects depend on their positions. Add new
    // objects at the end, or renumber the references.
    const std::string path = dir_.Write(
        "fonts.pdf",
        SinglePagePdf("/Fm Do",
                      "<< /Font << /Helv 5 0 R /Diff 6 0 R /Uni 7 0 R /Three 9 0 R /Again 5 0 R >> "
                      "/XObject << /Fm 11 0 R >> "
                      "/Fn << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0.5 0] /N 1 >> >>",
                      {Obj("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"),
                       Obj("<< /Type /Font /Subtype /Type1 /BaseFont /Custom /FirstChar 65 /LastChar 66 "
                           "/Widths [610 620] /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /bullet] >> "
                           "/FontDescriptor << /Flags 32 /FontBBox [-10 -220 900 880] /Ascent 800 /Descent -200 "
                           "/CapHeight 700 /StemV 80 /MissingWidth 333 >> >>"),
                       Obj("<< /Type /Font /Subtype /Type0 /BaseFont /Uni /Encoding /Identity-H "
                           "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Uni "
                           "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 >>] "
                           "/ToUnicode 8 0 R >>"),
                       Stream("<< >>", kToUnicode),
                       Obj("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] "
                           "/FirstChar 65 /LastChar 65 /Widths [5] /CharProcs << /a 10 0 R >> "
                           "/Encoding << /Differences [65 /a] >> >>"),
                       Stream("<< >>", "5 0 d0"),
                       Stream("<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /Inner 12 0 R "
                              "/Helv 5 0 R >> >> >>",
                              ""),
                       Obj("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>")}));
    ASPathName name = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
    doc_ = PDDocOpenEx(name, nullptr, nullptr, nullptr, true);
    // The name is needed only for opening, so it can go before the document is used.
    ASFileSysReleasePathName(nullptr, name);
    page_ = PDDocAcquirePage(doc_, 0);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the page goes before its document, and the session ends last.
    PDPageRelease(page_);
    PDDocClose(doc_);
    PDFLTerm();
  }
  // Looks the key up in the page's /Font resources on each call, so two calls with one key also
  // test that the same PDFont comes back.
  PDFont Font(const char* key) {
    return PDFontFromCosObj(CosDictGetKeyString(CosDictGetKeyString(PDPageGetCosResources(page_), "Font"), key));
  }
  // Converts in two passes: a call without a buffer gives the size in bytes, then a second call
  // fills a buffer and must report the same size. The two spare bytes keep the buffer non-empty
  // when the code has no Unicode value. Bytes are joined high byte first, so 00 41 becomes U+0041,
  // and a surrogate pair comes out as two units.
  static std::u16string Translate(PDFont font, const std::string& code) {
    const auto* bytes = reinterpret_cast<const ASUns8*>(code.data());
    const ASInt32 size = PDFontXlateToUCS(font, bytes, static_cast<ASInt32>(code.size()), nullptr, 0);
    std::vector<ASUns8> ucs(static_cast<std::size_t>(size) + 2);
    EXPECT_EQ(PDFontXlateToUCS(font, bytes, static_cast<ASInt32>(code.size()), ucs.data(), size + 2), size);
    std::u16string out;
    for (ASInt32 i = 0; i + 1 < size; i += 2) out.push_back(static_cast<char16_t>(ucs[i] << 8 | ucs[i + 1]));
    return out;
  }

  pdfl_test::TempDir dir_;
  PDDoc doc_ = nullptr;
  PDPage page_ = nullptr;
};

TEST_F(FontTest, OneFontPerDictionaryWithItsName) {
  EXPECT_EQ(Font("Helv"), Font("Again"));
  EXPECT_NE(Font("Helv"), Font("Diff"));
  char small[5];
  // The result is the full length of Helvetica, 9, although the five-byte buffer takes just four
  // letters and the terminator.
  EXPECT_EQ(PDFontGetName(Font("Helv"), small, sizeof small), 9);
  EXPECT_STREQ(small, "Helv");
  EXPECT_THROW(PDFontFromCosObj(CosNewNull()), PdflError);
}

TEST_F(FontTest, WidthsMetricsAndMatrix) {
  ASInt16 widths[256];
  // The array needs 256 entries, one for each single-byte code.
  PDFontGetWidths(Font("Helv"), widths);
  EXPECT_EQ(widths['W'], 944);  // the published Helvetica width
  PDFontGetWidths(Font("Diff"), widths);
  EXPECT_EQ(widths['A'], 610);
  EXPECT_EQ(widths['Z'], 333);  // /MissingWidth outside /Widths
  PDFontGetWidths(Font("Three"), widths);
  EXPECT_EQ(widths['A'], 500);  // 5 glyph units x 0.1 x 1000
  PDFontMetrics m;
  PDFontGetMetrics(Font("Diff"), &m, sizeof m);
  EXPECT_EQ(m.ascent, 800);
  EXPECT_EQ(m.capHeight, 700);
  // The box is in fixed point, whereas the ascent and cap height are plain integers.
  EXPECT_EQ(m.fontBBox.bottom, F(-220));
  PDFontGetMetrics(Font("Helv"), &m, sizeof m);
  EXPECT_EQ(m.ascent, 718);  // no descriptor: the standard font's own
  ASFixedMatrix fm;
  PDFontGetFontMatrix(Font("Three"), &fm);
  EXPECT_EQ(fm.a, F(0.1));
  PDFontGetFontMatrix(Font("Helv"), &fm);
  // A font with no /FontMatrix of its own reports the usual 1/1000 scale.
  EXPECT_EQ(fm.a, F(0.001));
}

TEST_F(FontTest, EncodingArraysAndUnicode) {
  // Code 65 is replaced by /Differences, while code 66 still comes from the base encoding. The
  // array is handed back together with the font it came from.
  const char** names = PDFontAcquireEncodingArray(Font("Diff"));
  ASSERT_NE(names, nullptr);
  EXPECT_STREQ(names['A'], "bullet");
  EXPECT_STREQ(names['B'], "B");
  PDFontEncodingArrayRelease(Font("Diff"), names);
  // A composite font uses multi-byte codes, so it has no table of 256 glyph names.
  EXPECT_EQ(PDFontAcquireEncodingArray(Font("Uni")), nullptr);
  // The two-byte codes are built with an explicit length, because their first byte is zero and
  // would end an ordinary C string.
  struct Case {
    const char* font;
    std::string code;
    std::u16string text;
  } cases[] = {
      {"Helv", "\x93", u"\u201C"},
      {"Diff", "A", u"\u2022"},
      {"Uni", std::string("\0\3", 2), u"A"},
      {"Uni", std::string("\0\4", 2), u"\xD835\xDC00"},
      {"Uni", std::string("\0\5", 2), u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Translate(Font(c.font), c.code), c.text) << c.font;
}

TEST_F(FontTest, EnumeratesEachFontOnceWithFormsOnRequest) {
  struct Seen {
    std::vector<std::string> names;
    int stopAfter;
  };
  // Returning false stops the enumeration. The count is at least 1 when it is compared, so a
  // stopAfter of -1 never matches and the run goes to the end.
  auto proc = [](PDFont font, PDFontFlags*, void* data) -> ASBool {
    auto* seen = static_cast<Seen*>(data);
    char name[64];
    PDFontGetName(font, name, sizeof name);
    seen->names.push_back(name);
    return static_cast<int>(seen->names.size()) != seen->stopAfter;
  };
  Seen pageOnly{{}, -1}, withForms{{}, -1}, stopped{{}, 2};
  PDDocEnumFonts(doc_, 0, 0, proc, &pageOnly, false);
  PDDocEnumFonts(doc_, 0, 0, proc, &withForms, true);
  PDDocEnumFonts(doc_, 0, 0, proc, &stopped, true);
  EXPECT_EQ(pageOnly.names.size(), 4u);  // /Again is /Helv
  // The form adds only Courier: its /Helv entry points to object 5, which the page has already
  // reported.
  EXPECT_EQ(withForms.names.size(), 5u);
  EXPECT_EQ(withForms.names.back(), "Courier");
  EXPECT_EQ(stopped.names.size(), 2u);
}

TEST_F(FontTest, AppliesFunctions) {
  float in = 0.5f, out[3] = {};
  // With exponent 1 the function interpolates linearly, so an input of 0.5 gives 0.5 x 1 = 0.5 and
  // 0.5 x 0.5 = 0.25.
  PDApplyFunction(CosDictGetKeyString(PDPageGetCosResources(page_), "Fn"), &in, out);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[1], 0.25f);
  EXPECT_THROW(PDApplyFunction(CosDictGetKeyString(PDPageGetCosResources(page_), "NoSuchKey"), &in, out), PdflError);
}

}  // namespace
