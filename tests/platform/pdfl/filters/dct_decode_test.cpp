/*
 * Checks JPEG decoding by encoding small generated pictures and comparing the decoded samples
 * within a tolerance, as the coding is lossy. Quadrants builds the input and ExpectNear reads
 * single pixels back. The other tests cut a file short, pass in data that is no JPEG, and change
 * or limit the allowed size, expecting either a full-sized image or a FilterError.
 */
#include "pdfl/filters/dct_decode.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fixture_encoders.h"

using namespace pdfl::filters;
using fixtures::Bytes;

namespace {

// Four flat quadrants, so lossy coding leaves each pixel close to its value.
Bytes Quadrants(int w, int h, const std::vector<Bytes>& colours) {
  // The first colour sets the component count for all, so the four entries must have equal
  // lengths.
  const std::size_t comps = colours[0].size();
  Bytes out(static_cast<std::size_t>(w * h) * comps);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The two comparisons count as 0 or 1 and give the order top left, top right, bottom left,
      // bottom right. In a 16 x 16 picture, pixel (12, 3) gives 0 * 2 + 1, the second colour.
      const Bytes& c = colours[(y >= h / 2) * 2 + (x >= w / 2)];
      for (std::size_t k = 0; k < comps; ++k) out[(y * w + x) * comps + k] = c[k];
    }
  return out;
}

// Compares as many components as expected holds; the caller checks first that the image has that
// number.
void ExpectNear(const DecodedImage& img, int x, int y, const Bytes& expected, int tolerance) {
  const std::uint8_t* px = img.Row(y) + static_cast<std::size_t>(x) * img.components;
  for (std::size_t k = 0; k < expected.size(); ++k)
    EXPECT_NEAR(px[k], expected[k], tolerance) << "pixel " << x << "," << y << " component " << k;
}

}  // namespace

TEST(DecodeDct, DecodesEachColourModelToItsSamples) {
  struct Case {
    const char* space;
    std::vector<Bytes> colours;  // what the encoder is given
    std::vector<Bytes> expected;  // what the filter must give back
    // With -1 the decoder goes by the file itself: the ycc data is converted to RGB and the rgb
    // data is left alone. For CMYK an input of 55 must come back as 255 - 55 = 200. With 0 the
    // conversion is off, and pure red shows as Y 76, Cb 85, Cr 255.
    int colorTransform;
  } cases[] = {
      {"gray", {{0}, {80}, {160}, {255}}, {{0}, {80}, {160}, {255}}, -1},
      {"ycc", {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {250, 250, 20}},
       {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {250, 250, 20}}, -1},
      {"rgb", {{255, 0, 0}, {0, 255, 0}, {10, 20, 200}, {90, 90, 90}},
       {{255, 0, 0}, {0, 255, 0}, {10, 20, 200}, {90, 90, 90}}, -1},
      // Adobe stores CMYK inverted; the filter gives the ink values back.
      {"cmyk", {{55, 255, 205, 245}, {255, 0, 255, 0}, {0, 0, 0, 0}, {128, 64, 32, 16}},
       {{200, 0, 50, 10}, {0, 255, 0, 255}, {255, 255, 255, 255}, {127, 191, 223, 239}}, -1},
      {"ycck", {{55, 255, 205, 245}, {255, 0, 255, 0}, {0, 0, 0, 0}, {128, 64, 32, 16}},
       {{200, 0, 50, 10}, {0, 255, 0, 255}, {255, 255, 255, 255}, {127, 191, 223, 239}}, -1},
      // /ColorTransform 0 on YCbCr data: the raw Y, Cb, Cr values come out.
      {"ycc", {{255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}}, {{76, 85, 255}, {76, 85, 255}, {76, 85, 255}, {76, 85, 255}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.space) + " transform " + std::to_string(c.colorTransform));
    // Each quadrant is 8 x 8, the size of a JPEG block, and the sample points 3 and 12 lie inside
    // the quadrants, away from their edges.
    const int w = 16, h = 16;
    const Bytes jpeg = fixtures::EncodeJpeg(Quadrants(w, h, c.colours), w, h, c.space);
    DctParams params;
    params.colorTransform = c.colorTransform;
    const DecodedImage img = DecodeDct(jpeg.data(), jpeg.size(), params);
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    ASSERT_EQ(img.components, static_cast<int>(c.expected[0].size()));
    EXPECT_EQ(img.bitsPerComponent, 8);
    EXPECT_EQ(img.rowBytes, static_cast<std::size_t>(w * img.components));
    EXPECT_EQ(img.rowsDecoded, h);
    ExpectNear(img, 3, 3, c.expected[0], 4);
    ExpectNear(img, 12, 3, c.expected[1], 4);
    ExpectNear(img, 3, 12, c.expected[2], 4);
    ExpectNear(img, 12, 12, c.expected[3], 4);
  }
}

TEST(DecodeDct, TruncatedStreamKeepsItsSizeAndNeverThrows) {
  const int w = 64, h = 64;
  Bytes grey(static_cast<std::size_t>(w * h));
  // The values wrap at 256, so i = 37 gives 259 - 256 = 3. The busy pattern takes many bytes to
  // code, so half of the file still holds some rows.
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(i * 7);
  Bytes jpeg = fixtures::EncodeJpeg(grey, w, h, "gray");
  jpeg.resize(jpeg.size() / 2);
  const DecodedImage img = DecodeDct(jpeg.data(), jpeg.size());
  // The image keeps all 4096 pixels although half of the data is gone, and an exception here would
  // fail the test.
  EXPECT_EQ(img.pixels.size(), static_cast<std::size_t>(w * h));
  EXPECT_GT(img.rowsDecoded, 0);
}

TEST(DecodeDct, RejectsGarbageAndSizesBeyondTheCap) {
  const Bytes garbage = {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'};
  EXPECT_THROW(DecodeDct(garbage.data(), garbage.size()), FilterError);
  EXPECT_THROW(DecodeDct(nullptr, 0), FilterError);

  // A frame header claiming 60000 x 60000 pixels is refused before any
  // buffer is made for it.
  Bytes jpeg = fixtures::EncodeJpeg(Bytes(64, 128), 8, 8, "gray");
  bool patched = false;
  // Looks for the baseline frame header FF C0. After the marker come two length bytes and one
  // precision byte, so the height is at i + 5 and the width at i + 7, high byte first: EA 60 is
  // 60000. The loop bound keeps i + 8 inside the file.
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = 0xEA, jpeg[i + 6] = 0x60, jpeg[i + 7] = 0xEA, jpeg[i + 8] = 0x60;
      patched = true;
      break;
    }
  // Without this, a fixture that wrote another kind of frame header would leave the size unchanged
  // and make the next failure hard to explain.
  ASSERT_TRUE(patched);
  EXPECT_THROW(DecodeDct(jpeg.data(), jpeg.size()), FilterError);
  DctParams small;
  // One below the 8 * 8 = 64 pixels of the picture. The file is otherwise valid, so only the cap
  // can cause the refusal.
  small.maxPixels = 63;
  const Bytes ok = fixtures::EncodeJpeg(Bytes(64, 128), 8, 8, "gray");
  EXPECT_THROW(DecodeDct(ok.data(), ok.size(), small), FilterError);
}
