// The plug-in's raster: rows top-down, each padded to a multiple of 4 bytes,
// in one of three formats (1 bi-level, 2 grey, 3 colour), shared by
// reference count between pages, views and characters. The pixel buffer
// always has one spare byte at its end, so a 24-bit pixel can be touched as a
// 32-bit word at the very end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ocr/model/geometry.h"

namespace imagekit {
class Image;
}

namespace ocr {

class ODocument;

enum ImageFormat : int32_t { kFormatNone = 0, kFormatBilevel = 1, kFormatGrey = 2, kFormatColour = 3 };

class OImage {
 public:
  explicit OImage(ODocument* owner = nullptr);
  virtual ~OImage();
  OImage(const OImage&) = delete;
  OImage& operator=(const OImage&) = delete;

  // Bytes per row for the current width and depth; stored and returned.
  int32_t CalcStride();
  // (Re)allocates: format 1 gives 1 bit, 2 gives 8, 3 gives 32, anything else
  // grey of 8 bits. A template lends its format, depth and palette. A fill of
  // kind unset leaves the bytes as allocated (zero).
  void Create(int32_t format, const OImage* templ, int32_t width, int32_t height, OColor fill);
  // Copies rows already laid out with this image's stride; -1 (and the image
  // untouched) for a depth other than 1, 8, 24, 32, a size that is not
  // positive or a buffer shorter than stride x height.
  int32_t CreateFromBuffer(int32_t width, int32_t height, const uint8_t* buffer, size_t length, int32_t bitsPerPixel);
  void CopyFrom(const OImage& source);
  // This image becomes the inclusive rectangle of `source`; 255, or 0 for a
  // depth that cannot be copied (or a rectangle outside the source).
  uint8_t CopyRect(const ORect& rect, const OImage& source);
  // Turns a 4-bit palette image into 8-bit grey or 32-bit colour; -1 when it
  // is not 4-bit.
  int32_t ExpandFrom4Bit();

  // Grey, one-bit and loaded true-colour pixels are read inline: every
  // stage reads them one by one.
  OColor GetPixel(int32_t x, int32_t y) const {
    const uint8_t* row = Row(y);
    if (format == kFormatGrey) return OColor::Grey(row[x]);
    if (format == kFormatBilevel) return OColor::Grey((row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0);
    if (format == kFormatColour && bitsPerPixel == 24) {
      const uint8_t* p = row + 3 * static_cast<size_t>(x);
      return OColor{p[0], p[1], p[2], kColorRgb};
    }
    return GetOtherPixel(x, y);
  }
  // GetPixel for the formats it does not read inline.
  OColor GetOtherPixel(int32_t x, int32_t y) const;
  // Writes one pixel in the image's format and marks the image modified.
  void SetPixel(int32_t row, int32_t column, OColor colour);
  // 0 and the nearest entry's index (|db| + |dg| + |dr|, first wins), or -1
  // for an empty palette.
  int32_t FindNearestPaletteIndex(OColor colour, int32_t* index) const;

  // Takes one reference (under the owner's lock 7).
  static void AddRef(OImage* image);
  // Drops one reference and deletes the image when none is left; returns
  // the remaining count (0 for null).
  static int32_t Release(OImage* image);

  bool HasPixels() const { return !pixels.empty(); }
  uint8_t* Row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * stride; }
  const uint8_t* Row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * stride; }
  size_t PixelBytes() const { return static_cast<size_t>(stride) * static_cast<size_t>(height); }
  // Allocates stride x height bytes plus the spare one, zeroed.
  void AllocatePixels();
  void FreePixels() { std::vector<uint8_t>().swap(pixels); }

  std::vector<uint8_t> pixels;
  int32_t constructionMarker = 1;
  int32_t format = kFormatNone;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  std::vector<OColor> palette;
  int32_t stride = 0;
  uint8_t modified = 255;
  std::u16string swapFileName;
  uint8_t swapped = 0;
  int32_t refCount = 0;
  ODocument* owner = nullptr;
};

// Bytes per row of `width` pixels of `bitsPerPixel`; 0 for depths without a layout.
int32_t StrideFor(int32_t width, int32_t bitsPerPixel);

// The page image, filled by the loader from a decoded image-kit picture.
class OWinImage : public OImage {
 public:
  using OImage::OImage;
  // 0 on success; -1 for an empty or unusable picture. True-colour pictures
  // whose pixels are all grey, and 8-bit ones with the identity grey ramp,
  // become 8-bit grey; 1-bit ones become bi-level with set bits white.
  int32_t LoadFromKitImage(const imagekit::Image& picture);
};

}  // namespace ocr
