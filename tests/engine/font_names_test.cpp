/*
 * Checks how a raw /BaseFont name is turned into a clean name, a family and style values, and how
 * a family then leads to an installed face to search for. Most tests walk a table whose rows pair
 * an input with every expected output, and print the input when a row fails. The functions are
 * called with plain text only, so no font has to be loaded.
 */
#include "fonts/font_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using engine::NormalizeBaseFontName;

// Runs each row through both overloads, the one that returns a string and the one that edits a
// buffer in place, so the two cannot drift apart. The drop field controls trailing letters such as
// PSMT: the same TimesNewRomanPSMT row with false stays whole.
TEST(FontNames, NormalizeBaseFontName) {
  struct Case {
    const char* raw;
    bool drop;
    const char* clean;
  };
  const Case cases[] = {
      {"ABCDEF+Garamond-BoldItalic", true, "Garamond-BoldItalic"},
      {"ABCDEF-Garamond", true, "Garamond"},
      {"abcdef+Garamond", true, "abcdef+Garamond"},  // a tag is six capitals
      {"pdf-TeX-CMR10", true, "CMR10"},              // prefixes repeat
      {"Foo+QWERTY+Minion", true, "Minion"},         // a tag further in
      {"Arial~12*3", true, "Arial"},
      {"MSMincho90pv-RKSJ-H", true, "MSMincho"},
      {"SimSunIdentity-H", true, "SimSun"},
      {"Courier+T42", true, "Courier"},
      {"Courier+3", true, "Courier"},
      {"Helvetica-", true, "Helvetica"},
      {"TimesNewRomanPSMT", true, "TimesNewRoman"},
      {"TimesNewRomanPSMT", false, "TimesNewRomanPSMT"},
      {"MT", true, "MT"},  // too short to drop
      {"GaramondOV-ABCDEF", true, "Garamond"},
      {"Gen_Helvetica", true, "Helvetica"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizeBaseFontName(std::string(c.raw), c.drop), c.clean) << c.raw;
    // strcpy does not check the size, so a row's raw name has to stay under 128 characters.
    char buffer[128];
    std::strcpy(buffer, c.raw);
    NormalizeBaseFontName(buffer, c.drop);
    EXPECT_STREQ(buffer, c.clean) << c.raw;
  }
}

TEST(FontNames, StyleSuffixWordsAndAbbreviations) {
  struct Case {
    const char* suffix;
    int weight, width;
    bool italic, script, small_caps;
    const char* left;
  };
  const Case cases[] = {
      {"BoldItalic", 700, 0, true, false, false, ""},
      {"BI", 700, 0, true, false, false, ""},
      {"NBI", 700, 3, true, false, false, ""},
      {"B", 700, 0, false, false, false, ""},
      {"LightCondensed", 300, 3, false, false, false, ""},
      {"SemiboldIt", 600, 0, true, false, false, ""},
      {"SmallCaps", 0, 0, false, false, true, ""},
      {"Script", 0, 0, false, true, false, ""},
      {"Roman", 0, 0, false, false, false, ""},     // a word that carries nothing
      {"Zzz", 0, 0, false, false, false, "Zzz"},    // no style word
      {"bold", 0, 0, false, false, false, "bold"},  // words are case-sensitive
  };
  for (const Case& c : cases) {
    char buffer[64];
    std::strcpy(buffer, c.suffix);
    // Starting from zero and false lets a row expect 0 whether the parser writes an output or
    // leaves it alone.
    int weight = 0, width = 0;
    bool italic = false, script = false, small_caps = false;
    engine::ParseStyleSuffix(buffer, &weight, &width, &italic, &script, &small_caps);
    EXPECT_EQ(weight, c.weight) << c.suffix;
    EXPECT_EQ(width, c.width) << c.suffix;
    EXPECT_EQ(italic, c.italic) << c.suffix;
    EXPECT_EQ(script, c.script) << c.suffix;
    EXPECT_EQ(small_caps, c.small_caps) << c.suffix;
    EXPECT_STREQ(buffer, c.left) << c.suffix;
  }
}

TEST(FontNames, FontNameStyle) {
  struct Case {
    const char* raw;
    const char* clean;
    const char* family;
    int weight, width;
    bool italic, bold, serif, sans, mono, small_caps;
  };
  // Weight and bold are separate results: "Arial,Bold" gives 700 without the flag, CMBX10 the flag
  // without a weight, and "Futura BOLD" both. The clean name may also keep what the family drops,
  // as with the PS in TimesNewRomanPS-Italic.
  const Case cases[] = {
      {"ABCDEF+Garamond-BoldItalic", "Garamond-BoldItalic", "Garamond", 700, 0, true, false, false, false, false,
       false},
      {"Arial,Bold", "Arial,Bold", "Arial", 700, 0, false, false, false, false, false, false},
      {"Arial-BoldMT", "Arial-Bold", "Arial", 700, 0, false, false, false, false, false, false},
      {"TimesNewRomanPS-ItalicMT", "TimesNewRomanPS-Italic", "TimesNewRoman", 0, 0, true, false, false, false, false,
       false},
      {"MS-Mincho", "MS-Mincho", "MSMincho", 0, 0, false, false, false, false, false, false},
      {"Futura BOLD", "Futura BOLD", "Futura", 700, 0, false, true, false, false, false, false},
      {"CMBX10", "CMBX10", "CMBX10", 0, 7, false, true, true, false, false, false},
      {"CMTT10", "CMTT10", "CMTT10", 0, 5, false, false, true, false, true, false},
      {"CMSS10", "CMSS10", "CMSS10", 0, 5, false, false, false, true, false, false},
      {"MinionPro-SCaps", "MinionPro-SCaps", "MinionPro", 0, 0, false, false, false, false, false, true},
      {"Helvetica-Condensed-Black", "Helvetica-Condensed-Black", "Helvetica", 900, 3, false, false, false, false, false,
       false},
  };
  for (const Case& c : cases) {
    const engine::FontNameStyle s = engine::ParseFontNameStyle(c.raw);
    EXPECT_EQ(s.clean_name, c.clean) << c.raw;
    EXPECT_EQ(s.family_name, c.family) << c.raw;
    EXPECT_EQ(s.weight, c.weight) << c.raw;
    EXPECT_EQ(s.width_class, c.width) << c.raw;
    EXPECT_EQ(s.italic, c.italic) << c.raw;
    EXPECT_EQ(s.bold, c.bold) << c.raw;
    EXPECT_EQ(s.serif, c.serif) << c.raw;
    EXPECT_EQ(s.sans_serif, c.sans) << c.raw;
    EXPECT_EQ(s.monospace, c.mono) << c.raw;
    EXPECT_EQ(s.small_caps, c.small_caps) << c.raw;
  }
}

TEST(FontNames, SubstitutesAndSearchNames) {
  EXPECT_STREQ(engine::FontFamilySubstitute("helvetica"), "Arial");
  EXPECT_STREQ(engine::FontFamilySubstitute("0rialBlack"), "Arial");
  EXPECT_STREQ(engine::FontFamilySubstitute("Courier"), "CourierNew");
  // Null means that there is no further substitute, which is what ends the loop below.
  EXPECT_EQ(engine::FontFamilySubstitute("Arial"), nullptr);
  // Every chain of substitutions ends.
  for (const char* start : {"STSongStd", "AGaramond", "MyriadMM", "Helv", "Symbol", "ACaslonExp", "KozMinPro"}) {
    std::string name = start;
    int steps = 0;
    while (const char* next = engine::FontFamilySubstitute(name)) {
      name = next;
      // Names that led back to each other would loop for ever, so a chain fails at its tenth step.
      ASSERT_LT(++steps, 10) << start;
    }
  }
  // The arguments are family, weight and width class. Width 3 selects the narrow face and weight
  // 800 the black one, while 700 still searches for plain Arial.
  EXPECT_EQ(engine::WindowsFaceSearchName("Arial", 400, 3), "ArialNarrow");
  EXPECT_EQ(engine::WindowsFaceSearchName("Arial", 800, 5), "ArialBlack");
  EXPECT_EQ(engine::WindowsFaceSearchName("Arial", 700, 5), "Arial");
  EXPECT_EQ(engine::WindowsFaceSearchName("Arial123", 400, 5), "Arial");
  EXPECT_EQ(engine::WindowsFaceSearchName("ArialUnicodeMS", 400, 5), "ArialUnicodeMS");
  EXPECT_EQ(engine::WindowsFaceSearchName("SYMBOL", 400, 5), "TimesNewRoman");
}

}  // namespace
