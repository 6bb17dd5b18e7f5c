#pragma once
// Access to an Image's storage for the kit's own codecs and operations.

#include "imagekit/image.h"

namespace imagekit {

class ImageAccess {
 public:
  static std::vector<std::uint8_t>& Bits(Image& i) { return i.bits_; }
  static std::vector<Rgb>& PaletteRef(Image& i) { return i.palette_; }
  static std::vector<std::uint8_t>& Alpha(Image& i) { return i.alpha_; }
  static const std::vector<std::uint8_t>& Alpha(const Image& i) { return i.alpha_; }
  static std::uint8_t* AlphaRow(Image& i, int y) { return i.alpha_.data() + static_cast<std::size_t>(y) * i.width_; }
  static const std::uint8_t* AlphaRow(const Image& i, int y) {
    return i.alpha_.data() + static_cast<std::size_t>(y) * i.width_;
  }
  // Makes i as Create(width, height, bpp) would, but with its rows copied
  // from `rows` (bottom row first, the kit's stride) in one pass instead of
  // cleared first and then overwritten: a page's scan is megabytes.
  static bool CreateFromRows(Image& i, int width, int height, int bpp, const std::uint8_t* rows);
  // Moves the pixels, palette and alpha of src into dst, keeping dst's
  // resolution, transparent colour and codec settings.
  static void TakePixels(Image& dst, Image&& src) {
    dst.width_ = src.width_;
    dst.height_ = src.height_;
    dst.bpp_ = src.bpp_;
    dst.stride_ = src.stride_;
    dst.palette_ = std::move(src.palette_);
    dst.bits_ = std::move(src.bits_);
    dst.alpha_ = std::move(src.alpha_);
  }
};

namespace internal {

// Bytes per DIB row, 0 when the size is not acceptable.
std::size_t DibStride(std::int64_t width, int bpp);
bool SizeAcceptable(std::int64_t width, std::int64_t height);

// Pixel value as stored: the palette index, or 0x00RRGGBB for 24 bits.
std::uint32_t GetRaw(const Image& img, int x, int y);
void SetRaw(Image& img, int x, int y, std::uint32_t value);

// The palette entry nearest to a colour (squared distance).
int NearestIndex(const std::vector<Rgb>& palette, Rgb c);

// Loads a DIB whose header starts at `header` (size bytes available from
// there); pixelOffset, when not 0, is where the rows start, counted from
// header (BMP files say so in their file header).
bool LoadDib(const std::uint8_t* header, std::size_t size, std::size_t pixelOffset, Image& out);

bool DecodeBmp(const std::uint8_t* data, std::size_t size, Image& out);
bool EncodeBmp(const Image& img, std::vector<std::uint8_t>& out);
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Image& out);
bool EncodeJpeg(const Image& img, std::vector<std::uint8_t>& out);
bool DecodePng(const std::uint8_t* data, std::size_t size, Image& out);
bool EncodePng(const Image& img, std::vector<std::uint8_t>& out);
bool DecodeGif(const std::uint8_t* data, std::size_t size, Image& out);
bool EncodeGif(const Image& img, std::vector<std::uint8_t>& out);
bool EncodeTiff(const Image& img, std::vector<std::uint8_t>& out);

// A resolution read from a file, rounded; 0 (ignored) when not positive,
// and at most the kit's limit however large the file's value.
inline int ClampDpi(double dpi) {
  if (!(dpi >= 0.5)) return 0;
  return dpi > Image::kMaxDpi ? Image::kMaxDpi : static_cast<int>(dpi + 0.5);
}
// Dots per inch from dots per metre and back, rounded.
inline int DpiFromPerMetre(double perMetre) { return ClampDpi(perMetre * 0.0254); }
inline std::uint32_t PerMetreFromDpi(int dpi) {
  const double perMetre = dpi / 0.0254 + 0.5;
  return perMetre <= 0 ? 0 : perMetre >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(perMetre);
}

}  // namespace internal
}  // namespace imagekit
