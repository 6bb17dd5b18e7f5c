// Evening out a page's light: paper darkened towards a gutter or away from a
// lamp is lifted to the brightest paper's level while the print stays dark;
// evenly lit pages, dark boxes on them and bi-level pages are left as they
// are.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "ocr/model/geometry.h"
#include "ocr/model/image.h"
#include "ocr/segment/page_light.h"

namespace page_light_test {

// A page of 6 x 6.5 inches at 300 dpi, whose sides are no whole number of
// the estimate's cells.
constexpr int kDpi = 300;
constexpr int kWidth = 1805, kHeight = 1955;

// A grey page of white paper with lines of black 24 x 36 "letters" between
// 1-inch margins, and optionally a dark box, lit by `light` (0..1 at x, y).
struct LitPage {
  LitPage(int32_t format, const std::function<double(int, int)>& light, ocr::ORect box = {0, 0, -1, -1},
          uint8_t boxShade = 40) {
    image.Create(format, nullptr, kWidth, kHeight, ocr::OColor::Grey(255));
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint8_t v = Print(x, y) ? 0 : 250;
        if (y >= box.top && y <= box.bottom && x >= box.left && x <= box.right) v = boxShade;
        const double lit = light(x, y) * v;
        Set(x, y, static_cast<uint8_t>(std::lround(lit)));
      }
  }
  static bool Print(int x, int y) {
    if (x < kDpi || x >= kWidth - kDpi || y < kDpi || y >= kHeight - kDpi) return false;
    return (y - kDpi) % 60 < 36 && (x - kDpi) % 39 < 24;
  }
  void Set(int x, int y, uint8_t v) {
    uint8_t* row = image.Row(y);
    if (image.bitsPerPixel == 8) {
      row[x] = v;
    } else {
      row[4 * x] = v;                                  // blue
      row[4 * x + 1] = v;                              // green
      row[4 * x + 2] = static_cast<uint8_t>(v * 0.9);  // red: a cool light
    }
  }
  int Grey(int x, int y) const { return image.GetPixel(x, y).ToGray(); }

  ocr::OImage image;
};

double Even(int, int) { return 1.0; }
// A book's gutter at the left edge: the paper there gets 40 % of the light.
double Gutter(int x, int) { return 1 - 0.6 * std::exp(-x / (0.07 * kWidth)); }
// A lamp near the top left corner; the far corner gets 55 %.
double Lamp(int x, int y) {
  return std::min(1.0, 1.02 - 0.42 * std::hypot(x / double(kWidth) - 0.25, y / double(kHeight) - 0.2));
}

TEST(PageLight, UnevenPaperIsLiftedAndPrintStaysDark) {
  const struct {
    std::string name;
    int32_t format;
    double (*light)(int, int);
  } cases[] = {
      {"gutter, grey", ocr::kFormatGrey, Gutter},
      {"lamp, grey", ocr::kFormatGrey, Lamp},
      {"lamp, colour", ocr::kFormatColour, Lamp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LitPage page(c.format, c.light);
    ASSERT_TRUE(ocr::EvenOutPageLight(page.image, kDpi));
    int darkest_paper = 255, lightest_print = 0;
    for (int y = 0; y < kHeight; y += 3)
      for (int x = 0; x < kWidth; x += 3) {
        if (LitPage::Print(x, y))
          lightest_print = std::max(lightest_print, page.Grey(x, y));
        else
          darkest_paper = std::min(darkest_paper, page.Grey(x, y));
      }
    // The paper everywhere near its brightest level (the gutter's very edge,
    // which darkens within a cell, a little below), the print still black.
    EXPECT_GE(darkest_paper, 200);
    EXPECT_LE(lightest_print, 10);
    if (c.format == ocr::kFormatColour) {
      // One gain for all channels: the colour's hue is kept.
      const ocr::OColor far = page.image.GetPixel(kWidth - 50, kHeight - 50);
      EXPECT_NEAR(far.red, 0.9 * far.blue, 3);
    }
  }
}

TEST(PageLight, EvenPagesDarkBoxesAndBilevelPagesAreLeftAlone) {
  const struct {
    std::string name;
    int32_t format;
    ocr::ORect box;
  } cases[] = {
      {"even grey page", ocr::kFormatGrey, {0, 0, -1, -1}},
      {"even colour page", ocr::kFormatColour, {0, 0, -1, -1}},
      // Wider and taller than the filling closes: print, not shadow.
      {"page-wide dark box", ocr::kFormatGrey, {270, 270, 1530, 1530}},
      {"small dark box", ocr::kFormatGrey, {600, 600, 1050, 1050}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LitPage page(c.format, Even, c.box);
    const std::vector<uint8_t> before = page.image.pixels;
    EXPECT_FALSE(ocr::EvenOutPageLight(page.image, kDpi));
    EXPECT_EQ(page.image.pixels, before);
  }
  ocr::OImage bilevel;
  bilevel.Create(ocr::kFormatBilevel, nullptr, 64, 64, ocr::OColor::Grey(0));
  EXPECT_FALSE(ocr::EvenOutPageLight(bilevel, kDpi));
  EXPECT_TRUE(ocr::EstimatePaperLight(bilevel, kDpi).level.empty());
}

}  // namespace page_light_test
