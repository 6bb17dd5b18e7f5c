#include "platform/unicode_properties.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>
#include <vector>

namespace platform::unicode {
namespace {

// The answers given without loading ICU (below the first mark and the first
// right-to-left letter) are ICU's own, for every character of the basic
// plane and the supplementary ones around its marks and scripts.
TEST(UnicodeProperties, EveryCharacterIsClassedAsIcuClassesIt) {
  std::vector<char32_t> characters;
  for (char32_t c = 0; c <= 0xFFFF; ++c) characters.push_back(c);
  for (char32_t c : {0x101FDu, 0x10800u, 0x10A01u, 0x1D167u, 0x1E900u, 0x1F600u, 0xE0100u}) characters.push_back(c);
  int mismatches = 0;
  for (char32_t c : characters) {
    const UCharDirection d = u_charDirection(static_cast<UChar32>(c));
    const bool mark = u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK;
    const bool rtl = d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
    if (IsNonSpacingMark(c) != mark || IsRightToLeft(c) != rtl || IsLeftToRight(c) != (d == U_LEFT_TO_RIGHT)) {
      if (++mismatches <= 5) ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned long>(c);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Characters listed as shown from left to right come back in reading order.
TEST(UnicodeProperties, ReadingOrderOfLinesShownLeftToRight) {
  struct Case {
    const char* name;
    std::u16string shown;
    bool rightToLeftLine;
    std::vector<std::int32_t> order;
  } cases[] = {
      {"Latin", u"ab 1", false, {0, 1, 2, 3}},
      {"Hebrew", u"\u05D2\u05D1\u05D0", true, {2, 1, 0}},
      {"Hebrew with a number", u"12 \u05D1\u05D0", true, {4, 3, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> map;
    ASSERT_TRUE(ReadingOrderMap(c.shown, c.rightToLeftLine, &map)) << c.name;
    EXPECT_EQ(map, c.order) << c.name;
  }
}

}  // namespace
}  // namespace platform::unicode
