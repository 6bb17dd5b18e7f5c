// Glyph widths of the standard fonts through each writer's own index.
#include "ocr/output/standard_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace ocr {
namespace {

// Widths are looked up in two ways: by character code through a StandardFontSet, which makes the
// named font current, and by glyph name through FindGlyphWidth, which searches one font's bucket
// chains. A successful look-up by code changes the current font, so the order of calls within a
// test matters. That state belongs to one set, which the last test checks with several sets.
TEST(StandardFonts, WidthsOfCharacterCodes) {
  StandardFontSet fonts;
  EXPECT_EQ(fonts.current()->baseFontName, "/Courier");
  struct Case {
    const char* font;
    int code;
    int width;
  } cases[] = {
      {"/Courier", 65, 600},      {"/Courier-Oblique", 0xE9, 600},
      {"/Helvetica", 65, 667},    {"/Helvetica-Bold", 65, 722},
      {"/Times-Italic", 65, 611}, {"/Symbol", 65, 722},
      {"/ZapfDingbats", 65, 692}, {"/Helvetica", 185, 333},
      {"/Times-Roman", 185, 300}, {"/Times-BoldItalic", 64, 832},
      {"/Helvetica", 0x80, 556},  {"/Times-Roman", 20, 0},
      {"/Symbol", 160, 0},        {"/ZapfDingbats", 130, 0},
      {"/Helvetica", 0x91, 222},
  };
  // The text fonts read high codes as Windows-1252: 0x91 is the left quotation mark, 222 wide in
  // Helvetica. A code without a glyph, such as 20 in /Times-Roman, gives 0.
  for (const Case& c : cases)
    EXPECT_EQ(fonts.GetStandardGlyphWidth(c.font, c.code), c.width) << c.font << " " << c.code;
}

TEST(StandardFonts, UnknownNamesGiveZeroAndKeepTheCurrentFont) {
  StandardFontSet fonts;
  ASSERT_EQ(fonts.GetStandardGlyphWidth("/Helvetica", 65), 667);
  // Names must match exactly, leading slash and case included.
  for (const char* name : {"Times-Roman", "/times-roman", "/Arial", ""}) {
    EXPECT_EQ(fonts.GetStandardGlyphWidth(name, 65), 0) << name;
    EXPECT_EQ(fonts.current()->baseFontName, "/Helvetica");
  }
  EXPECT_FALSE(fonts.SelectStandardFont("Courier"));
  EXPECT_TRUE(fonts.SelectStandardFont("/Times-Bold"));
  std::string glyph = "unchanged";
  // No font is passed, so the code is resolved against the current one, /Times-Bold since the
  // selection above.
  ASSERT_TRUE(fonts.GetEncodedGlyphName(0x91, &glyph));
  EXPECT_EQ(glyph, "quoteleft");
}

TEST(StandardFonts, EveryEntryIsFoundThroughItsBucketChain) {
  StandardFontSet fonts;
  // Longest chain per font, in the order of StandardFontMetrics. Names collide even with as many
  // buckets as entries.
  const int longest[stdfonts::kStandardFontCount] = {5, 5, 5, 5, 5, 5, 5, 5, 6, 5, 5, 5, 5, 2};
  for (int f = 0; f < stdfonts::kStandardFontCount; ++f) {
    const stdfonts::StandardFontTable& metrics = stdfonts::StandardFontMetrics[f];
    const GlyphWidthTable& table = *fonts.fonts()[f].table;
    ASSERT_EQ(table.bucketCount, metrics.entryCount);
    std::map<int, int> chainLength;
    bool sharedBucketSeen = false;
    for (int e = 0; e < metrics.entryCount; ++e) {
      uint16_t width = 0;
      ASSERT_TRUE(FindGlyphWidth(table, metrics.entries[e].glyphName, &width)) << metrics.entries[e].glyphName;
      EXPECT_EQ(width, metrics.entries[e].width);
      const int bucket = static_cast<int>(HashGlyphName(metrics.entries[e].glyphName) % table.bucketCount);
      if (++chainLength[bucket] > 1) sharedBucketSeen = true;
    }
    int most = 0;
    for (const auto& [bucket, length] : chainLength) most = std::max(most, length);
    EXPECT_EQ(most, longest[f]) << metrics.fontName;
    EXPECT_TRUE(sharedBucketSeen);
    // Preset to 1 so that a miss which wrote 0 would be noticed.
    uint16_t width = 1;
    // The font at index 8 has Alpha but no A, so its absent name differs.
    EXPECT_FALSE(FindGlyphWidth(table, f == 8 ? "A" : "Alpha", &width));
    EXPECT_EQ(width, 1);
  }
}

TEST(StandardFonts, EachSetHasItsOwnIndex) {
  // Sets built and freed one after another or side by side never share
  // state: the constant tables are only read.
  auto first = std::make_unique<StandardFontSet>();
  StandardFontSet second;
  first.reset();
  EXPECT_EQ(second.GetStandardGlyphWidth("/Helvetica", 65), 667);
  StandardFontSet third;
  EXPECT_EQ(third.fonts()[4].table->heads, second.fonts()[4].table->heads);
  EXPECT_EQ(third.GetStandardGlyphWidth("/Times-Roman", 65), 722);
  EXPECT_EQ(second.current()->baseFontName, "/Helvetica");
}

}  // namespace
}  // namespace ocr
