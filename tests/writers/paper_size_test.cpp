#include "writers/paper_size.h"
#include "sink/unicode_space.h"

#include <gtest/gtest.h>

namespace {

struct PaperCase {
  int width, height;
  int code;
  bool landscape;
};

TEST(LookupPaperSize, MatchesExactlyThenByFit) {
  const PaperCase cases[] = {
      {12250, 15830, 1, false},    // Letter within 30 twips
      {15830, 12250, 1, true},     // Letter turned
      {12271, 15840, 54, false},   // 31 twips off Letter: Letter Transverse
      {12300, 15900, 50, false},   // no exact row: Letter Extra fits best
      {30000, 10000, 24, true},    // fits only turned: C size sheet
      {11907, 16839, 9, false},    // A4 before A4 Small
      {15840, 24480, 3, false},    // Tabloid before Ledger and 11x17
      {12240, 15840, 1, false},    // Letter before Letter Small and Note
      {16839, 11907, 9, true},     // A4 landscape
  };
  for (const PaperCase& c : cases) {
    bool landscape = !c.landscape;
    EXPECT_EQ(c.code, LookupPaperSize(c.width, c.height, &landscape))
        << c.width << "x" << c.height;
    EXPECT_EQ(c.landscape, landscape) << c.width << "x" << c.height;
  }
}

TEST(LookupPaperSize, TooLargeEitherWayIsMinusOneAndUpright) {
  bool landscape = true;
  EXPECT_EQ(-1, LookupPaperSize(100000, 100000, &landscape));
  EXPECT_FALSE(landscape);
}

TEST(IsUnicodeSpace, SpacesAndLookAlikes) {
  const char16_t spaces[] = {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x180E, 0x2000,
                             0x200B, 0x200C, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  const char16_t others[] = {0x08, 0x0E, 0x21, 'a', 0x200D, 0xFEFF, 0x2060, 0x2027, 0x3001};
  for (char16_t c : spaces) EXPECT_TRUE(IsUnicodeSpace(c)) << int(c);
  for (char16_t c : others) EXPECT_FALSE(IsUnicodeSpace(c)) << int(c);
}

}  // namespace
