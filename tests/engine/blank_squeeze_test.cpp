// A squeezed blank keeps its width in Word and RTF output by its scale.
#include <gtest/gtest.h>

#include "output/blank_squeeze.h"

namespace {

TEST(BlankSqueeze, NarrowsASqueezedBlankByItsScale) {
  const struct {
    const char* what;
    char16_t c;
    int spaceWidth, scale, spacing;  // in
    int wantScale, wantSpacing;      // out
  } cases[] = {
      // A 10-point Times blank (50 twips) set 14 twips narrower: 36 twips.
      {"squeezed blank", u' ', 50, 100, -14, 72, 0},
      {"no-break blank", u'\u00A0', 50, 100, -14, 72, 0},
      // The run's own scale narrows the blank already: 49.5 - 14 twips.
      {"scaled run", u' ', 50, 99, -14, 71, 0},
      // Squeezed to less than nothing: the smallest scale, the rest a gap.
      {"squeezed away", u' ', 50, 100, -60, 1, -10},
      // Nothing to do: a widened blank, a letter, a font without a space.
      {"widened blank", u' ', 50, 100, 30, 100, 30},
      {"letter", u'e', 50, 100, -14, 100, -14},
      {"no space width", u' ', 0, 100, -14, 100, -14},
      {"zero-width space", u'\u200B', 50, 100, -14, 100, -14},
  };
  for (const auto& t : cases) {
    MSWordCharFormat f;
    f.spaceWidth = t.spaceWidth;
    f.horizontalScale = t.scale;
    f.spacing = t.spacing;
    engine::SqueezeBlankByScale(t.c, &f);
    EXPECT_EQ(f.horizontalScale, t.wantScale) << t.what;
    EXPECT_EQ(f.spacing, t.wantSpacing) << t.what;
  }
}

}  // namespace
