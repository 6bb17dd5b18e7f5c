/*
 * Checks how the bytes of a PDF string become Unicode text for many kinds of font. Decode drives
 * most tests: FontText splits the bytes into codes, and each code's text is joined into one string
 * to compare. The tests go through the possible sources of that text: a ToUnicode map, encodings
 * and glyph names, the embedded font program, and predefined CMaps. Several of them change the
 * dictionary between two Decode calls, which shows which source wins.
 */
#include "pdfl/resources/font_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "font_fixtures.h"
#include "pdfl/resources/font_encoding.h"

namespace pdfl::resources {
namespace {

// Reads a binary test file whole. A file that can't be opened gives an empty string, so a missing
// fixture shows up as a failed expectation in the test that uses it.
std::string Fixture(const char* name) {
  std::ifstream in(std::string(ORVANT_TEST_DATA_DIR) + "/platform/pdfl/resources/data/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class FontTextTest : public ::testing::Test {
 protected:
  // The text of each code of `bytes`, joined by '|'.
  std::u16string Decode(QPDFObjectHandle font, const std::string& bytes) {
    // FontText is built afresh on every call, so changes a test has just made to the dictionary
    // take effect.
    FontText text(font);
    std::u16string out;
    for (const auto& [code, length] : text.SplitCodes(bytes)) {
      // A code without text still gets its bar once something has been written, so "A||" means
      // three codes, two of them empty. Empty codes at the very start leave no trace.
      if (!out.empty()) out += u'|';
      out += text.ToUnicode(code, length);
    }
    return out;
  }
  test::FontFixtures f;
};

// Looks at glyph names before they become text, so f_f_i and T_h stay as written. In /Differences
// a number sets the code and the names after it count up: 65 /uni00E9 /f_f_i fills 65 and 66. Code
// 300 lies outside the 256 codes and is passed over, while the 200 after it still counts.
TEST_F(FontTextTest, EncodingArrays) {
  struct Case {
    const char* dict;
    int code;
    const char* name;
  };
  const Case cases[] = {
      {"<< /Subtype /Type1 /BaseFont /Foo >>", 39, "quoteright"},  // non-symbolic: Standard
      {"<< /Subtype /Type1 /BaseFont /Foo /Encoding /MacRomanEncoding >>", 0xDB, "currency"},
      {"<< /Subtype /Type1 /BaseFont /Foo /Encoding /WinAnsiEncoding >>", 0x80, "Euro"},
      {"<< /Subtype /Type1 /BaseFont /Foo /Encoding /MacExpertEncoding >>", 33, "exclamsmall"},
      {"<< /Subtype /Type1 /BaseFont /Foo /Encoding /NoSuchEncoding >>", 65, "A"},
      {"<< /Subtype /Type1 /BaseFont /Symbol >>", 97, "alpha"},
      {"<< /Subtype /Type1 /BaseFont /ZapfDingbats >>", 161, "a101"},
      {"<< /Subtype /Type1 /BaseFont /Foo /Encoding << /BaseEncoding /WinAnsiEncoding /Differences "
       "[65 /uni00E9 /f_f_i 300 /x 200 /T_h] >> >>", 66, "f_f_i"},
      {"<< /Subtype /Type1 /BaseFont /Foo /Encoding << /Differences [65 /uni00E9 /f_f_i 300 /x 200 /T_h] >> >>",
       200, "T_h"},
      {"<< /Subtype /Type1 /BaseFont /Foo /Encoding << /Differences [65 /uni00E9 300 /x] >> >>", 67, "C"},
      {"<< /Subtype /TrueType /BaseFont /Foo /FontDescriptor << /Flags 4 >> >>", 65, ""},  // symbolic TrueType
      {"<< /Subtype /Type3 /Encoding << /Differences [1 /square] >> >>", 65, ""},
      {"<< /Subtype /Type3 /Encoding << /Differences [1 /square] >> >>", 1, "square"},
  };
  for (const Case& c : cases) EXPECT_EQ(FontEncodingArray(f.Dict(c.dict))[c.code], c.name) << c.dict;
}

TEST_F(FontTextTest, BuiltInEncodingOfEmbeddedType1) {
  // Code 65 is named alpha instead of A, so a result that came from StandardEncoding would be
  // noticed.
  const std::string program = test::MakeType1Program({{65, "alpha"}, {66, "uni0416"}, {200, "B"}});
  EncodingArray names;
  ASSERT_TRUE(ProgramBuiltInEncoding(program, &names));
  EXPECT_EQ(names[65], "alpha");
  EXPECT_EQ(names[200], "B");
  EXPECT_EQ(names[67], "");
  EXPECT_FALSE(ProgramBuiltInEncoding("not a font", &names));

  auto font = f.Dict("<< /Subtype /Type1 /BaseFont /ABCDEF+TestFont /FontDescriptor << /Flags 4 >> >>");
  // The program is a stream and has to be attached after parsing. The handle from getKey shares
  // the descriptor, so the font sees the new key.
  font.getKey("/FontDescriptor").replaceKey("/FontFile", f.Stream(program));
  EXPECT_EQ(Decode(font, "AB\xC8"), u"\u03B1|\u0416|B");
  // A named base encoding wins over the program's own.
  font.replaceKey("/Encoding", QPDFObjectHandle::newName("/WinAnsiEncoding"));
  EXPECT_EQ(Decode(font, "AB"), u"A|B");
}

TEST_F(FontTextTest, BuiltInEncodingOfEmbeddedCff) {
  const std::string program = Fixture("cff_type1c.cff");
  EncodingArray names;
  ASSERT_TRUE(ProgramBuiltInEncoding(program, &names));
  EXPECT_EQ(names[65], "alpha");
  EXPECT_EQ(names[200], "B");
  auto font = f.Dict("<< /Subtype /Type1 /BaseFont /ABCDEF+FixtureCFF /FontDescriptor << /Flags 4 >> >>");
  font.getKey("/FontDescriptor").replaceKey("/FontFile3", f.Stream(program, "<< /Subtype /Type1C >>"));
  // The literal is split because "\xC8C" would be read as one hex escape. Code C has no name in
  // the program, which gives the closing bar.
  EXPECT_EQ(Decode(font, "AB\xC8" "C"), u"\u03B1|\u0416|B|");
}

TEST_F(FontTextTest, SymbolicTrueTypeNamesFromItsCmap) {
  const std::string program = Fixture("symbol_truetype.ttf");
  EncodingArray names;
  ASSERT_TRUE(TrueTypeBuiltInEncoding(program, &names));
  EXPECT_EQ(names[0x41], "alpha");
  EXPECT_EQ(names[0x43], "uni2665");
  EXPECT_EQ(names[0x44], "");
  EXPECT_FALSE(TrueTypeBuiltInEncoding("", &names));

  auto font = f.Dict("<< /Subtype /TrueType /BaseFont /ABCDEF+FixtureSymbol /FontDescriptor << /Flags 4 >> >>");
  font.getKey("/FontDescriptor").replaceKey("/FontFile2", f.Stream(program));
  // Flag 4 marks the font symbolic, so names come from the program's cmap: A is alpha, C is
  // uni2665, and D has no entry and yields no text.
  EXPECT_EQ(Decode(font, "ABCD"), u"\u03B1|\u0393|\u2665|");
  // Non-symbolic TrueType fonts keep StandardEncoding, whatever the program holds.
  font.getKey("/FontDescriptor").replaceKey("/Flags", QPDFObjectHandle::newInteger(32));
  EXPECT_EQ(Decode(font, "AB"), u"A|B");
}

TEST_F(FontTextTest, SimpleFontsThroughGlyphNames) {
  auto font = f.Dict(
      "<< /Subtype /Type1 /BaseFont /Foo /Encoding << /BaseEncoding /WinAnsiEncoding /Differences "
      "[65 /uni00E9 /f_f_i /g123 /afii10017] >> >>");
  // By code: A is uni00E9, B splits into f, f and i, C is g123, which has no Unicode value, and D
  // is afii10017. E and 0x80 lie outside /Differences and come from WinAnsiEncoding.
  EXPECT_EQ(Decode(font, "ABCDE\x80"), u"\u00E9|ffi||\u0410|E|\u20AC");
}

TEST_F(FontTextTest, ZapfDingbatsBuiltInEncoding) {
  EXPECT_EQ(Decode(f.Dict("<< /Subtype /Type1 /BaseFont /ZapfDingbats >>"), "!A\xA1"), u"\u2701|\u2721|\u2761");
  EXPECT_EQ(Decode(f.Dict("<< /Subtype /Type1 /BaseFont /Symbol >>"), "ab"), u"\u03B1|\u03B2");
}

TEST_F(FontTextTest, ToUnicodeStreamOverridesEncoding) {
  auto font = f.Dict("<< /Subtype /Type1 /BaseFont /Foo /Encoding /WinAnsiEncoding >>");
  font.replaceKey("/ToUnicode", f.Stream(Fixture("tounicode_mixed.cmap")));
  // ToUnicode is consulted per code; codes it lacks fall back on the encoding.
  EXPECT_EQ(Decode(font, "ABqd"), u"Z|\U0001D400|QQ|d");

  // Two-byte entries for a one-byte font are matched by value.
  font.replaceKey("/ToUnicode", f.Stream("1 begincodespacerange <0000> <FFFF> endcodespacerange "
                                         "1 beginbfchar <0041> <0058> endbfchar"));
  // The byte 0x41 finds the entry <0041> although their lengths differ, giving X. B has no entry
  // and falls back on the encoding.
  EXPECT_EQ(Decode(font, "AB"), u"X|B");
}

TEST_F(FontTextTest, IdentityHWithToUnicode) {
  auto font = f.Dict(
      "<< /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [<< /Subtype /CIDFontType2 "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>] >>");
  font.replaceKey("/ToUnicode", f.Stream("1 begincodespacerange <0000> <FFFF> endcodespacerange "
                                         "1 beginbfrange <0003> <0005> <0041> endbfrange "
                                         "1 beginbfchar <0010> <00660069> endbfchar"));
  FontText text(font);
  EXPECT_TRUE(text.multi_byte());
  EXPECT_EQ(text.CidForCode(0x0104, 2), 0x0104u);
  // The range maps 3 to A and so 5 to C, and 0x10 maps to two characters. 0x11 has no entry, and
  // the ninth byte, left without a partner, still counts as a code of its own with no text.
  EXPECT_EQ(Decode(font, std::string("\x00\x03\x00\x05\x00\x10\x00\x11\x00", 9)), u"A|C|fi||");
}

TEST_F(FontTextTest, IdentityTrueTypeWithoutToUnicodeUsesTheProgramCmap) {
  auto font = f.Dict(
      "<< /Subtype /Type0 /BaseFont /ABCDEF+FixtureUnicode /Encoding /Identity-H /DescendantFonts [<< /Subtype "
      "/CIDFontType2 /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) >> /FontDescriptor << /Flags 32 >> >>] >>");
  QPDFObjectHandle descendant = font.getKey("/DescendantFonts").getArrayItem(0);
  // With neither ToUnicode nor a character collection to go by, the program's cmap is read
  // backwards, from glyph to character. Under Identity-H the code is also the glyph number, so
  // code 1 gives the character of glyph 1.
  descendant.getKey("/FontDescriptor").replaceKey("/FontFile2", f.Stream(Fixture("unicode_truetype.ttf")));
  const std::string codes("\x00\x01\x00\x02\x00\x03\x00\x09", 8);
  EXPECT_EQ(Decode(font, codes), u"A|\u2665|\U0001F600|");
  // Through a CIDToGIDMap: CID 0 -> GID 2, CID 1 -> GID 1, CID 2 -> GID 7 (none).
  descendant.replaceKey("/CIDToGIDMap", f.Stream(std::string("\x00\x02\x00\x01\x00\x07", 6)));
  // CID 3 lies past the three entries of the map and gets no text, as does CID 2, whose glyph 7
  // has no character.
  EXPECT_EQ(Decode(font, std::string("\x00\x00\x00\x01\x00\x02\x00\x03", 8)), u"\u2665|A||");
}

TEST_F(FontTextTest, PredefinedCjkCMapWithoutToUnicode) {
  auto font = f.Dict(
      "<< /Subtype /Type0 /BaseFont /MS-Mincho /Encoding /90ms-RKSJ-H /DescendantFonts [<< /Subtype /CIDFontType0 "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> >>] >>");
  FontText text(font);
  EXPECT_EQ(text.collection(), "Adobe-Japan1");
  // One-byte ASCII and two-byte kana mixed in one string.
  EXPECT_EQ(Decode(font, "A\x82\x9F" "B"), u"A|\u3041|B");

  auto ucs2 = f.Dict(
      "<< /Subtype /Type0 /BaseFont /X /Encoding /UniJIS-UCS2-H /DescendantFonts [<< /Subtype /CIDFontType0 "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> >>] >>");
  EXPECT_EQ(Decode(ucs2, std::string("\x30\x42\x00\x41", 4)), u"\u3042|A");
}

TEST_F(FontTextTest, BrokenFontsGiveNoTextButNoFailure) {
  for (const char* dict : {"<< >>", "<< /Subtype /Type0 >>", "<< /Subtype /Type0 /Encoding /Nope /DescendantFonts 5 >>",
                           "<< /Subtype /Type1 /Encoding 7 /ToUnicode /Nope >>"}) {
    FontText text(f.Dict(dict));
    // Codes 1 to 3 have no glyph in StandardEncoding, so falling back on it gives no text either.
    // A length of at least 1 means that splitting moves forward even when the encoding can't be
    // used.
    for (const auto& [code, length] : text.SplitCodes(std::string("\x01\x02\x03", 3))) {
      EXPECT_GE(length, 1u);
      EXPECT_EQ(text.ToUnicode(code, length), u"") << dict;
    }
  }
}

}  // namespace
}  // namespace pdfl::resources
