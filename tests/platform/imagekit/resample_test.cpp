/*
 * Checks Image::Resample and Image::ResampleTo in three ways: small rows with results worked out
 * by hand, properties such as symmetry and refused sizes, and a pixel-for-pixel comparison with a
 * slow filter kept here. That filter turns an axis into lists of weighted source pixels, filters
 * the rows into a float buffer, then filters the columns of that buffer and rounds to bytes. The
 * comparison allows no tolerance, so the order of the passes, the number types and the point of
 * rounding are part of what is tested. GreyRow, Noisy and the helpers of testimages supply the
 * sources.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "imagekit/image.h"
#include "test_images.h"

using namespace imagekit;
using namespace testimages;

namespace {

// The values go in as palette indices and no palette is set, so the tests rely on a new 8-bit
// image showing index n as grey n.
Image GreyRow(const std::vector<int>& values) {
  Image img;
  img.Create(static_cast<int>(values.size()), 1, 8);
  for (std::size_t x = 0; x < values.size(); ++x) img.SetPixelIndex(static_cast<int>(x), 0, values[x]);
  return img;
}

// Reads row 0 alone. Red stands for the grey level, since the three channels of a grey are equal.
std::vector<int> Values(const Image& img) {
  std::vector<int> out;
  for (int x = 0; x < img.Width(); ++x) out.push_back(img.GetPixelColor(x, 0).red);
  return out;
}

// The filter as first written, pixel by pixel through the public accessors:
// the reference the row-wise implementation must match bit for bit.
namespace reference {

constexpr double kPi = 3.14159265358979323846;
double Triangle(double x) {
  x = std::fabs(x);
  return x < 1 ? 1 - x : 0;
}
// At 0 the quotient would be 0/0, so the limit 1 is returned instead.
double Sinc(double x) { return x == 0 ? 1 : std::sin(kPi * x) / (kPi * x); }
double Lanczos3(double x) { return std::fabs(x) < 3 ? Sinc(x) * Sinc(x / 3) : 0; }
// A piecewise cubic that is 0 from distance 2 on. With b = 0 and c = 0.5 it is 1 at 0 and 0 at 1,
// so it passes through the source pixels; with b = c = 1/3 it is 8/9 at 0 and 1/18 at 1, which
// blurs slightly.
double Cubic(double x, double b, double c) {
  x = std::fabs(x);
  if (x < 1) return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6;
  if (x < 2)
    return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6;
  return 0;
}
bool IsCubic(ResampleFilter f) { return f == ResampleFilter::CatmullRom || f == ResampleFilter::Mitchell; }

// Output pixel i owns the slice that starts at first[i] and has count[i] entries. The slice
// applies to indices and weights alike, so those two must grow together.
struct Contributions {
  std::vector<int> first, count, indices;
  std::vector<double> weights;
};

// Lists, for each output pixel along one axis, the source pixels it draws on and their shares.
// Both sizes must be positive: dstSize divides, and the clamp below needs srcSize - 1 to be at
// least 0.
Contributions Weigh(int srcSize, int dstSize, ResampleFilter filter) {
  const double scale = static_cast<double>(srcSize) / dstSize;
  // When shrinking, the filter is widened by the scale so that no source pixel falls between two
  // outputs; when enlarging it keeps its own width.
  const double stretch = std::max(1.0, scale);
  const double support = (filter == ResampleFilter::Lanczos ? 3.0 : IsCubic(filter) ? 2.0 : 1.0) * stretch;
  Contributions c;
  for (int i = 0; i < dstSize; ++i) {
    // The halves line up pixel centres rather than left edges. For 4 pixels to 2, output 0 has its
    // centre at 0.5 x 2 - 0.5 = 0.5, and a tent of support 2 reaches source pixels -1 to 2.
    const double centre = (i + 0.5) * scale - 0.5;
    // The first whole number strictly above the left limit. A pixel exactly on the limit has no
    // weight there.
    const int lo = static_cast<int>(std::floor(centre - support)) + 1;
    const int hi = static_cast<int>(std::floor(centre + support));
    c.first.push_back(static_cast<int>(c.indices.size()));
    double total = 0;
    const std::size_t start = c.weights.size();
    for (int j = lo; j <= hi; ++j) {
      const double d = (j - centre) / stretch;
      const double w = filter == ResampleFilter::Lanczos      ? Lanczos3(d)
                       : filter == ResampleFilter::CatmullRom ? Cubic(d, 0, 0.5)
                       : filter == ResampleFilter::Mitchell   ? Cubic(d, 1.0 / 3, 1.0 / 3)
                                                              : Triangle(d);
      // Drops exact zeros only. Lanczos3(1) comes out near 1e-17 instead of 0, because kPi is
      // rounded, and stays in the list.
      if (w == 0) continue;
      // Positions outside the image fall on the nearest edge pixel, so one index may occur several
      // times in a slice, each time with its own weight.
      c.indices.push_back(std::clamp(j, 0, srcSize - 1));
      c.weights.push_back(w);
      total += w;
    }
    // Makes the shares add up to 1, without which a flat area would change its level. In the 4 to
    // 2 example the weights 0.25, 0.75, 0.75, 0.25 become 0.125, 0.375, 0.375, 0.125.
    for (std::size_t k = start; k < c.weights.size(); ++k) c.weights[k] /= total;
    c.count.push_back(static_cast<int>(c.weights.size() - start));
  }
  return c;
}

// Halves round away from zero, so 62.5 gives 63. The clamp comes before the narrowing cast: an
// overshoot of 270 becomes 255 instead of wrapping to 14.
std::uint8_t ToByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Filters across first, for the full source height, then down. Sums are kept in double but stored
// between the passes as float; a change to either type could alter the last bit and with it some
// rounded bytes.
Image Resample(const Image& src, int newWidth, int newHeight, ResampleFilter filter) {
  const int width = src.Width(), height = src.Height();
  // A one-bit image does not count as grey here, even with a black and white palette, and comes
  // out with 24 bits.
  const bool grey = src.Bpp() == 8 && src.IsGrey();
  // Gives 1 for grey, 2 for grey with alpha, 3 for colour and 4 for colour with alpha. Alpha, if
  // present, is the last channel, at index colourChannels.
  const int channels = (grey ? 1 : 3) + (src.HasAlpha() ? 1 : 0);
  const int colourChannels = grey ? 1 : 3;
  const Contributions horizontal = Weigh(width, newWidth, filter);
  const Contributions vertical = Weigh(height, newHeight, filter);
  // The cast comes first so that the product is computed in size_t and not in int.
  std::vector<float> mid(static_cast<std::size_t>(newWidth) * height * channels);
  std::vector<double> rowSamples(static_cast<std::size_t>(width) * channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double* out = &rowSamples[static_cast<std::size_t>(x) * channels];
      const Rgb c = src.GetPixelColor(x, y);
      if (grey) {
        out[0] = c.red;
      } else {
        out[0] = c.red, out[1] = c.green, out[2] = c.blue;
      }
      // Alpha is filtered as one more channel. The colours are not weighted by it.
      if (channels > colourChannels) out[colourChannels] = src.AlphaGet(x, y);
    }
    for (int x = 0; x < newWidth; ++x)
      for (int ch = 0; ch < channels; ++ch) {
        double v = 0;
        for (int k = 0; k < horizontal.count[x]; ++k) {
          const int at = horizontal.first[x] + k;
          v += horizontal.weights[at] * rowSamples[static_cast<std::size_t>(horizontal.indices[at]) * channels + ch];
        }
        mid[(static_cast<std::size_t>(y) * newWidth + x) * channels + ch] = static_cast<float>(v);
      }
  }
  Image result;
  result.Create(newWidth, newHeight, grey ? 8 : 24);
  if (src.HasAlpha()) result.AlphaCreate();
  for (int y = 0; y < newHeight; ++y) {
    std::uint8_t* row = result.Row(y);
    for (int x = 0; x < newWidth; ++x)
      for (int ch = 0; ch < channels; ++ch) {
        double v = 0;
        for (int k = 0; k < vertical.count[y]; ++k) {
          const int at = vertical.first[y] + k;
          v += vertical.weights[at] *
               mid[(static_cast<std::size_t>(vertical.indices[at]) * newWidth + x) * channels + ch];
        }
        const std::uint8_t b = ToByte(v);
        // This index is reached only when there is an alpha channel, since channels otherwise
        // equals colourChannels. Colour rows hold blue first, hence 2 - ch: red, channel 0, goes
        // to the third byte of the pixel.
        if (ch == colourChannels)
          result.AlphaSet(x, y, b);
        else if (grey)
          row[x] = b;
        else
          row[x * 3 + (2 - ch)] = b;
      }
  }
  return result;
}

}  // namespace reference

// Noise with a few hard edges, so that both filters overshoot somewhere.
Image Noisy(int w, int h, int bpp, const std::vector<Rgb>& palette, std::uint32_t seed) {
  Image img;
  img.Create(w, h, bpp);
  if (!palette.empty()) img.SetPalette(palette);
  std::uint32_t state = seed;
  // A linear congruential generator that relies on unsigned wrap-around. It hands out the top
  // byte, because the low bits of such a generator repeat after short periods.
  auto next = [&] { return state = state * 1664525u + 1013904223u, state >> 24; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Green climbs by 40 per column and wraps, from 240 at x = 6 to 24 at x = 7, and blue jumps
      // from 0 to 255 below the middle row: these are the hard edges. Indices of 8-bit images run
      // to 255 even if the palette given is shorter.
      if (bpp == 24)
        img.SetPixelColor(x, y, Rgb::Of(std::uint8_t(next()), std::uint8_t(x * 40), std::uint8_t(y > h / 2 ? 255 : 0)));
      else
        img.SetPixelIndex(x, y, static_cast<int>(next() % (bpp == 1 ? 2 : 256)));
    }
  return img;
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
      // A step doubled: Catmull-Rom keeps it steeper than Mitchell's cubic.
      {{0, 0, 255, 255}, 8, ResampleFilter::CatmullRom, {0, 0, 0, 52, 203, 255, 255, 255}},
      {{0, 0, 255, 255}, 8, ResampleFilter::Mitchell, {0, 0, 0, 62, 193, 255, 255, 255}},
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
  // Mirrored outputs use mirrored weights, so a pair sums to 255. Clipping keeps that sum, as it
  // cuts both ends alike; the tolerance of 1 is for rounding.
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
  // The corners stay exact because the pixels they draw on all have the same alpha: column 7 has
  // its centre at 3.25 and uses column 3 and its repeat beyond the edge.
  EXPECT_EQ(img.AlphaGet(0, 0), 0);
  EXPECT_EQ(img.AlphaGet(7, 1), 200);
  // Palette images come out as colour.
  Image paletted = Paletted(3, 3);
  ASSERT_TRUE(paletted.Resample(6, 6, ResampleFilter::Lanczos));
  EXPECT_EQ(paletted.Bpp(), 24);
  EXPECT_FALSE(paletted.Resample(0, 5, ResampleFilter::Bilinear));
  EXPECT_FALSE(paletted.Resample(12000, 12000, ResampleFilter::Bilinear));
  // Still the size of the last successful call, so the two refused ones left the image alone.
  EXPECT_EQ(paletted.Width(), 6);
}

// Runs seven kinds of source through four filters and five sizes, with a new seed for each image.
TEST(ImageResample, MatchesThePixelByPixelFilterExactly) {
  std::vector<Rgb> ramp, colours, greyPair{Rgb::Of(0, 0, 0), Rgb::Of(255, 255, 255)};
  for (int i = 0; i < 256; ++i) ramp.push_back(Rgb::Of(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)));
  for (int i = 0; i < 200; ++i) colours.push_back(Rgb::Of(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)));
  const std::vector<Rgb> tintedPair{Rgb::Of(10, 20, 200), Rgb::Of(250, 240, 5)};
  struct Source {
    const char* name;
    int bpp;
    std::vector<Rgb> palette;  // empty: the kit's own
    bool alpha;
  } sources[] = {
      {"one bit", 1, greyPair, false},     {"one bit, coloured", 1, tintedPair, false}, {"grey", 8, ramp, false},
      {"grey with alpha", 8, ramp, true},  {"short palette", 8, colours, false},        {"colour", 24, {}, false},
      {"colour with alpha", 24, {}, true},
  };
  // From 23 x 17 these enlarge both axes, shrink one while enlarging the other in both
  // combinations, shrink both, and reduce the height to a single row.
  const struct { int w, h; } sizes[] = {{37, 23}, {9, 61}, {80, 5}, {4, 4}, {6, 1}};
  std::uint32_t seed = 1;
  for (const auto& source : sources)
    for (ResampleFilter filter :
         {ResampleFilter::Bilinear, ResampleFilter::Lanczos, ResampleFilter::CatmullRom, ResampleFilter::Mitchell})
      for (const auto& size : sizes) {
        Image img = Noisy(23, 17, source.bpp, source.palette, ++seed);
        if (source.alpha) {
          img.AlphaCreate();
          for (int y = 0; y < img.Height(); ++y)
            for (int x = 0; x < img.Width(); ++x) img.AlphaSet(x, y, std::uint8_t((x * 31 + y * 17) % 256));
        }
        // The reference has to run first, because the call below replaces img in place.
        const Image expected = reference::Resample(img, size.w, size.h, filter);
        ASSERT_TRUE(img.Resample(size.w, size.h, filter));
        SCOPED_TRACE(std::string(source.name) + " to " + std::to_string(size.w) + "x" + std::to_string(size.h));
        ASSERT_EQ(img.Bpp(), expected.Bpp());
        ASSERT_EQ(img.Width(), expected.Width());
        ASSERT_EQ(img.HasAlpha(), expected.HasAlpha());
        for (int y = 0; y < img.Height(); ++y)
          for (int x = 0; x < img.Width(); ++x) {
            // Compares the colours shown and not the stored bytes, so a palette laid out
            // differently would still pass.
            ASSERT_TRUE(img.GetPixelColor(x, y).SameColour(expected.GetPixelColor(x, y))) << x << "," << y;
            ASSERT_EQ(img.AlphaGet(x, y), expected.AlphaGet(x, y)) << x << "," << y;
          }
      }
}

// ResampleTo makes what a copy resampled would be, settings included, and
// leaves both images alone when it cannot.
TEST(ImageResample, ResampleToIsACopyResampled) {
  std::vector<Rgb> ramp;
  for (int i = 0; i < 256; ++i) ramp.push_back(Rgb::Of(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)));
  const struct {
    const char* name;
    int bpp;
    std::vector<Rgb> palette;
    bool alpha;
  } sources[] = {{"one bit", 1, {Rgb::Of(0, 0, 0), Rgb::Of(255, 255, 255)}, false},
                 {"grey", 8, ramp, false},
                 {"colour with alpha", 24, {}, true}};
  std::uint32_t seed = 7;
  for (const auto& source : sources)
    for (const int w : {11, 23}) {
      // Width 23 with height 17 is the source's own size, so the second round covers a call that
      // has nothing to scale.
      SCOPED_TRACE(std::string(source.name) + " to width " + std::to_string(w));
      Image img = Noisy(23, 17, source.bpp, source.palette, ++seed);
      if (source.alpha) {
        img.AlphaCreate();
        for (int y = 0; y < img.Height(); ++y)
          for (int x = 0; x < img.Width(); ++x) img.AlphaSet(x, y, std::uint8_t((x * 31 + y * 17) % 256));
      } else {
        img.SetTransColor(Rgb::Of(255, 255, 255));
      }
      img.SetXDpi(300);
      img.SetYDpi(150);
      img.SetPngCompressionLevel(0);
      img.SetPngRowFilters(false);
      img.SetJpegQuality(55);
      // Copied after the settings above are made, so that the expected image carries them as well.
      Image expected = img;
      ASSERT_TRUE(expected.Resample(w, 17, ResampleFilter::Lanczos));
      // Starts with another size and content, which the call must replace completely.
      Image out = Grey(3, 3);
      ASSERT_TRUE(img.ResampleTo(w, 17, ResampleFilter::Lanczos, &out));
      EXPECT_EQ(out.DibBlock(), expected.DibBlock());
      EXPECT_EQ(out.HasAlpha(), expected.HasAlpha());
      EXPECT_EQ(out.XDpi(), 300);
      EXPECT_EQ(out.YDpi(), 150);
      EXPECT_EQ(out.JpegQuality(), 55);
      std::vector<std::uint8_t> a, b;
      ASSERT_TRUE(out.Encode(ImageType::Png, a) && expected.Encode(ImageType::Png, b));
      EXPECT_EQ(a, b);             // alpha, transparent colour and PNG settings too
      EXPECT_EQ(img.Width(), 23);  // the source stays as it was
    }
  Image img = Grey(5, 5), out = Grey(3, 3);
  EXPECT_FALSE(img.ResampleTo(0, 5, ResampleFilter::Bilinear, &out));
  // The source is refused as its own destination.
  EXPECT_FALSE(img.ResampleTo(4, 4, ResampleFilter::Bilinear, &img));
  EXPECT_EQ(out.Width(), 3);
  EXPECT_EQ(img.Width(), 5);
}
