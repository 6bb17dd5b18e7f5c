/*
 * Loads one real font and checks its widths, glyph lookups and script sizes, with lengths scaled
 * to thousandths of an em.
 */
#include "gdi/face_metrics.h"

#include <gtest/gtest.h>

#include <string>

#include "font_folder.h"

namespace {

TEST(FaceMetrics, AdvancesNamesAndScriptSizesInThousandths) {
  auto face = gdi::FaceMetrics::Load(std::string(gdi_test::kLiberation) + "LiberationSans-Regular.ttf", 0);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->units_per_em(), 2048);
  // With 2048 units to the em, 278 thousandths are about 569 font units.
  EXPECT_EQ(face->space_width(), 278);  // Arial's widths
  EXPECT_EQ(face->Advance(u'A'), 667);
  EXPECT_EQ(face->Advance(u'i'), 222);
  // A missing character gives -1 and an unknown glyph name -2, so neither passes for a real width
  // or code.
  EXPECT_EQ(face->Advance(u'\u4E00'), -1);
  EXPECT_TRUE(face->HasGlyph(u'\u20AC'));
  EXPECT_FALSE(face->HasGlyph(u'\u4E00'));
  EXPECT_EQ(face->UnicodeForGlyphName("Aacute"), 0xC1);
  EXPECT_EQ(face->UnicodeForGlyphName("no-such-glyph"), -2);
  const auto* a = face->GlyphFor(u'A');
  ASSERT_NE(a, nullptr);
  EXPECT_LT(a->left, a->right);
  EXPECT_EQ(a->bottom, 0);
  EXPECT_GT(a->top, 600);
  EXPECT_GT(face->subscript_size(), 0);
  EXPECT_GT(face->superscript_size(), 0);
}

TEST(FaceMetrics, MissingFileGivesNull) {
  EXPECT_EQ(gdi::FaceMetrics::Load("/nonexistent/font.ttf", 0), nullptr);
}

}  // namespace
