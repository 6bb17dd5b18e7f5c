/*
 * Checks conversion between UTF-8 and UTF-16, as whole strings and into fixed buffers that must
 * also hold the closing zero, where a refusal returns -1.
 */
#include <gtest/gtest.h>

#include "common/document_support.h"

namespace {

TEST(CodePageText, ConvertsAndRefusesBuffersThatAreTooSmall) {
  EXPECT_EQ(engine::WideToNarrow(u"Caf\u00E9 \U0001F600"), "Caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(engine::NarrowToWide("Caf\xC3\xA9 \xF0\x9F\x98\x80"), u"Caf\u00E9 \U0001F600");

  char narrow[6] = "xxxxx";
  // Five bytes and the zero just fill the six.
  EXPECT_EQ(engine::WideToNarrowInto(u"Caf\u00E9", narrow, sizeof narrow), 5);
  EXPECT_STREQ(narrow, "Caf\xC3\xA9");
  EXPECT_EQ(engine::WideToNarrowInto(u"Cafés", narrow, sizeof narrow), -1);  // 6 bytes and the end
  EXPECT_STREQ(narrow, "Caf\xC3\xA9");                                     // untouched

  char16_t wide[4] = {};
  EXPECT_EQ(engine::NarrowToWideInto("abc", wide, 4), 3);
  EXPECT_EQ(std::u16string(wide), u"abc");
  // Four characters leave no room for the zero.
  EXPECT_EQ(engine::NarrowToWideInto("abcd", wide, 4), -1);
  EXPECT_EQ(std::u16string(wide), u"abc");
}

}  // namespace
