#include "fonts/font_unicode.h"

#include <gtest/gtest.h>

#include "fonts/encoding_tables.h"

namespace {

using namespace engine;

TEST(FontUnicode, TextOfTableValues) {
  struct Case {
    int value;
    bool real_blank;
    const char16_t* text;
    bool unmapped;
  };
  const Case cases[] = {
      {kCodeLigatureTh, false, u"Th", false}, {kCodeLigatureFj, false, u"fj", false},
      {kCodeLigatureFt, false, u"ft", false}, {kCodeSpace, false, u" ", false},
      {0xE9, false, u"\u00E9", false},        {kCodeNoOverride, false, u" ", true},
      {kCodeNoOverride, true, u" ", false},   {kCodeNone, true, u"", true},
  };
  for (const Case& c : cases) {
    bool unmapped = !c.unmapped;
    EXPECT_EQ(TextForCodeValue(c.value, c.real_blank, &unmapped), c.text) << c.value;
    EXPECT_EQ(unmapped, c.unmapped) << c.value;
  }
}

TEST(FontUnicode, NormalizeText) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
    bool small_caps;
  };
  const Case cases[] = {
      {u"a\u00A0b\u3000c\tz", u"a b c z", false},
      {u"\uFB03x", u"ffix", false},       // grows by two
      {u"a\u200Bb\u200F", u"ab", false},  // shrinks
      {u"\u00AD\u2212\u02BC", u"--'", false},
      {u"\uF761\uF77A", u"az", true},
      {u"\uF730\uF739\uF724", u"09$", false},
      {u"\uF6D9\uF8E9", u"\u00A9\u00A9", false},
      {u"\u25CF\uF642\uF643", u"\u2022%0", false},  // no face: replaced
      {u"\uFB8A\uFBDD\uFBE1", u"\u0698\u0677\u06C5", false},
      {u"\U0001F600", u"\U0001F600", false},  // surrogates pass through
  };
  for (const Case& c : cases) {
    bool small_caps = false;
    EXPECT_EQ(NormalizeUnicodeText(c.in, &small_caps, nullptr), c.out);
    EXPECT_EQ(small_caps, c.small_caps);
  }
  // With a face that has the glyphs, they stay.
  bool small_caps = false;
  EXPECT_EQ(NormalizeUnicodeText(u"\u25CF\uF642\uF64C", &small_caps, [](char16_t) { return true; }),
            u"\u25CF\uF642\uF64C");
}

std::vector<std::u16string> Table(int size) { return std::vector<std::u16string>(size); }

TEST(FontUnicode, JudgeToUnicodeReadsWholeMaps) {
  std::vector<int> out;
  // Every code doubled ("aa"): read as single characters.
  auto doubled = Table(256);
  for (int c = 'a'; c <= 'z'; ++c) doubled[c] = std::u16string(2, static_cast<char16_t>(c));
  ASSERT_TRUE(JudgeToUnicode(doubled, false, nullptr, &out));
  EXPECT_EQ(out['q'], 'q');

  // 0 followed by the code for more than 127 codes: the identity.
  auto zero = Table(256);
  for (int c = 0; c < 200; ++c) zero[c] = std::u16string{0, static_cast<char16_t>(c)};
  ASSERT_TRUE(JudgeToUnicode(zero, false, nullptr, &out));
  EXPECT_EQ(out[255], 255);

  // Private-use symbol values only: rejected unless the family is a symbol one.
  auto symbols = Table(256);
  for (int c = 32; c < 64; ++c) symbols[c] = std::u16string(1, static_cast<char16_t>(0xF000 + c));
  EXPECT_FALSE(JudgeToUnicode(symbols, false, nullptr, &out));
  EXPECT_TRUE(JudgeToUnicode(symbols, true, nullptr, &out));

  // Every code the same character: rejected; two control values: rejected.
  auto same = Table(256);
  for (int c = 65; c < 70; ++c) same[c] = u"x";
  EXPECT_FALSE(JudgeToUnicode(same, false, nullptr, &out));
  auto controls = Table(256);
  controls[65] = u"A";
  controls[66] = std::u16string(1, 1);
  controls[67] = std::u16string(1, 2);
  EXPECT_FALSE(JudgeToUnicode(controls, false, nullptr, &out));

  // A lone U+0000 says the glyph stands for no text (a ligature of vowel
  // signs beside Arabic letters): those codes get nothing, the map stands.
  auto nothing = Table(0x600);
  nothing[0x555] = u"\u0627";
  nothing[0x556] = u"\u0628";
  nothing[0x584] = std::u16string(1, 0);
  nothing[0x586] = std::u16string(1, 0);
  ASSERT_TRUE(JudgeToUnicode(nothing, false, nullptr, &out));
  EXPECT_EQ(out[0x555], 0x627);
  EXPECT_EQ(out[0x584], kCodeNone);
  EXPECT_EQ(out[0x586], kCodeNone);
}

TEST(FontUnicode, JudgeToUnicodeValues) {
  auto t = Table(256);
  t[1] = u"fi";
  t[2] = u"Th";
  t[3] = u"ffl";
  t[4] = u"\t\r \u00A0";
  t[5] = u"-\u00AD";
  t[6] = u"\u0085A";  // a C1 control then a letter
  t[7] = u"\U0001F600";
  t[8] = u"abcdefghij";
  t[9] = u".";
  t[10] = u".";
  std::vector<int> out;
  ASSERT_TRUE(JudgeToUnicode(
      t, false, [](int code) { return code == 10; }, &out));
  EXPECT_EQ(out[1], 0xFB01);
  EXPECT_EQ(out[2], kCodeLigatureTh);
  EXPECT_EQ(out[3], 0xFB04);
  EXPECT_EQ(out[4], ' ');
  EXPECT_EQ(out[5], '-');
  EXPECT_EQ(out[6], 'A');
  EXPECT_EQ(out[7], kCodeNone);
  EXPECT_EQ(out[8], kCodeNone);
  EXPECT_EQ(out[9], '.');
  EXPECT_EQ(out[10], ' ');  // a flat, wide "." glyph is a blank
  EXPECT_EQ(out[11], kCodeNone);
}

TEST(FontUnicode, JudgeToUnicodeRestoresTheSpace) {
  auto t = Table(256);
  for (int c = 33; c < 127; ++c) t[c] = std::u16string(1, static_cast<char16_t>(c));
  t[32] = u"\u00A0";  // the one code below 128 that is not itself
  std::vector<int> out;
  ASSERT_TRUE(JudgeToUnicode(t, false, nullptr, &out));
  EXPECT_EQ(out[32], 32);
}

}  // namespace
