// Faint print lifted before a region's lines are cut: a grey or coloured
// stroke comes up to the level of the region's darkest print, while black
// print, paper noise and the strokes beside black ones stay as they are.
#include <gtest/gtest.h>

#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/recognize/ink_levels.h"

namespace ocr {
namespace {

constexpr int32_t kDpi = 300;  // strokes are judged within 6 pixels

// A 60 x 20 white image of `format` with a black 4 x 8 stroke at x 4 and a
// stroke of `faint` at x `at`, viewed whole against white.
struct Strokes {
  Strokes(int32_t format, OColor faint, int32_t at) {
    image = new OImage(nullptr);
    image->Create(format, nullptr, 60, 20, OColor::Grey(255));
    for (int32_t y = 6; y < 14; ++y)
      for (int32_t x = 0; x < 4; ++x) {
        image->SetPixel(y, 4 + x, OColor::Grey(0));
        image->SetPixel(y, at + x, faint);
      }
    ImageView::InitFromRect(ORect{0, 0, 59, 19}, image, view);
    view.background = format == kFormatColour ? OColor::Rgb(255, 255, 255) : OColor::Grey(255);
    ImageView::MeasureContrast(view);
  }
  OColor At(int32_t x, int32_t y) const { return image->GetPixel(x, y); }
  OImage* image = nullptr;
  ImageView view;
};

TEST(InkLevels, LiftsFaintStrokesFarFromBlackOnesByAtMostTwice) {
  struct Case {
    uint8_t faint;
    int32_t at;      // the faint stroke's left column
    uint8_t lifted;  // its level afterwards
  };
  const Case cases[] = {
      {128, 40, 1},     // half the contrast: up to the black stroke's
      {170, 40, 85},    // a third: lifted twice, no more
      {220, 40, 220},   // below the faintest ink: paper noise, left alone
      {128, 12, 128},   // beside the black stroke: judged by it, left alone
  };
  for (const Case& c : cases) {
    Strokes s(kFormatGrey, OColor::Grey(c.faint), c.at);
    EvenOutInkLevels(s.view, kDpi);
    EXPECT_EQ(s.At(c.at + 1, 10).ToGray(), c.lifted) << int{c.faint} << " at " << c.at;
    EXPECT_EQ(s.At(5, 10).ToGray(), 0);
    EXPECT_EQ(s.At(30, 2).ToGray(), 255);
    EXPECT_EQ(s.view.maxContrast, 255.0);
  }
}

TEST(InkLevels, KeepsTheHueOfColouredPrint) {
  // A blue of about half the black stroke's contrast: every channel stands
  // off the paper twice as far, so the stroke is darker and still blue.
  Strokes s(kFormatColour, OColor::Rgb(120, 120, 220), 40);
  EXPECT_TRUE(EvenOutInkLevels(s.view, kDpi));
  const OColor p = s.At(41, 10);
  EXPECT_EQ(p.red, 0);
  EXPECT_EQ(p.green, 0);
  EXPECT_EQ(p.blue, 185);
}

TEST(InkLevels, LeavesBilevelAndBlankViewsAlone) {
  Strokes bilevel(kFormatBilevel, OColor::Grey(0), 40);
  EXPECT_FALSE(EvenOutInkLevels(bilevel.view, kDpi));
  Strokes blank(kFormatGrey, OColor::Grey(255), 40);
  blank.image->Create(kFormatGrey, nullptr, 60, 20, OColor::Grey(255));
  ImageView::MeasureContrast(blank.view);
  EXPECT_FALSE(EvenOutInkLevels(blank.view, kDpi));
}

}  // namespace
}  // namespace ocr
