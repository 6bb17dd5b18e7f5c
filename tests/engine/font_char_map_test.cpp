/*
 * Feeds PDFFontCharMap code and glyph pairs by hand, then checks lookups in both directions, the
 * flat table filled from the pairs, and the answers about what kind of map it is. Each test builds
 * its own maps, so no state passes between tests. Within a test the order of calls matters,
 * because the answers change as pairs are added.
 */
#include "fonts/font_char_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::PDFFontCharMap;

TEST(FontCharMap, LookupsAndTable) {
  PDFFontCharMap map;
  EXPECT_EQ(map.MaxCode(), -1);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(map.AddPair(0xF020 + i, i + 3));
  ASSERT_TRUE(map.AddPair(0xF020, 999));  // a second pair for a code: the first answers
  EXPECT_EQ(map.GlyphForCode(0xF020), 3);
  EXPECT_EQ(map.GlyphForCode(0x41), -1);
  EXPECT_EQ(map.CodeForGlyph(4), 0xF021);
  EXPECT_EQ(map.CodeForGlyph(5000), -2);
  EXPECT_EQ(map.MaxCode(), 0xF083);
  EXPECT_EQ(map.MaxGlyph(), 999);
  std::vector<int> table(256, -2);
  // With true, codes are filed by their low byte, so 0xF021 lands in slot 0x21. The result counts
  // pairs, not slots: 100 plus the duplicate.
  EXPECT_EQ(map.FillTable(table.data(), true), 101);
  EXPECT_EQ(table[0x21], 4);
  EXPECT_EQ(table[0x20], 999);  // later pairs overwrite in the table

  // A negative code from a broken character map has no slot to write.
  PDFFontCharMap broken;
  broken.AddPair(-5, 1);
  broken.AddPair(2, 7);
  std::vector<int> small(4, -2);
  // The 2 counts both pairs, although only code 2 changes a slot.
  EXPECT_EQ(broken.FillTable(small.data(), false), 2);
  EXPECT_EQ(small, (std::vector<int>{-2, -2, 7, -2}));
}

TEST(FontCharMap, Kinds) {
  struct Case {
    int platform, encoding;
    bool unicode, adobe_custom;
  };
  const Case cases[] = {{0, 3, true, false},   {2, 1, true, false},  {3, 1, true, false}, {3, 0, true, false},
                        {3, 10, false, false}, {1, 0, false, false}, {7, 2, false, true}};
  for (const Case& c : cases) {
    PDFFontCharMap map;
    map.SetPlatform(c.platform, c.encoding);
    EXPECT_EQ(map.IsUnicode(), c.unicode) << c.platform << "/" << c.encoding;
    EXPECT_EQ(map.IsAdobeCustom(), c.adobe_custom) << c.platform << "/" << c.encoding;
  }
  PDFFontCharMap tagged;
  tagged.SetEncodingTag(('u' << 24) | ('n' << 16) | ('i' << 8) | 'c');
  EXPECT_TRUE(tagged.IsUnicode());
}

TEST(FontCharMap, SymbolMaps) {
  PDFFontCharMap symbol;
  symbol.SetPlatform(3, 0);
  EXPECT_TRUE(symbol.IsSymbolPrivateUse());  // empty
  // In the standard order a glyph is its low byte less 29: 0x30 is 48, which gives 19. By the same
  // rule 0x41 would be glyph 36.
  for (int d = 0; d < 10; ++d) symbol.AddPair(0xF030 + d, 19 + d);
  EXPECT_TRUE(symbol.IsSymbolPrivateUse());
  EXPECT_TRUE(symbol.IsStandardOrderSymbol());
  symbol.AddPair(0xF041, 40);  // "A" off the standard order
  EXPECT_FALSE(symbol.IsStandardOrderSymbol());
  symbol.AddPair(0x41, 36);
  EXPECT_FALSE(symbol.IsSymbolPrivateUse());

  PDFFontCharMap few;
  for (int d = 0; d < 6; ++d) few.AddPair(0xF030 + d, 19 + d);
  EXPECT_FALSE(few.IsStandardOrderSymbol());  // more than 6 needed
}

}  // namespace
