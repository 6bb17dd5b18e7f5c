// The page scan's contrasts read the same whatever format holds the levels.
#include <gtest/gtest.h>

#include "ocr/model/image.h"
#include "ocr/segment/page_ink.h"

namespace {

using ocr::OColor;
using ocr::OImage;
using ocr::ORect;
using ocr::PageInk;

// One picture of black and white held as one bit, grey and colour: every
// pixel's contrast and the largest one agree, for both measures and
// against a grey and a coloured background.
TEST(PageInk, SameContrastsInEveryFormat) {
  const int w = 21, h = 9;  // rows of three bytes, the last one partly used
  OImage bits(nullptr), grey(nullptr), colour(nullptr);
  bits.Create(ocr::kFormatBilevel, nullptr, w, h, OColor::Grey(255));
  grey.Create(ocr::kFormatGrey, nullptr, w, h, OColor::Grey(255));
  colour.Create(ocr::kFormatColour, nullptr, w, h, OColor::Rgb(255, 255, 255));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t v = (x * 3 + y * 5) % 7 < 3 ? 0 : 255;
      bits.SetPixel(y, x, OColor::Grey(v));
      grey.SetPixel(y, x, OColor::Grey(v));
      colour.SetPixel(y, x, OColor::Rgb(v, v, v));
    }
  const ORect measured{1, 2, 17, 7};
  for (const OColor background : {OColor::Grey(230), OColor::Rgb(240, 200, 180)}) {
    for (const bool byGrey : {true, false}) {
      const PageInk reference(colour, background, byGrey, measured);
      const PageInk one(bits, background, byGrey, measured), many(grey, background, byGrey, measured);
      int differing = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          differing += (one.Contrast(x, y) != reference.Contrast(x, y)) + (many.Contrast(x, y) != reference.Contrast(x, y));
      EXPECT_EQ(differing, 0) << byGrey;
      EXPECT_GT(reference.MaxContrast(), 0);
      EXPECT_EQ(one.MaxContrast(), reference.MaxContrast());
      EXPECT_EQ(many.MaxContrast(), reference.MaxContrast());
    }
  }
}

}  // namespace
