#include <gtest/gtest.h>

#include "imagekit/image.h"
#include "test_images.h"

using namespace imagekit;
using namespace testimages;

namespace {

Image GreyRow(const std::vector<int>& values) {
  Image img;
  img.Create(static_cast<int>(values.size()), 1, 8);
  for (std::size_t x = 0; x < values.size(); ++x) img.SetPixelIndex(static_cast<int>(x), 0, values[x]);
  return img;
}

std::vector<int> Values(const Image& img) {
  std::vector<int> out;
  for (int x = 0; x < img.Width(); ++x) out.push_back(img.GetPixelColor(x, 0).red);
  return out;
}

}  // namespace

TEST(ImageResample, KnownValuesOnTinyRows) {
  struct Case {
    std::vector<int> source;
    int width;
    ResampleFilter filter;
    std::vector<int> expected;
  } cases[] = {
      // Pixel centres at -0.25, 0.25, 0.75, 1.25 of the source; edges repeat.
      {{0, 255}, 4, ResampleFilter::Bilinear, {0, 64, 191, 255}},
      // Shrinking by 2 widens the tent to 4 source pixels: 0,0,100,200 and 100,200,100,100.
      {{0, 100, 200, 100}, 2, ResampleFilter::Bilinear, {63, 138}},
      {{90, 90, 90}, 7, ResampleFilter::Lanczos, {90, 90, 90, 90, 90, 90, 90}},
      {{90, 90, 90, 90, 90, 90, 90}, 3, ResampleFilter::Lanczos, {90, 90, 90}},
  };
  for (const auto& c : cases) {
    Image img = GreyRow(c.source);
    ASSERT_TRUE(img.Resample(c.width, 1, c.filter));
    EXPECT_EQ(img.Bpp(), 8);
    EXPECT_EQ(Values(img), c.expected);
  }
}

TEST(ImageResample, LanczosKeepsAStepSymmetricAndRinging) {
  Image img = GreyRow({0, 0, 0, 0, 255, 255, 255, 255});
  ASSERT_TRUE(img.Resample(16, 1, ResampleFilter::Lanczos));
  const std::vector<int> v = Values(img);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(v[i], 255 - v[15 - i], 1) << i;
  EXPECT_EQ(v.front(), 0);
  EXPECT_EQ(v.back(), 255);
  // The lobes overshoot next to the edge and are clipped to the byte range.
  EXPECT_EQ(*std::min_element(v.begin(), v.end()), 0);
}

TEST(ImageResample, ColourAndAlphaResampleTogether) {
  Image img = Colour(4, 4);
  img.AlphaCreate();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) img.AlphaSet(x, y, x < 2 ? 0 : 200);
  ASSERT_TRUE(img.Resample(8, 2, ResampleFilter::Bilinear));
  EXPECT_EQ(img.Bpp(), 24);
  EXPECT_EQ(img.Width(), 8);
  EXPECT_EQ(img.Height(), 2);
  ASSERT_TRUE(img.HasAlpha());
  EXPECT_EQ(img.AlphaGet(0, 0), 0);
  EXPECT_EQ(img.AlphaGet(7, 1), 200);
  // Palette images come out as colour.
  Image paletted = Paletted(3, 3);
  ASSERT_TRUE(paletted.Resample(6, 6, ResampleFilter::Lanczos));
  EXPECT_EQ(paletted.Bpp(), 24);
  EXPECT_FALSE(paletted.Resample(0, 5, ResampleFilter::Bilinear));
  EXPECT_FALSE(paletted.Resample(6000, 6000, ResampleFilter::Bilinear));
  EXPECT_EQ(paletted.Width(), 6);
}
