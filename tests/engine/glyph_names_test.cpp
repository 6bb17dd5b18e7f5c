/*
 * Checks the conversions between glyph names, Unicode values and character codes, and the Latin
 * table behind some of them. The tests share no state: each passes constants straight to the
 * lookup functions and compares the answers, including the -1, -2 or null that stands for a miss.
 * One test instead runs the table's generator through the shell.
 */
#include "fonts/glyph_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fonts/encoding_tables.h"

namespace {

using namespace engine;

TEST(GlyphNames, ValueOfAGlyphName) {
  struct Case {
    const char* name;
    int value;
  };
  // A name that gives no value yields -2, while .notdef has its own answer, -1. Hex digits after
  // uni or u must be upper case, so uni00E9 is read and uni00e9 is not. A decimal number may
  // follow certain letter prefixes: C65 gives 65, but C300 and X65 fail.
  const Case cases[] = {
      {"A", 'A'},
      {"eacute", 0xE9},
      {"afii10017", 0x410},
      {"uni00E9", 0xE9},
      {"uni00e9", -2},
      {"uniXYZW", -2},
      {"u00E9", 0xE9},
      {"u00e9", -2},
      {"abcdefg", -2},
      {"abcde", -2},
      {"C65", 65},
      {"L100", 100},
      {"MT200", 200},
      {"C300", -2},
      {"X65", -2},
      {"C6x", -2},
      {"C1234567", -2},
      {"f_f_i", 0xFB03},
      {"T_h", kCodeLigatureTh},
      {"f_t", kCodeLigatureFt},
      {".notdef", -1},
      {"A_grave", 0xC0},
      {"Shtcyr", 0x429},
      {"ergcyr", 0x44A},
      {"yacyr", 0x44F},
      {"equal1", '='},
      {"#", '#'},
      {"123", 123},
      {"99999", -2},
      {"g42", -2},
      {"", -2},
      {"MT", -2},
  };
  for (const Case& c : cases) EXPECT_EQ(UnicodeValueForGlyphName(c.name), c.value) << c.name;
  EXPECT_EQ(UnicodeValueForGlyphName(nullptr), -2);
  // Only 127 characters of a name count.
  EXPECT_EQ(UnicodeValueForGlyphName(std::string(200, '7').c_str()), -2);
}

TEST(GlyphNames, GlyphListLookups) {
  EXPECT_EQ(AglFindByName("Euro"), 0x20AC);
  EXPECT_EQ(AglFindByName("nosuchname"), -1);
  EXPECT_STREQ(AglFindByCode(0x41), "A");
  EXPECT_EQ(AglFindByCode(0xE000), nullptr);
  EXPECT_STREQ(NormalizeAfiiName("afii10017"), "Acyrillic");
  EXPECT_STREQ(NormalizeAfiiName("eacute"), "eacute");
  // An afii name without a known replacement comes back unchanged, not as null.
  EXPECT_STREQ(NormalizeAfiiName("afii99999"), "afii99999");
}

TEST(GlyphNames, LatinCharacterSet) {
  // Sorted by name in byte order, and the second "space" row.
  for (int i = 1; i < kLatinCharsetRows; ++i) {
    // Equal neighbours are allowed because "space" has two rows.
    EXPECT_LE(std::strcmp(LatinCharsetTable[i - 1].name, LatinCharsetTable[i].name), 0) << i;
  }
  EXPECT_EQ(WinAnsiCodeForUnicode(0x20AC), 128);
  EXPECT_EQ(WinAnsiCodeForUnicode(0xE9), 233);
  EXPECT_EQ(WinAnsiCodeForUnicode(0x2022), 149);
  EXPECT_EQ(WinAnsiCodeForUnicode(0x0410), -1);
  EXPECT_STREQ(LatinNameForWinAnsiCode(160), "space");
  EXPECT_STREQ(LatinNameForWinAnsiCode(146), "quoteright");
  EXPECT_EQ(LatinNameForWinAnsiCode(129), nullptr);
  EXPECT_TRUE(IsLatinGlyphName("Lslash"));
  EXPECT_FALSE(IsLatinGlyphName("Acyrillic"));
  struct Row {
    const char* name;
    // Codes in the four encodings, in the order of the row's codes array; -1 means the glyph has
    // none there.
    int std, mac, win, pdf;
  };
  // Spot values of the published table.
  const Row rows[] = {{"quotesingle", 169, 39, 39, 39}, {"grave", 193, 96, 96, 96},      {"fi", 174, 222, -1, 147},
                      {"minus", -1, -1, -1, 138},       {"brokenbar", -1, -1, 166, 166}, {"Lslash", 232, -1, -1, 149}};
  for (const Row& r : rows) {
    const LatinCharsetRow* found = nullptr;
    for (const auto& row : LatinCharsetTable) {
      // The scan does not stop at a hit, so the last row of a repeated name would win.
      if (std::strcmp(row.name, r.name) == 0) found = &row;
    }
    ASSERT_NE(found, nullptr) << r.name;
    EXPECT_EQ(found->codes[0], r.std) << r.name;
    EXPECT_EQ(found->codes[1], r.mac) << r.name;
    EXPECT_EQ(found->codes[2], r.win) << r.name;
    EXPECT_EQ(found->codes[3], r.pdf) << r.name;
  }
}

TEST(GlyphNames, LatinTableRegeneratesUnchanged) {
  // The committed table is what its generator makes of the encoding data.
  const std::string root = std::string(ORVANT_TEST_DATA_DIR) + "/..";
  // The script path is relative, hence the cd. The && makes a failed cd fail the test too.
  const std::string command = "cd '" + root + "' && python3 engine/gen/gen_latin_charset.py --check";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(GlyphNames, CyrillicLatinRemap) {
  // The argument is a Unicode value, not a byte: the double dagger U+2021 becomes Cyrillic small
  // a, and a value without a mapping, such as 'A', is returned as it is.
  EXPECT_EQ(RemapCyrillicLatin(0x2021), 0x430);
  EXPECT_EQ(RemapCyrillicLatin(0xFC), 0x42F);
  EXPECT_EQ(RemapCyrillicLatin('A'), 'A');
}

}  // namespace
