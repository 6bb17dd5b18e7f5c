/*
 * Checks the lookup from an encoding table number and a character code to a glyph name. The tests
 * count the named codes in each of the seven tables, compare single codes, and try table numbers
 * outside the range. A code without a glyph is a successful lookup with an empty name, while a bad
 * table number is a failure.
 */
#include "pdfl/stdfonts/standard_glyph_encodings.h"

#include <gtest/gtest.h>

#include <string>

namespace stdfonts {
namespace {

std::string Name(int type, int code) {
  // Starting with a non-empty text shows whether the lookup wrote the name: an empty result must
  // come from the call.
  std::string name = "unchanged";
  // An ASSERT cannot be used here because it needs a function that returns void.
  EXPECT_TRUE(ReadStandardGlyphName(type, static_cast<unsigned char>(code), &name));
  return name;
}

TEST(StandardGlyphEncodings, NamedCodeCountsPerTable) {
  const int expected[kStandardEncodingCount] = {223, 165, 224, 149, 165, 188, 188};
  for (int type = 0; type < kStandardEncodingCount; ++type) {
    int named = 0;
    for (int code = 0; code < 256; ++code) {
      const std::string name = Name(type, code);
      if (!name.empty()) ++named;
      EXPECT_NE(name, ".notdef") << type << " " << code;
    }
    EXPECT_EQ(named, expected[type]) << "table " << type;
  }
}

TEST(StandardGlyphEncodings, CommonCodes) {
  for (int type = 0; type < kStandardEncodingCount; ++type) {
    for (int code = 0; code < 32; ++code) EXPECT_EQ(Name(type, code), "") << type << " " << code;
    EXPECT_EQ(Name(type, 32), "space") << type;
    EXPECT_EQ(Name(type, 127), type == kEncodingWinAnsi ? "bullet" : "") << type;
  }
}

TEST(StandardGlyphEncodings, SpotValues) {
  struct Case {
    int type, code;
    const char* name;
  };
  // Tables 1 and 4 both name 165 codes and agree at code 33, so code 255 is the case here that
  // tells them apart.
  const Case cases[] = {
      {0, 173, "notequal"},
      {0, 198, "Delta"},
      {0, 202, "space"},
      {0, 219, "currency"},
      {0, 240, "apple"},
      {0, 255, "caron"},
      {2, 128, "Euro"},
      {2, 129, "bullet"},
      {2, 142, "Zcaron"},
      {2, 160, "space"},
      {2, 173, "hyphen"},
      {2, 255, "ydieresis"},
      {3, 39, "quoteright"},
      {3, 96, "quoteleft"},
      {3, 127, ""},
      {3, 160, ""},
      {1, 33, "exclamsmall"},
      {4, 33, "exclamsmall"},
      {1, 255, ""},
      {4, 255, "Ydieresissmall"},
      {5, 160, ""},
      {5, 161, "Upsilon1"},
      {5, 240, ""},
      {5, 255, ""},
      {5, 254, "bracerightbt"},
      {6, 128, ""},
      {6, 141, ""},
      {6, 160, ""},
      {6, 161, "a101"},
      {6, 254, "a191"},
  };
  for (const Case& c : cases) EXPECT_EQ(Name(c.type, c.code), c.name) << c.type << " " << c.code;
}

TEST(StandardGlyphEncodings, TypeOutsideRangeFailsAndKeepsName) {
  // Valid tables are 0 to 6, so -1 and 7 are the first numbers past either end.
  for (int type : {-1, 7, 100}) {
    std::string name = "kept";
    EXPECT_FALSE(ReadStandardGlyphName(type, 65, &name));
    EXPECT_EQ(name, "kept");
  }
}

}  // namespace
}  // namespace stdfonts
