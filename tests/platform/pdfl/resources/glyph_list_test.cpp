/*
 * Checks the table of Adobe glyph names and the rules that turn a glyph name into UTF-16 text. The
 * first test walks the table itself, and the others give single names to GlyphNameToUnicode, which
 * also handles names built by rule, such as uni00E9. Names without a meaning give an empty string,
 * not an error.
 */
#include "pdfl/resources/glyph_list.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pdfl::resources {
namespace {

TEST(AdobeGlyphList, WholeListSortedAndFound) {
  ASSERT_EQ(AdobeGlyphListSize(), 4281u);
  const AglEntry* list = AdobeGlyphListBegin();
  // The strict comparison also rules out duplicates, which is why the next loop can ask for the
  // very same entry back.
  for (std::size_t i = 1; i < AdobeGlyphListSize(); ++i)
    ASSERT_LT(std::strcmp(list[i - 1].name, list[i].name), 0) << list[i].name;
  for (std::size_t i = 0; i < AdobeGlyphListSize(); ++i) ASSERT_EQ(FindAglEntry(list[i].name), &list[i]);
  EXPECT_EQ(FindAglEntry("nosuchglyph"), nullptr);
  EXPECT_EQ(FindAglEntry("a"), FindAglEntry("a"));
  EXPECT_EQ(FindAglEntry("A")->values[0], u'A');
}

TEST(GlyphNameToUnicode, NamingRules) {
  struct Case {
    const char* name;
    std::u16string text;
  };
  // The suffix is cut before the underscores are split: uni0041.alt_x gives A, where the other
  // order would give Ax. u1F600 becomes the pair D83D DE00.
  const Case cases[] = {
      {"A", u"A"},
      {"eacute", u"\u00E9"},
      {"afii10017", u"\u0410"},
      {"uni00E9", u"\u00E9"},
      {"uni00e9", u""},             // lower-case hex is not a uni name
      {"uni00410042", u"AB"},       // several groups of four
      {"uni004", u""},
      {"uniD800", u""},             // surrogates are refused
      {"u00E9", u"\u00E9"},
      {"u1F600", u"\U0001F600"},    // beyond the BMP as a surrogate pair
      {"u10FFFF", u"\U0010FFFF"},
      {"u110000", u""},
      {"f_f_i", u"ffi"},            // components joined by underscores
      {"T_h", u"Th"},
      {"a.sc", u"a"},               // suffix after the period dropped
      {"uni0041.alt_x", u"A"},
      {"Lcommaaccent", u"\u013B"},
      {"g123", u""},
      {"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(GlyphNameToUnicode(c.name), c.text) << c.name;
}

TEST(GlyphNameToUnicode, ZapfDingbatsNames) {
  struct Case {
    const char* name;
    std::u16string dingbats, other;
  };
  const Case cases[] = {
      {"a1", u"\u2701", u""},
      {"a10", u"\u2721", u""},
      {"a206", u"\u2770", u""},
      {"a207", u"", u""},
      {"a0", u"", u""},
      {"space", u" ", u" "},
      {"a", u"a", u"a"},
  };
  // The flag adds the Dingbats names without hiding the ordinary ones, so space and a read the
  // same either way.
  for (const Case& c : cases) {
    EXPECT_EQ(GlyphNameToUnicode(c.name, true), c.dingbats) << c.name;
    EXPECT_EQ(GlyphNameToUnicode(c.name, false), c.other) << c.name;
  }
}

}  // namespace
}  // namespace pdfl::resources
