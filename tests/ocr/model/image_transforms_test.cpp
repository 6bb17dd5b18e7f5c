// Turns, rotation, shrinking and the 2x enlargement, all in place.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/image_transforms.h"

namespace {

using ocr::OColor;
using ocr::OImage;

// A grey image whose every pixel names its place.
void Numbered(OImage& image, int w, int h) {
  image.Create(ocr::kFormatGrey, nullptr, w, h, OColor::Grey(0));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.Row(y)[x] = static_cast<uint8_t>(y * w + x);
}

TEST(Transforms, QuarterAndHalfTurns) {
  OImage image;
  Numbered(image, 3, 2);
  ocr::RotateImageBy90(image, OColor::Grey(255), nullptr);
  ASSERT_EQ(image.width, 2);
  ASSERT_EQ(image.height, 3);
  // Destination (x, y) takes source (y, old height - 1 - x).
  EXPECT_EQ(image.GetPixel(0, 0).blue, 3);  // source (0, 1)
  EXPECT_EQ(image.GetPixel(1, 2).blue, 2);  // source (2, 0)
  ocr::RotateImageByMinus90(image, OColor::Grey(255), nullptr);
  EXPECT_EQ(image.width, 3);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(image.GetPixel(i % 3, i / 3).blue, i);

  OImage twice;
  Numbered(twice, 5, 4);
  ocr::RotateImage(twice, OColor::Grey(255), nullptr, 180.0);
  EXPECT_EQ(twice.GetPixel(0, 0).blue, 19);
  ocr::RotateImage(twice, OColor::Grey(255), nullptr, -180.0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(twice.GetPixel(i % 5, i / 5).blue, i);
}

TEST(Transforms, SmallRotationKeepsSizeAndFillsCorners) {
  ocr::ODocument owner;                       // its threading service runs the bands
  owner.systemAnalyzer->processorCount = 64;  // more bands than rows: all rows in the last
  for (int height : {40, 30}) {
    OImage image(&owner);
    image.Create(ocr::kFormatGrey, nullptr, 40, height, OColor::Grey(0));
    ocr::RotateImage(image, OColor::Grey(200), &owner, 10.0);
    EXPECT_EQ(image.width, 40);
    EXPECT_EQ(image.height, height);
    EXPECT_EQ(image.format, ocr::kFormatGrey);
    EXPECT_EQ(image.GetPixel(0, 0).blue, 200);          // no source pixel reaches the corner
    EXPECT_EQ(image.GetPixel(20, height / 2).blue, 0);  // the middle stays ink
  }
}

// A grey page is rotated through its one channel: the same pixels as the
// same page held in colour.
TEST(Transforms, GreyRotationMatchesTheColourOne) {
  ocr::ODocument owner;
  OImage grey(&owner), colour(&owner);
  const int w = 37, h = 23;
  grey.Create(ocr::kFormatGrey, nullptr, w, h, OColor::Grey(255));
  colour.Create(ocr::kFormatColour, nullptr, w, h, OColor::Rgb(255, 255, 255));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto v = static_cast<uint8_t>((x * 37 + y * 91) % 251);
      grey.SetPixel(y, x, OColor::Grey(v));
      colour.SetPixel(y, x, OColor::Rgb(v, v, v));
    }
  ocr::RotateImage(grey, OColor::Grey(200), &owner, 7.3);
  ocr::RotateImage(colour, OColor::Rgb(200, 200, 200), &owner, 7.3);
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) differing += grey.GetPixel(x, y).blue != colour.GetPixel(x, y).blue;
  EXPECT_EQ(differing, 0);
}

// Each channel of a colour page, of 24 or 32 bits, is rotated as a grey
// page of that channel alone: the three differ, so a channel taking
// another's place or mixing the wrong corner shows. Rows of 24 bits with
// no padding reach the buffer's spare byte at the last pixel.
TEST(Transforms, ColourRotationMatchesTheGreyOneInEveryChannel) {
  ocr::ODocument owner;
  const int w = 36, h = 23;
  auto level = [](int channel, int x, int y) {
    return static_cast<uint8_t>((x * (37 + 20 * channel) + y * (91 - 30 * channel) + 60 * channel) % 251);
  };
  for (const int bits : {24, 32}) {
    OImage colour(&owner);
    std::vector<uint8_t> buffer(static_cast<size_t>(ocr::StrideFor(w, bits)) * h, 0);
    ASSERT_EQ(colour.CreateFromBuffer(w, h, buffer.data(), buffer.size(), bits), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) colour.SetPixel(y, x, OColor::Rgb(level(2, x, y), level(1, x, y), level(0, x, y)));
    ocr::RotateImage(colour, OColor::Rgb(200, 200, 200), &owner, 7.3);
    for (int channel = 0; channel < 3; ++channel) {
      OImage grey(&owner);
      grey.Create(ocr::kFormatGrey, nullptr, w, h, OColor::Grey(255));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) grey.SetPixel(y, x, OColor::Grey(level(channel, x, y)));
      ocr::RotateImage(grey, OColor::Grey(200), &owner, 7.3);
      int differing = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const OColor c = colour.GetPixel(x, y);
          differing += (channel == 0 ? c.blue : channel == 1 ? c.green : c.red) != grey.GetPixel(x, y).blue;
        }
      EXPECT_EQ(differing, 0) << bits << " bits, channel " << channel;
    }
  }
}

// Grey and true-colour pages are rotated four pixels at a time where all
// four read inside the page: the same levels as a palette page, which is
// rotated through the pixel reader and writer one pixel at a time, for
// widths that leave every remainder of four and for angles that cross the
// page's edges at many places.
TEST(Transforms, FourPixelRotationMatchesThePixelByPixelOne) {
  ocr::ODocument owner;
  const int h = 23;
  for (const int w : {36, 37, 38, 39}) {
    auto level = [](int x, int y) { return static_cast<uint8_t>((x * 37 + y * 91) % 251); };
    std::vector<uint8_t> indices(static_cast<size_t>(ocr::StrideFor(w, 8)) * h);
    OImage plain(&owner);
    ASSERT_EQ(plain.CreateFromBuffer(w, h, indices.data(), indices.size(), 8), 0);
    plain.format = ocr::kFormatColour;  // the indices name palette colours, level i at index i
    plain.palette.clear();
    for (int i = 0; i < 256; ++i) plain.palette.push_back(OColor::Grey(static_cast<uint8_t>(i)));
    OImage grey(&owner);
    grey.Create(ocr::kFormatGrey, nullptr, w, h, OColor::Grey(255));
    std::vector<uint8_t> bytes24(static_cast<size_t>(ocr::StrideFor(w, 24)) * h);
    std::vector<uint8_t> bytes32(static_cast<size_t>(ocr::StrideFor(w, 32)) * h);
    OImage colour24(&owner), colour32(&owner);
    ASSERT_EQ(colour24.CreateFromBuffer(w, h, bytes24.data(), bytes24.size(), 24), 0);
    ASSERT_EQ(colour32.CreateFromBuffer(w, h, bytes32.data(), bytes32.size(), 32), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        plain.Row(y)[x] = level(x, y);
        grey.SetPixel(y, x, OColor::Grey(level(x, y)));
        colour24.SetPixel(y, x, OColor::Rgb(level(x, y), level(x, y), level(x, y)));
        colour32.SetPixel(y, x, OColor::Rgb(level(x, y), level(x, y), level(x, y)));
      }
    for (const double angle : {7.3, -31.0}) {
      OImage expected(&owner);
      expected.CopyFrom(plain);
      ocr::RotateImage(expected, OColor::Grey(200), &owner, angle);
      for (const OImage* source : {&grey, &colour24, &colour32}) {
        OImage turned(&owner);
        turned.CopyFrom(*source);
        ocr::RotateImage(turned, source == &grey ? OColor::Grey(200) : OColor::Rgb(200, 200, 200), &owner, angle);
        int differing = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const OColor c = turned.GetPixel(x, y);
            const uint8_t want = expected.GetPixel(x, y).blue;
            differing += c.blue != want || c.green != want || c.red != want;
          }
        EXPECT_EQ(differing, 0) << w << " wide, " << angle << " degrees, " << source->bitsPerPixel << " bits";
      }
    }
  }
}

// A one-bit page is rotated bit by bit: the same pixels as the same page
// held in grey, black below 128, out to the last column, whose right
// neighbour's bit would lie in the row's spare bits or past them. Fine
// stripes mix nearly every pixel; paper with a black block and specks has
// long runs of one level, taken eight pixels at a time, with edges at every
// place in a byte. A black fill shows a pixel written that no source
// pixel reaches.
TEST(Transforms, OneBitRotationMatchesTheGreyOne) {
  const struct {
    const char* name;
    int w, h;
    uint8_t fill;
    bool (*black)(int x, int y);
  } pages[] = {
      // Rows of six bytes, the last one partly used.
      {"stripes", 45, 29, 255, [](int x, int y) { return (x * 7 + y * 3) % 11 < 5; }},
      {"paper", 203, 97, 0,
       [](int x, int y) { return (x >= 37 && x < 141 && y >= 29 && y < 71) || (x * 13 + y * 29) % 211 == 0; }},
  };
  ocr::ODocument owner;
  for (const auto& page : pages) {
    const int w = page.w, h = page.h;
    OImage bits(&owner), grey(&owner);
    bits.Create(ocr::kFormatBilevel, nullptr, w, h, OColor::Grey(255));
    grey.Create(ocr::kFormatGrey, nullptr, w, h, OColor::Grey(255));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t v = page.black(x, y) ? 0 : 255;
        bits.SetPixel(y, x, OColor::Grey(v));
        grey.SetPixel(y, x, OColor::Grey(v));
      }
    for (const double angle : {2.5, -7.3, 31.0}) {
      OImage turnedBits(&owner), turnedGrey(&owner);
      turnedBits.CopyFrom(bits);
      turnedGrey.CopyFrom(grey);
      ocr::RotateImage(turnedBits, OColor::Grey(page.fill), &owner, angle);
      ocr::RotateImage(turnedGrey, OColor::Grey(page.fill), &owner, angle);
      int differing = 0, black = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          differing += turnedBits.GetPixel(x, y).blue != (turnedGrey.GetPixel(x, y).blue >= 128 ? 255 : 0);
          black += turnedBits.GetPixel(x, y).blue == 0;
        }
      EXPECT_EQ(differing, 0) << page.name << " " << angle;
      EXPECT_GT(black, 0) << page.name << " " << angle;
    }
  }
}

TEST(Transforms, ShrinkAveragesWholeBlocks) {
  OImage image;
  image.Create(ocr::kFormatGrey, nullptr, 10, 7, OColor::Grey(0));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 10; ++x) image.Row(y)[x] = static_cast<uint8_t>(x < 3 && y < 3 ? 10 * (x + y) : 255);
  ASSERT_EQ(ocr::ShrinkImage(image, 3), 0);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.GetPixel(0, 0).blue, 20);  // mean of 0, 10, 20 / 10, 20, 30 / 20, 30, 40
  EXPECT_EQ(image.GetPixel(2, 1).blue, 255);

  OImage narrow;
  narrow.Create(ocr::kFormatGrey, nullptr, 2, 6, OColor::Grey(255));
  ASSERT_EQ(ocr::ShrinkImage(narrow, 3), 0);
  EXPECT_EQ(narrow.width, 1);
  EXPECT_EQ(narrow.GetPixel(0, 0).blue, 0);
  OImage none;
  EXPECT_EQ(ocr::ShrinkImage(none, 2), -2);
}

TEST(Transforms, UpscaleRendersContrastTwiceAsLarge) {
  OImage image;
  image.Create(ocr::kFormatGrey, nullptr, 5, 5, OColor::Grey(255));
  image.Row(2)[2] = 0;  // one isolated ink pixel
  ocr::ContrastReference view;
  ASSERT_EQ(ocr::UpscaleImageGray2x(image, view), 0);
  EXPECT_EQ(image.width, 10);
  EXPECT_EQ(image.format, ocr::kFormatGrey);
  for (int y : {4, 5})
    for (int x : {4, 5}) EXPECT_EQ(image.GetPixel(x, y).blue, 0);
  EXPECT_EQ(image.GetPixel(0, 0).blue, 255);

  OImage blank;
  blank.Create(ocr::kFormatGrey, nullptr, 3, 3, OColor::Grey(255));
  ASSERT_EQ(ocr::UpscaleImageGray2x(blank, view), 0);
  EXPECT_EQ(blank.GetPixel(5, 5).blue, 255);  // no contrast anywhere: all white
}

TEST(Transforms, CosineIsExactAtMultiplesOfThirty) {
  const struct {
    double angle;
    long double value;
  } cases[] = {{0, 1}, {60, 0.5L}, {90, 0}, {150, -0.866025403784439L}, {180, -1}, {390, 0.866025403784439L}};
  for (const auto& c : cases) EXPECT_EQ(ocr::CosDegrees(c.angle), c.value) << c.angle;
  EXPECT_NEAR(static_cast<double>(ocr::CosDegrees(-90)), 0.0, 1e-15);
}

}  // namespace
