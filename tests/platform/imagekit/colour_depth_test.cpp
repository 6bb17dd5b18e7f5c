/*
 * Checks the conversions between depths: to grey, up to 8 or 24 bits, down to 1 bit by threshold
 * or error diffusion, and down to a palette by octree. Conversions change the image in place, so a
 * test that compares pixels keeps a copy of the original first. The last test drives the quantizer
 * directly, without an image.
 */
#include <gtest/gtest.h>

#include <set>

#include "imagekit/image.h"
#include "imagekit/octree_quantizer.h"
#include "test_images.h"

using namespace imagekit;
using namespace testimages;

namespace {

Image Flat(int w, int h, Rgb c) {
  Image img;
  img.Create(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.SetPixelColor(x, y, c);
  return img;
}

// Adds up the indices themselves, so the result is a count only for 1-bit images whose index 1 is
// white.
int WhitePixels(const Image& img) {
  int n = 0;
  for (int y = 0; y < img.Height(); ++y)
    for (int x = 0; x < img.Width(); ++x) n += img.GetPixelIndex(x, y);
  return n;
}

}  // namespace

// Every depth turns grey as the luminance of each pixel's colour, a
// short palette's missing entries as black.
TEST(ImageColourDepth, GreyIsTheLuminanceOfEveryPixel) {
  Image shortPalette;
  ASSERT_TRUE(shortPalette.Create(13, 5, 8));
  ASSERT_TRUE(shortPalette.SetPalette({Rgb::Of(200, 10, 30), Rgb::Of(5, 250, 90), Rgb::Of(255, 255, 255)}));
  // The indices run from 0 to 4 while the palette has three entries, so 3 and 4 are the missing
  // ones. They are written straight into the row bytes.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x) shortPalette.Row(y)[x] = static_cast<std::uint8_t>((x + 2 * y) % 5);
  // With a coloured palette, a conversion that simply mapped the two indices to 0 and 255 would
  // fail.
  Image tinted = Bilevel(11, 4);
  ASSERT_TRUE(tinted.SetPalette({Rgb::Of(0, 40, 200), Rgb::Of(250, 240, 10)}));
  for (const Image& source : {Colour(9, 7), Paletted(6, 5), Grey(10, 3), Bilevel(17, 4), tinted, shortPalette}) {
    Image grey = source;
    ASSERT_TRUE(grey.GrayScale());
    ASSERT_EQ(grey.Bpp(), 8);
    // The index is compared rather than the colour, because in the grey result the index itself
    // must be the luminance.
    for (int y = 0; y < source.Height(); ++y)
      for (int x = 0; x < source.Width(); ++x)
        ASSERT_EQ(grey.GetPixelIndex(x, y), Luminance(source.GetPixelColor(x, y))) << source.Bpp() << " " << x << "," << y;
  }
}

TEST(ImageColourDepth, GreyAndDeeperDepthsKeepColoursWhereTheyCan) {
  Image red = Flat(2, 2, Rgb::Of(255, 0, 0));
  ASSERT_TRUE(red.GrayScale());
  EXPECT_EQ(red.Bpp(), 8);
  EXPECT_TRUE(red.IsGrey());
  EXPECT_EQ(red.GetPixelColor(1, 1).red, 76);  // 0.299 x 255

  Image bilevel = Bilevel(9, 3);
  const Image before = bilevel;
  for (int bpp : {8, 24}) {
    Image deeper = before;
    ASSERT_TRUE(deeper.IncreaseBpp(bpp));
    EXPECT_EQ(deeper.Bpp(), bpp);
    EXPECT_EQ(MaxDifference(before, deeper), 0);
  }
  // An unsupported depth is refused and the image keeps its old one.
  EXPECT_FALSE(bilevel.IncreaseBpp(16));
  EXPECT_EQ(bilevel.Bpp(), 1);
  Image colour = Colour(3, 3);
  // The request counts as met when the image is already at least this deep.
  EXPECT_TRUE(colour.IncreaseBpp(8));  // never reduces
  EXPECT_EQ(colour.Bpp(), 24);
}

TEST(ImageColourDepth, OneBitByThresholdAndByDiffusion) {
  struct Case {
    // Pixels at or above this level turn white. The dithered case does not use it.
    std::uint8_t level;
    bool dither;
    // Bounds on the white pixels among 64. For grey 128 diffusion should give about 64 * 128 / 255
    // = 32, with four allowed either way.
    int minWhite, maxWhite;
  } cases[] = {
      {128, false, 64, 64},  // grey 128 is at the level: all white
      {129, false, 0, 0},
      {128, true, 28, 36},   // error diffusion: about half the pixels
  };
  for (const auto& c : cases) {
    Image img = Flat(8, 8, Rgb::Of(128, 128, 128));
    ASSERT_TRUE(c.dither ? img.DitherFloydSteinberg() : img.Threshold(c.level));
    EXPECT_EQ(img.Bpp(), 1);
    EXPECT_GE(WhitePixels(img), c.minWhite);
    EXPECT_LE(WhitePixels(img), c.maxWhite);
  }
  // Pure black and white come through diffusion unchanged.
  Image bw = Bilevel(11, 4);
  Image copy = bw;
  // Widened first, so that diffusion works on full colour pixels instead of an image that already
  // has 1 bit.
  ASSERT_TRUE(copy.IncreaseBpp(24));
  ASSERT_TRUE(copy.DitherFloydSteinberg());
  EXPECT_EQ(MaxDifference(bw, copy), 0);
  // A dithered ramp keeps its mean brightness.
  Image ramp;
  ramp.Create(64, 16, 8);
  // The columns run from 0 to 252 in steps of 4, a mean of 126, so about 126 / 255 = 49% of the
  // pixels should end up white.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) ramp.SetPixelIndex(x, y, x * 4);
  ASSERT_TRUE(ramp.DitherFloydSteinberg());
  EXPECT_NEAR(WhitePixels(ramp) / (64.0 * 16), 126.0 / 255, 0.03);
}

TEST(ImageColourDepth, OctreeReductionIsExactForFewColoursAndCloseForMany) {
  Image few = Colour(5, 3);  // 15 colours
  const Image fewBefore = few;
  ASSERT_TRUE(few.QuantizeOctree(256, 8));
  EXPECT_EQ(few.Bpp(), 8);
  EXPECT_EQ(MaxDifference(fewBefore, few), 0);

  Image many;
  // Red and green follow x and y in steps of 8, so all 1024 pixels differ and must share at most
  // 256 entries.
  many.Create(32, 32, 24);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      many.SetPixelColor(x, y, Rgb::Of(static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8), static_cast<std::uint8_t>((x + y) * 4)));
  const Image manyBefore = many;
  ASSERT_TRUE(many.QuantizeOctree(256, 7));
  EXPECT_LE(many.Palette().size(), 256u);
  EXPECT_LE(MaxDifference(manyBefore, many), 24);

  // A transparent colour keeps an exact entry among 1024 near colours.
  const Rgb key = Rgb::Of(255, 0, 255);
  Image keyed = manyBefore;
  keyed.SetPixelColor(3, 3, key);
  keyed.SetTransColor(key);
  ASSERT_TRUE(keyed.QuantizeOctree(256, 7));
  EXPECT_TRUE(keyed.GetPixelColor(3, 3).SameColour(key));
  // Exactly one pixel may show the key colour. If a near colour were merged into its entry, that
  // pixel would turn transparent too.
  int keyedPixels = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) keyedPixels += keyed.GetPixelColor(x, y).SameColour(key);
  EXPECT_EQ(keyedPixels, 1);
}

TEST(OctreeQuantizer, MergesDeepestLeavesFirst) {
  // Room for two colours only, so the third forces a merge. The two dark ones differ only in a low
  // bit of blue and share most of their path down the tree, so they are joined while white keeps
  // its own leaf.
  OctreeQuantizer q(2, 8);
  q.AddColour(Rgb::Of(0, 0, 0));
  q.AddColour(Rgb::Of(0, 0, 2));
  q.AddColour(Rgb::Of(255, 255, 255));
  EXPECT_EQ(q.ColourCount(), 2);
  const auto palette = q.Palette();
  ASSERT_EQ(palette.size(), 2u);
  // The merged leaf holds the average of its colours: blue (0 + 2) / 2 = 1.
  EXPECT_TRUE(palette[static_cast<std::size_t>(q.IndexOf(Rgb::Of(0, 0, 2)))].SameColour(Rgb::Of(0, 0, 1)));
  EXPECT_TRUE(palette[static_cast<std::size_t>(q.IndexOf(Rgb::Of(255, 255, 255)))].SameColour(Rgb::Of(255, 255, 255)));
}
