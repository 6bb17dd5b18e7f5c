// The page scan's contrasts read the same whatever format holds the levels.
#include <gtest/gtest.h>

#include <vector>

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

// True-colour pages are read straight from their rows: every pixel's
// contrast is still the two measures' own, in 24- and 32-bit rows, for
// colours whose channels differ, against a grey and a coloured background.
TEST(PageInk, ColourRowsGiveEachPixelsOwnContrast) {
  const int w = 23, h = 7;
  for (const int bits : {24, 32}) {
    const int bytes = bits / 8;
    const int stride = (w * bytes + 3) / 4 * 4;
    std::vector<uint8_t> buffer(static_cast<size_t>(stride) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < bytes; ++k) buffer[y * stride + x * bytes + k] = static_cast<uint8_t>((x * 37 + y * 11 + k * 89) % 256);
    OImage colour(nullptr);
    ASSERT_EQ(colour.CreateFromBuffer(w, h, buffer.data(), buffer.size(), bits), 0);
    for (const OColor background : {OColor::Grey(230), OColor::Rgb(240, 200, 180), OColor::Rgb(20, 90, 160)}) {
      for (const bool byGrey : {true, false}) {
        const PageInk ink(colour, background, byGrey, ORect{0, 0, w - 1, h - 1});
        int differing = 0, largest = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const OColor p = colour.GetPixel(x, y);
            const int want = byGrey ? ocr::GrayDistance(p, background) : ocr::MaxChannelDistance(p, background);
            differing += ink.Contrast(x, y) != want;
            largest = std::max(largest, want);
          }
        EXPECT_EQ(differing, 0) << bits << " " << byGrey << " " << int{background.red};
        EXPECT_EQ(ink.MaxContrast(), largest);
      }
    }
  }
}

}  // namespace
