/*
 * Converts a decoded image kit picture into the page image's own layout. The depth selects one of
 * three paths, which normalise one-bit polarity, tell grey palettes from colour ones, or reduce
 * grey true colour to 8 bits. The result is built in a local image and moved over at the end, so a
 * refused picture leaves the current one unchanged.
 */
#include <cstring>

#include "imagekit/image.h"
#include "ocr/model/image.h"

namespace ocr {
namespace {

std::vector<OColor> GreyRamp() {
  std::vector<OColor> ramp;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<uint8_t>(i);
    ramp.push_back(OColor{v, v, v, kColorRgb});
  }
  return ramp;
}

// Index and brightness must agree at all 256 entries, because a grey image's bytes are read as
// levels without the palette. A palette of 16 greys therefore stays colour.
bool IsIdentityGreyRamp(const std::vector<imagekit::Rgb>& palette) {
  if (palette.size() != 256) return false;
  for (size_t i = 0; i < palette.size(); ++i) {
    if (palette[i].red != i || palette[i].green != i || palette[i].blue != i) return false;
  }
  return true;
}

}  // namespace

int32_t OWinImage::LoadFromKitImage(const imagekit::Image& picture) {
  const int32_t w = picture.Width();
  const int32_t h = picture.Height();
  if (w < 1 || h < 1) return -1;
  const int bpp = picture.Bpp();
  if (bpp != 1 && bpp != 8 && bpp != 24) return -1;

  OImage loaded(owner);
  loaded.width = w;
  loaded.height = h;
  if (bpp == 1) {
    // Bi-level pages keep set bits as white, whatever order the file's two
    // colours come in.
    const auto& pal = picture.Palette();
    // Equal brightness, or fewer than two entries, counts as not inverted.
    const bool inverted = pal.size() >= 2 && imagekit::Luminance(pal[0]) > imagekit::Luminance(pal[1]);
    loaded.format = kFormatBilevel;
    loaded.bitsPerPixel = 1;
    loaded.CalcStride();
    loaded.AllocatePixels();
    // Ten pixels take 2 bytes; the rest of the stride stays zero.
    const size_t row_bytes = static_cast<size_t>((w + 7) / 8);
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* src = picture.Row(y);
      uint8_t* dst = loaded.Row(y);
      for (size_t i = 0; i < row_bytes; ++i) dst[i] = inverted ? static_cast<uint8_t>(~src[i]) : src[i];
    }
    // The bits are normalised by now, so the palette is fixed to black then white rather than
    // copied.
    loaded.palette = {OColor{0, 0, 0, kColorRgb}, OColor{255, 255, 255, kColorRgb}};
  } else if (bpp == 8) {
    const bool grey = IsIdentityGreyRamp(picture.Palette());
    loaded.format = grey ? kFormatGrey : kFormatColour;
    loaded.bitsPerPixel = 8;
    loaded.CalcStride();
    loaded.AllocatePixels();
    // Only the pixel bytes are copied, so the two row paddings need not match.
    for (int32_t y = 0; y < h; ++y) std::memcpy(loaded.Row(y), picture.Row(y), static_cast<size_t>(w));
    if (grey) {
      loaded.palette = GreyRamp();
    } else {
      // Channels are named one by one because OColor stores blue first.
      for (const auto& c : picture.Palette()) loaded.palette.push_back(OColor{c.blue, c.green, c.red, kColorRgb});
    }
  } else {
    // True colour whose every pixel is grey is kept as 8-bit grey.
    bool all_grey = true;
    // The first coloured pixel ends both loops.
    for (int32_t y = 0; y < h && all_grey; ++y) {
      const uint8_t* src = picture.Row(y);
      for (int32_t x = 0; x < w; ++x) {
        if (src[3 * x] != src[3 * x + 1] || src[3 * x] != src[3 * x + 2]) {
          all_grey = false;
          break;
        }
      }
    }
    loaded.format = all_grey ? kFormatGrey : kFormatColour;
    loaded.bitsPerPixel = all_grey ? 8 : 24;
    loaded.CalcStride();
    loaded.AllocatePixels();
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* src = picture.Row(y);
      uint8_t* dst = loaded.Row(y);
      if (all_grey) {
        // All three channels are equal here, so the first one is the grey level.
        for (int32_t x = 0; x < w; ++x) dst[x] = src[3 * x];
      } else {
        // Bytes are copied in place, with the first of each three later read as blue.
        std::memcpy(dst, src, static_cast<size_t>(3 * w));
      }
    }
    if (all_grey) loaded.palette = GreyRamp();
  }
  // Only a complete conversion replaces what the image held.
  format = loaded.format;
  bitsPerPixel = loaded.bitsPerPixel;
  width = w;
  height = h;
  stride = loaded.stride;
  palette.swap(loaded.palette);
  pixels.swap(loaded.pixels);
  constructionMarker = 0;
  swapped = 0;
  return 0;
}

}  // namespace ocr
