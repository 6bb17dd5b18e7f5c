/*
 * Runs synthetic samples through the JPEG 2000 fixture encoder and the decoder, then compares the
 * result with what went in. Because the encoding is lossless, most comparisons are exact; only the
 * sYCC conversion is given a tolerance. Gradient makes the input, and Channels cuts the expected
 * colour or opacity part out of it. The last test feeds data that must end in a FilterError.
 */
#include "pdfl/filters/jpx_decode.h"

#include <gtest/gtest.h>

#include "fixture_encoders.h"

using namespace pdfl::filters;
using fixtures::Bytes;

namespace {

// Each component has its own slope and start, so swapped channels or shifted pixels show up.
// Values wrap at 256: pixel 2 of component 1 is 2 * 4 + 40 = 48, while pixel 90 of component 0 is
// 270, stored as 14.
Bytes Gradient(int w, int h, int comps) {
  Bytes out(static_cast<std::size_t>(w * h * comps));
  for (int i = 0; i < w * h; ++i)
    for (int c = 0; c < comps; ++c) out[static_cast<std::size_t>(i * comps + c)] = static_cast<std::uint8_t>(i * (c + 3) + 40 * c);
  return out;
}

// The channels [first, first + count) of interleaved samples.
Bytes Channels(const Bytes& samples, int comps, int first, int count) {
  // With 4 components, first 3 and count 1, this collects bytes 3, 7, 11 and so on. It expects
  // whole pixels and first + count no greater than comps, or the copy would run into the next
  // pixel.
  Bytes out;
  for (std::size_t i = 0; i < samples.size(); i += static_cast<std::size_t>(comps))
    out.insert(out.end(), samples.begin() + static_cast<std::ptrdiff_t>(i + first),
               samples.begin() + static_cast<std::ptrdiff_t>(i + first + count));
  return out;
}

}  // namespace

TEST(DecodeJpx, LosslessDataComesBackExactly) {
  struct Case {
    int comps;
    bool jp2, alpha;
    int smaskInData;
    JpxColorSpace space;
    int colourComps;
    bool expectMask;
  } cases[] = {
      {1, true, false, 0, JpxColorSpace::Gray, 1, false},
      {3, true, false, 0, JpxColorSpace::RGB, 3, false},
      {3, false, false, 0, JpxColorSpace::RGB, 3, false},  // raw codestream: guessed from the count
      {4, true, true, 1, JpxColorSpace::RGB, 3, true},      // opacity becomes the soft mask
      {4, true, true, 0, JpxColorSpace::RGB, 3, false},     // ...or is ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.comps << " comps, jp2 " << c.jp2 << ", SMaskInData " << c.smaskInData);
    // Unequal sides, so exchanged width and height cannot pass.
    const int w = 13, h = 7;
    const Bytes samples = Gradient(w, h, c.comps);
    const Bytes jpx = fixtures::EncodeJpx(samples, w, h, c.comps, c.jp2, c.alpha);
    JpxParams params;
    // The two alpha cases encode identical files; this setting alone decides whether a mask is
    // expected.
    params.smaskInData = c.smaskInData;
    const JpxImage out = DecodeJpx(jpx.data(), jpx.size(), params);
    EXPECT_EQ(out.colorSpace, c.space);
    ASSERT_EQ(out.image.width, w);
    ASSERT_EQ(out.image.height, h);
    ASSERT_EQ(out.image.components, c.colourComps);
    // Opacity is left out of the pixels even when it is ignored: four components at 13 x 7 go in
    // as 364 bytes and 273 come out.
    EXPECT_EQ(out.image.pixels, Channels(samples, c.comps, 0, c.colourComps));
    EXPECT_EQ(out.softMask.empty(), !c.expectMask);
    if (c.expectMask) {
      EXPECT_EQ(out.softMask.pixels, Channels(samples, c.comps, c.comps - 1, 1));
    }
  }
}

TEST(DecodeJpx, SyccComesOutAsRgb) {
  // Rows of Y, Cb, Cr for pure red, pure blue and mid grey (twice).
  const Bytes yccRow = {76, 85, 255, 29, 255, 107, 128, 128, 128, 128, 128, 128};
  // The integer YCbCr values are rounded, hence the tolerance of 2 below. Red gives 76 + 1.402 *
  // (255 - 128), about 254 instead of 255.
  const Bytes rgbRow = {255, 0, 0, 0, 0, 255, 128, 128, 128, 128, 128, 128};
  Bytes ycc, rgb;
  for (int y = 0; y < 4; ++y) {
    ycc.insert(ycc.end(), yccRow.begin(), yccRow.end());
    rgb.insert(rgb.end(), rgbRow.begin(), rgbRow.end());
  }
  const Bytes jpx = fixtures::EncodeJpx(ycc, 4, 4, 3, true, false, true);
  const JpxImage out = DecodeJpx(jpx.data(), jpx.size());
  EXPECT_EQ(out.colorSpace, JpxColorSpace::RGB);
  // Must hold before the loop indexes both arrays by the same i.
  ASSERT_EQ(out.image.pixels.size(), rgb.size());
  for (std::size_t i = 0; i < rgb.size(); ++i) EXPECT_NEAR(out.image.pixels[i], rgb[i], 2) << i;
}

TEST(DecodeJpx, SubsampledComponentsCoverTheWholeGrid) {
  const int w = 9, h = 5;  // odd sizes: the last chroma sample covers one pixel
  const Bytes samples = Gradient(w, h, 3);
  // Step 2 stores the second and third components as 5 x 3 samples. They are declared as plain
  // colour, not sYCC, so the decoder has to enlarge them but not convert them.
  const Bytes jpx = fixtures::EncodeJpx(samples, w, h, 3, true, false, false, 2);
  const JpxImage out = DecodeJpx(jpx.data(), jpx.size());
  ASSERT_EQ(out.image.width, w);
  ASSERT_EQ(out.image.height, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        // Full resolution for the first component, the sample at the even
        // position above and left for the others.
        const int sx = c == 0 ? x : x / 2 * 2, sy = c == 0 ? y : y / 2 * 2;
        // Pixel (7, 3) of component 1 must equal the input at (6, 2): output index 103 against
        // input index 73.
        EXPECT_EQ(out.image.pixels[static_cast<std::size_t>((y * w + x) * 3 + c)],
                  samples[static_cast<std::size_t>((sy * w + sx) * 3 + c)])
            << x << "," << y << " component " << c;
      }
}

TEST(DecodeJpx, RejectsGarbageTruncationAndTheCap) {
  const Bytes garbage(64, 0x5A);
  EXPECT_THROW(DecodeJpx(garbage.data(), garbage.size()), FilterError);
  EXPECT_THROW(DecodeJpx(nullptr, 0), FilterError);
  const Bytes jpx = fixtures::EncodeJpx(Gradient(16, 16, 3), 16, 16, 3, true, false);
  // The start is that of a real JP2 file, so here it is the missing remainder that has to be
  // refused, not a wrong signature.
  const Bytes head(jpx.begin(), jpx.begin() + 60);
  EXPECT_THROW(DecodeJpx(head.data(), head.size()), FilterError);
  JpxParams tiny;
  // One less than the 16 * 16 = 256 pixels of an otherwise complete file, so the cap is the reason
  // for the refusal.
  tiny.maxPixels = 255;
  EXPECT_THROW(DecodeJpx(jpx.data(), jpx.size(), tiny), FilterError);
}
