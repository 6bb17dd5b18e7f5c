/*
 * Checks what is read straight from a PDF font dictionary: widths by character code and by CID,
 * the CID-to-glyph map, descriptor metrics, and lookups among the standard fonts. The tests of
 * FontDictTest write dictionaries as PDF text, turn them into qpdf objects through the shared
 * fixture and compare the results with hand-worked numbers. Broken entries sit beside good ones in
 * the same dictionary, so a test shows both the fallback value and that its neighbours survive.
 * The last test needs no dictionary and calls the standard font tables directly.
 */
#include "pdfl/resources/font_dict.h"

#include <gtest/gtest.h>

#include "font_fixtures.h"
#include "pdfl/resources/standard_fonts.h"

namespace pdfl::resources {
namespace {

class FontDictTest : public ::testing::Test {
 protected:
  test::FontFixtures f;
};

// With no /Widths, a width is found in two steps: the encoding turns the code into a glyph name,
// then the standard font's metrics give that glyph's width. Code 39 shows the first step, since it
// means quoteright under the StandardEncoding default. Codes without a glyph give 0, and
// Arial,Bold is measured as Helvetica-Bold, hence 722 where plain Helvetica has 667.
TEST_F(FontDictTest, StandardFontWidthsWithoutWidthsArray) {
  struct Case {
    const char* dict;
    int code;
    int width;
  };
  const Case cases[] = {
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", 'A', 667},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", 0x80, 556},  // Euro
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", 10, 0},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>", 39, 333},      // StandardEncoding quoteright
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>", 0x80, 0},      // unassigned there
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>", 'A', 722},          // Alpha, built-in encoding
      {"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>", 'A', 692},    // a10
      {"<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /Encoding /WinAnsiEncoding >>", 'A', 722},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding << /Differences [65 /Euro] >> >>", 'A', 600},
  };
  for (const Case& c : cases) EXPECT_EQ(SimpleFontWidths(f.Dict(c.dict))[c.code], c.width) << c.dict << " " << c.code;
}

TEST_F(FontDictTest, WidthsArrayFirstCharMissingWidthAndType3Scale) {
  auto font = f.Dict(
      "<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FirstChar 65 /Widths [500 /bad 700.6] "
      "/FontDescriptor << /MissingWidth 250 /Flags 32 >> >>");
  // /FirstChar 65 puts the three array entries at codes 65, 66 and 67. Codes outside that run take
  // /MissingWidth, and 700.6 is rounded to 701, not cut to 700.
  const auto w = SimpleFontWidths(font);
  EXPECT_EQ(w[64], 250);
  EXPECT_EQ(w[65], 500);
  EXPECT_EQ(w[66], 250);  // not a number: the missing width stays
  EXPECT_EQ(w[67], 701);
  EXPECT_EQ(w[68], 250);

  auto type3 = f.Dict(
      "<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 0 /Widths [50 -3 1000000000] "
      "/CharProcs << >> /Encoding << /Differences [0 /a] >> >>");
  // Type 3 widths are in glyph space, so they are scaled by the font matrix to thousandths: 50 *
  // 0.01 * 1000 = 500, and -3 becomes -30 with its sign kept. Without a descriptor there is no
  // missing width, so code 3 gives 0.
  const auto w3 = SimpleFontWidths(type3);
  EXPECT_EQ(w3[0], 500);
  EXPECT_EQ(w3[1], -30);
  EXPECT_EQ(w3[2], 32767);  // clamped, never wrapped
  EXPECT_EQ(w3[3], 0);
  EXPECT_DOUBLE_EQ(FontMatrix(type3)[0], 0.01);
  EXPECT_DOUBLE_EQ(FontMatrix(font)[3], 0.001);

  // A /FirstChar too large for 32 bits must not wrap round to a valid index, so the 100 may not
  // turn up at any code.
  auto huge_first = f.Dict("<< /Subtype /Type1 /BaseFont /X /FirstChar 1000000000000 /Widths [100] >>");
  for (int v : SimpleFontWidths(huge_first)) ASSERT_EQ(v, 0);
}

TEST_F(FontDictTest, CidWidths) {
  auto font = f.Dict(
      "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [<< /Type /Font "
      "/Subtype /CIDFontType2 /DW 900 /W [1 [500 600] 10 20 700 30 [/bad] 40 41] >>] >>");
  // /W mixes two forms: "1 [500 600]" lists widths from CID 1 on, while "10 20 700" gives one
  // width to CIDs 10 to 20, both ends included. The name in CID 30's list counts as 0, and the
  // unfinished "40 41" is dropped, so CID 40 keeps the /DW of 900.
  const CidWidths widths(font);
  struct Case {
    std::uint32_t cid;
    int width;
  };
  for (const Case& c : {Case{0, 900}, Case{1, 500}, Case{2, 600}, Case{3, 900}, Case{10, 700}, Case{20, 700},
                        Case{21, 900}, Case{30, 0}, Case{40, 900}})
    EXPECT_EQ(widths.Width(c.cid), c.width) << c.cid;
  // Without /DW the default width is 1000, even when there is no descendant font to read.
  EXPECT_EQ(CidWidths(f.Dict("<< /Subtype /Type0 /DescendantFonts [] >>")).Width(5), 1000);
  for (int v : SimpleFontWidths(font)) ASSERT_EQ(v, 0);
  EXPECT_TRUE(FontIsMultiByte(font));
  EXPECT_EQ(FontTypeOf(FontDescendant(font)), FontType::CIDFontType2);
}

TEST_F(FontDictTest, CidToGidMap) {
  auto map_font = [&](const std::string& data) {
    auto font = f.Dict("<< /Subtype /Type0 /DescendantFonts [<< /Subtype /CIDFontType2 >>] >>");
    // A stream cannot be written inside the parsed text, so it is attached afterwards. qpdf
    // handles share their object, so the change made through the array item is visible in font.
    font.getKey("/DescendantFonts").getArrayItem(0).replaceKey("/CIDToGIDMap", f.Stream(data));
    return font;
  };
  // Entries are two bytes, high byte first: 00 05 is 5 and 01 00 is 256. The explicit length keeps
  // the zero bytes, at which a plain literal would end.
  EXPECT_EQ(CidToGidMap(map_font(std::string("\x00\x05\x01\x00", 4))), (std::vector<std::uint32_t>{5, 256}));
  EXPECT_TRUE(CidToGidMap(map_font(std::string("\x00\x05\x01", 3))).empty());
  EXPECT_EQ(CidToGidMap(map_font(std::string(8, '\1')), 4).size(), 2u);
  EXPECT_TRUE(CidToGidMap(f.Dict("<< /Subtype /Type0 /DescendantFonts [<< /CIDToGIDMap /Identity >>] >>")).empty());
}

TEST_F(FontDictTest, MetricsFromDescriptorOrStandardHeader) {
  auto font = f.Dict(
      "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Garamond-Bold /FontDescriptor << /Flags 262178 "
      "/FontBBox [-10 -200 1000 900.4] /Ascent 880 /Descent -210 /CapHeight 650 /ItalicAngle -12.5 /FontWeight 700 "
      "/FontStretch /Condensed /FontFile2 null /Style << /Panose <0801020b0604020202020204> >> >> >>");
  // The flags 262178 are 262144 (force bold) + 32 + 2. The /Panose string holds twelve bytes, and
  // its first two are skipped, so panose[0] is the third byte, 02, and panose[1] is 0b, or 11.
  const FontMetrics m = ReadFontMetrics(font);
  EXPECT_TRUE(m.from_descriptor);
  EXPECT_EQ(m.flags, 262178u);
  EXPECT_TRUE(m.flags & kFontForceBold);
  EXPECT_EQ(m.bbox, (std::array<int, 4>{-10, -200, 1000, 900}));
  EXPECT_EQ(m.ascent, 880);
  EXPECT_EQ(m.descent, -210);
  EXPECT_DOUBLE_EQ(m.italic_angle, -12.5);
  EXPECT_EQ(m.font_weight, 700);
  EXPECT_EQ(m.font_stretch, "Condensed");
  EXPECT_EQ(m.panose[0], 2);
  EXPECT_EQ(m.panose[1], 11);
  EXPECT_FALSE(FontIsEmbedded(font));
  EXPECT_EQ(FontBaseName(font), "ABCDEF+Garamond-Bold");

  const FontMetrics courier = ReadFontMetrics(f.Dict("<< /Subtype /Type1 /BaseFont /Courier-Oblique >>"));
  EXPECT_FALSE(courier.from_descriptor);
  EXPECT_TRUE(courier.flags & kFontFixedPitch);
  EXPECT_TRUE(courier.flags & kFontItalic);
  EXPECT_EQ(courier.ascent, 629);
  EXPECT_EQ(courier.cap_height, 562);
  const FontMetrics symbol = ReadFontMetrics(f.Dict("<< /Subtype /Type1 /BaseFont /Symbol >>"));
  EXPECT_TRUE(symbol.flags & kFontSymbolic);
  EXPECT_EQ(ReadFontMetrics(f.Dict("<< /Subtype /Type1 /BaseFont /Unknown >>")).flags, 0u);
}

TEST(StandardFonts, NamesAndAliases) {
  struct Case {
    const char* name;
    const char* standard;
  };
  const Case cases[] = {
      {"Times-Roman", "Times-Roman"},      {"ABCDEF+Helvetica", "Helvetica"},
      {"Arial", "Helvetica"},              {"Arial,Bold", "Helvetica-Bold"},
      {"Arial-BoldItalicMT", "Helvetica-BoldOblique"}, {"ArialMT", "Helvetica"},
      {"TimesNewRoman,Italic", "Times-Italic"},        {"TimesNewRomanPS-BoldMT", "Times-Bold"},
      {"CourierNew", "Courier"},           {"Helvetica-Italic", "Helvetica-Oblique"},
      {"Symbol", "Symbol"},                {"ZapfDingbats", "ZapfDingbats"},
      {"Garamond", ""},                    {"times-roman", "Times-Roman"},
      {"", ""},
  };
  // An unknown name must still give an index that StandardFontName accepts, answering with an
  // empty string rather than null.
  for (const Case& c : cases) EXPECT_STREQ(StandardFontName(StandardFontIndex(c.name)), c.standard) << c.name;
  EXPECT_EQ(StandardGlyphWidth(4, "A"), 667);
  EXPECT_EQ(StandardGlyphWidth(4, "Alpha"), -1);
  EXPECT_EQ(StandardGlyphWidth(14, "A"), -1);
}

}  // namespace
}  // namespace pdfl::resources
