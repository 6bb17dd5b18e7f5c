// The plug-in's raster: layout, creation, copies, pixels and the loader.
#include <gtest/gtest.h>

#include <vector>

#include "imagekit/image.h"
#include "ocr/model/image.h"

namespace {

using ocr::OColor;
using ocr::OImage;

TEST(Image, StrideByDepth) {
  const struct {
    // Rows are rounded up to whole groups of four bytes: 5 pixels of 24 bits take 15 bytes and
    // become 16, and 33 single bits take 5 bytes and become 8. A depth of 16 is not supported and
    // gives 0.
    int width, depth, stride;
  } cases[] = {{1, 1, 4}, {1, 4, 4}, {1, 8, 4}, {1, 24, 4}, {1, 32, 4}, {5, 24, 16}, {33, 1, 8}, {5, 16, 0}};
  for (const auto& c : cases) EXPECT_EQ(ocr::StrideFor(c.width, c.depth), c.stride) << c.width << "x" << c.depth;
}

TEST(Image, CreateFillsInTheImagesFormat) {
  OImage colour;
  colour.Create(ocr::kFormatColour, nullptr, 3, 2, OColor::Grey(255));
  EXPECT_EQ(colour.bitsPerPixel, 32);
  const OColor c = colour.GetPixel(2, 1);
  EXPECT_EQ(c.red, 255);
  EXPECT_EQ(c.green, 255);
  EXPECT_EQ(c.blue, 255);
  EXPECT_EQ(colour.modified, 0);

  OImage bilevel;
  bilevel.Create(ocr::kFormatBilevel, nullptr, 10, 2, OColor::Grey(255));
  EXPECT_EQ(bilevel.GetPixel(9, 1).blue, 255);
  // A one-bit image cuts grey levels at 128: 127 clears the bit and 128 sets it. The arguments are
  // row 1, column 9.
  bilevel.SetPixel(1, 9, OColor::Grey(127));
  EXPECT_EQ(bilevel.Row(1)[1] & 0x40, 0);  // column 9 is bit 64 of byte 1
  bilevel.SetPixel(1, 9, OColor::Grey(128));
  EXPECT_EQ(bilevel.Row(1)[1] & 0x40, 0x40);
  EXPECT_EQ(bilevel.modified, 255);
}

TEST(Image, RefusedBufferLeavesTheImageWhole) {
  OImage image;
  image.Create(ocr::kFormatGrey, nullptr, 4, 4, OColor::Grey(7));
  // One byte short: 4 pixels of 8 bits make a stride of 4, and 3 rows need 12 bytes.
  const std::vector<uint8_t> short_buffer(4 * 3 - 1, 0);
  EXPECT_EQ(image.CreateFromBuffer(4, 3, short_buffer.data(), short_buffer.size(), 8), -1);
  // StrideFor gives 0 for 16 bits, so a size check built on it alone would ask for no bytes. The
  // depth itself has to be refused.
  EXPECT_EQ(image.CreateFromBuffer(4, 3, short_buffer.data(), short_buffer.size(), 16), -1);
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.height, 4);
  EXPECT_EQ(image.GetPixel(3, 3).blue, 7);
  // Two 24-bit pixels take 6 bytes, padded to a stride of 8, for each of 3 rows.
  const std::vector<uint8_t> buffer(8 * 3, 200);
  EXPECT_EQ(image.CreateFromBuffer(2, 3, buffer.data(), buffer.size(), 24), 0);
  EXPECT_EQ(image.format, ocr::kFormatColour);
  EXPECT_EQ(image.GetPixel(1, 2).red, 200);
}

TEST(Image, CopyRectShiftsBitsOfBilevelRows) {
  OImage source;
  source.Create(ocr::kFormatBilevel, nullptr, 24, 1, OColor::Grey(0));
  source.Row(0)[0] = 0x1F;  // columns 3..7 white
  source.Row(0)[1] = 0xA0;
  OImage part;
  // The rectangle's sides are inclusive, so columns 3 to 18 make 16 pixels. CopyRect reports
  // success as 255 and refusal as 0.
  ASSERT_EQ(part.CopyRect(ocr::ORect{0, 3, 18, 0}, source), 255);
  EXPECT_EQ(part.width, 16);
  EXPECT_EQ(part.Row(0)[0], 0xFD);  // 0x1F << 3 | 0xA0 >> 5
  // Column 8 starts a byte, so the source's second byte arrives unshifted. The same image is
  // reused and must take the new contents.
  ASSERT_EQ(part.CopyRect(ocr::ORect{0, 8, 15, 0}, source), 255);
  EXPECT_EQ(part.Row(0)[0], 0xA0);
  EXPECT_EQ(part.CopyRect(ocr::ORect{0, 8, 30, 0}, source), 0);  // outside the source
}

TEST(Image, ReleaseCountsReferences) {
  auto* image = new OImage;
  // A new image starts with a count of 0, so three references need three releases. The last one
  // deletes the object, and the pointer must not be used afterwards.
  OImage::AddRef(image);
  OImage::AddRef(image);
  OImage::AddRef(image);
  EXPECT_EQ(OImage::Release(image), 2);
  EXPECT_EQ(OImage::Release(image), 1);
  EXPECT_EQ(OImage::Release(image), 0);  // deleted
  EXPECT_EQ(OImage::Release(nullptr), 0);
}

imagekit::Image Kit24(bool oneColoured) {
  imagekit::Image kit;
  kit.Create(5, 3, 24);
  kit.Clear(90);
  // The one coloured pixel is the last of the last row, so a loader that samples only part of the
  // image would take it for grey.
  if (oneColoured) kit.SetPixelColor(4, 2, imagekit::Rgb::Of(200, 10, 10));
  return kit;
}

TEST(ImageLoader, GreyTrueColourBecomesEightBitGrey) {
  ocr::OWinImage grey;
  ASSERT_EQ(grey.LoadFromKitImage(Kit24(false)), 0);
  EXPECT_EQ(grey.format, ocr::kFormatGrey);
  EXPECT_EQ(grey.bitsPerPixel, 8);
  EXPECT_EQ(grey.palette.size(), 256u);
  EXPECT_EQ(grey.GetPixel(4, 2).blue, 90);

  ocr::OWinImage colour;
  // A single coloured pixel is enough to keep the whole image at 24 bits.
  ASSERT_EQ(colour.LoadFromKitImage(Kit24(true)), 0);
  EXPECT_EQ(colour.format, ocr::kFormatColour);
  EXPECT_EQ(colour.bitsPerPixel, 24);
  EXPECT_EQ(colour.GetPixel(4, 2).red, 200);
  EXPECT_EQ(colour.GetPixel(0, 0).green, 90);
}

TEST(ImageLoader, BilevelKeepsWhiteAsSetBits) {
  imagekit::Image kit;
  kit.Create(9, 2, 1);
  // Here index 0 is white, while a set bit means white in OImage. The loader has to go by the
  // palette and not copy the bits as they are.
  kit.SetPalette({imagekit::Rgb::Of(255, 255, 255), imagekit::Rgb::Of(0, 0, 0)});  // white first
  kit.SetPixelIndex(0, 0, 1);                                                      // one black pixel
  ocr::OWinImage image;
  ASSERT_EQ(image.LoadFromKitImage(kit), 0);
  EXPECT_EQ(image.format, ocr::kFormatBilevel);
  EXPECT_EQ(image.GetPixel(0, 0).blue, 0);
  EXPECT_EQ(image.GetPixel(1, 0).blue, 255);

  ocr::OWinImage untouched;
  untouched.Create(ocr::kFormatGrey, nullptr, 3, 3, OColor::Grey(1));
  // An empty kit image is refused before the target changes, so the earlier 3 pixel width
  // survives.
  EXPECT_EQ(untouched.LoadFromKitImage(imagekit::Image()), -1);
  EXPECT_EQ(untouched.width, 3);
}

}  // namespace
