#include "ocr/recognize/hyphen_bar.h"

#include <gtest/gtest.h>

#include <functional>

namespace ocr {
namespace {

// An area of `width` columns from column 10, column x covering rows
// top(x) .. top(x) + height - 1.
OSimpleArea Bar(int32_t width, int32_t height, const std::function<int32_t(int32_t)>& top) {
  OSimpleArea area;
  for (int32_t x = 0; x < width; ++x)
    for (int32_t y = top(x); y < top(x) + height; ++y) area.AddPixel(OPoint{10 + x, y});
  return area;
}

// A view enlarged twice (scale 2), glyphs of 19.5 page pixels (39 view
// pixels), the base line at view row 100: a 10 pt hyphen at 300 dpi is some
// 13 x 3 page pixels, its middle half the size above the base line.
TEST(HasHyphenShapeTest, AShortStraightBarAtMidLetterHeight) {
  const double scale = 2, size = 19.5, baseline = 100;
  const auto at = [](int32_t row) { return [row](int32_t) { return row; }; };
  struct Case {
    const char* what;
    OSimpleArea piece;
    bool hyphen;
  };
  const Case cases[] = {
      {"hyphen", Bar(26, 6, at(78)), true},
      {"hyphen slanted by a page pixel", Bar(26, 6, [](int32_t x) { return x < 13 ? 78 : 79; }), true},
      {"tilde", Bar(26, 4, [](int32_t x) { return x < 7 ? 80 : x < 13 ? 78 : x < 20 ? 80 : 82; }), false},
      {"underscore on the base line", Bar(26, 6, at(100)), false},
      {"bar above the small letters", Bar(26, 6, at(58)), false},
      {"dot", Bar(6, 6, at(78)), false},
      {"em dash, left to the rule for flat strokes", Bar(80, 6, at(78)), false},
      {"bar too thick for a mark", Bar(30, 12, at(75)), false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasHyphenShape(c.piece, scale, size, baseline), c.hyphen) << c.what;
  EXPECT_FALSE(HasHyphenShape(Bar(26, 6, at(78)), scale, 0, baseline)) << "no glyph size yet";
}

}  // namespace
}  // namespace ocr
