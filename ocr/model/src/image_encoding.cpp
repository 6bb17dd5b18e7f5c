/*
 * Turns images into encoded file bytes by copying them pixel by pixel into an image kit picture
 * and letting the kit write it. Scaling either an image or already encoded data ends in the same
 * helper, which produces a BMP. The base class methods only check their input pointer, and the
 * Windows ones do the work. Results are 0 or -1, and the Windows methods clear the output first,
 * so a failure leaves it empty.
 */
#include "ocr/model/image_encoding.h"

#include <cstring>

#include "imagekit/image.h"
#include "ocr/model/image.h"

namespace ocr {
namespace {

// The image kit's picture of an image: 1-bit, 8-bit grey or 24-bit colour.
bool ToKit(const OImage& image, imagekit::Image& kit) {
  if (!image.HasPixels() || image.width <= 0 || image.height <= 0) return false;
  // Paletted colour also becomes 24 bits, as GetPixel resolves the indexes.
  const int bpp = image.format == kFormatBilevel ? 1 : image.format == kFormatGrey ? 8 : 24;
  if (!kit.Create(image.width, image.height, bpp)) return false;
  // Entry 0 must be black and entry 1 white to match the indexes written in the loop below.
  if (bpp == 1) kit.SetPalette({imagekit::Rgb::Of(0, 0, 0), imagekit::Rgb::Of(255, 255, 255)});
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      const OColor c = image.GetPixel(x, y);
      if (bpp == 1) {
        kit.SetPixelIndex(x, y, c.ToGray() >= 128 ? 1 : 0);
      } else if (bpp == 8) {
        kit.SetPixelIndex(x, y, c.ToGray());
      } else {
        kit.SetPixelColor(x, y,
                          c.kind == kColorRgb ? imagekit::Rgb::Of(c.red, c.green, c.blue)
                                              : imagekit::Rgb::Of(c.blue, c.blue, c.blue));
      }
    }
  }
  return true;
}

// The top byte is widened first, since shifting it by 24 as a signed int could overflow.
uint32_t ReadLe32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
void WriteLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Draws the picture at the new size and hands it out as BMP.
int32_t ScaledBmp(imagekit::Image& kit, std::vector<uint8_t>& out, int32_t width, int32_t height, uint8_t headerFlag) {
  out.clear();
  if (width <= 0 || height <= 0) return -1;
  // Resampling is skipped at the same size, which keeps the pixels exact.
  if ((width != kit.Width() || height != kit.Height()) &&
      !kit.Resample(width, height, imagekit::ResampleFilter::Lanczos))
    return -1;
  std::vector<uint8_t> bmp;
  // A BMP starts with a 14-byte file header and a 40-byte info header, 54 bytes together.
  if (!kit.Encode(imagekit::ImageType::Bmp, bmp) || bmp.size() < 54) return -1;
  // The image size field may be 0 in an uncompressed BMP. It is then filled from the total length:
  // 1054 bytes give 1000.
  if (ReadLe32(bmp.data() + 34) == 0) WriteLe32(bmp.data() + 34, static_cast<uint32_t>(bmp.size() - 54));
  // Must follow the size patch, whose offset 34 counts from the file header. What remains begins
  // with the info header.
  if (headerFlag == kDropBmpFileHeader) bmp.erase(bmp.begin(), bmp.begin() + 14);
  out.swap(bmp);
  return 0;
}

}  // namespace

// Succeeds for a non-null image without writing any output.
int32_t OImageSource::EncodeImage(const OImage* image, std::vector<uint8_t>&, int32_t, const ImageEncodeParams*) {
  return image ? 0 : -1;
}
int32_t OImageSource::EncodeScaledImage(const OImage* image, std::vector<uint8_t>&, int32_t, int32_t, uint8_t) {
  return image ? 0 : -1;
}
int32_t OImageSource::ReencodeImage(const uint8_t* data, size_t, std::vector<uint8_t>&, int32_t, int32_t, uint8_t) {
  return data ? 0 : -1;
}

int32_t OWinImageSource::EncodeImage(const OImage* image, std::vector<uint8_t>& out, int32_t type,
                                     const ImageEncodeParams* params) {
  out.clear();
  if (!image) return -1;
  imagekit::ImageType kind;
  switch (type) {
    case kEncodeBmp:
      kind = imagekit::ImageType::Bmp;
      break;
    case kEncodeJpeg:
      kind = imagekit::ImageType::Jpeg;
      break;
    case kEncodePng:
      kind = imagekit::ImageType::Png;
      break;
    case kEncodeGif:
      kind = imagekit::ImageType::Gif;
      break;
    case kEncodeTiff:
      kind = imagekit::ImageType::Tiff;
      break;
    default:
      return -1;  // metafiles included: no output asks for one here
  }
  imagekit::Image kit;
  if (!ToKit(*image, kit)) return -1;
  // Colours carry no alpha, so the fourth byte of each 32-bit pixel is copied separately, and only
  // for PNG on request.
  if (type == kEncodePng && params && params->rawAlpha && image->bitsPerPixel == 32) {
    if (!kit.AlphaCreate()) return -1;
    for (int32_t y = 0; y < image->height; ++y)
      for (int32_t x = 0; x < image->width; ++x) kit.AlphaSet(x, y, image->Row(y)[4 * x + 3]);
  }
  if (type == kEncodeJpeg && params) {
    // A quality outside 1 to 100 becomes 100; without parameters the kit's own setting stands.
    kit.SetJpegQuality(params->jpegQuality >= 1 && params->jpegQuality <= 100 ? params->jpegQuality : 100);
  }
  // GIF holds at most 256 colours, so 24-bit pictures must be reduced first.
  if (type == kEncodeGif && kit.Bpp() == 24 && !kit.QuantizeOctree()) return -1;
  std::vector<uint8_t> bytes;
  if (!kit.Encode(kind, bytes) || bytes.empty()) return -1;
  out.swap(bytes);
  return 0;
}

int32_t OWinImageSource::EncodeScaledImage(const OImage* image, std::vector<uint8_t>& out, int32_t width,
                                           int32_t height, uint8_t headerFlag) {
  out.clear();
  imagekit::Image kit;
  if (!image || !ToKit(*image, kit)) return -1;
  return ScaledBmp(kit, out, width, height, headerFlag);
}

int32_t OWinImageSource::ReencodeImage(const uint8_t* data, size_t length, std::vector<uint8_t>& out, int32_t width,
                                       int32_t height, uint8_t headerFlag) {
  out.clear();
  imagekit::Image kit;
  // The decoded picture goes straight to scaling, without the depth choice ToKit makes.
  if (!data || !kit.Decode(data, length, imagekit::ImageType::Unknown)) return -1;
  return ScaledBmp(kit, out, width, height, headerFlag);
}

}  // namespace ocr
