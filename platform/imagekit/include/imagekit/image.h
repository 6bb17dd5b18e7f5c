#pragma once
// The image kit: one raster image held as a device-independent bitmap (DIB),
// with an optional alpha plane, a transparent colour and codec settings.
//
// Pixels are 1 or 8 bits per pixel with a palette, or 24 bits stored blue,
// green, red. Rows are kept as a DIB keeps them (bottom row first, each padded
// to 4 bytes) so that DibBlock() is a straight copy, but every coordinate in
// this interface counts rows from the TOP of the picture.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace imagekit {

// Largest image the kit creates or decodes, in pixels: a letter page
// scanned at 600 dpi (34 million) fits.
constexpr std::uint64_t kMaxPixels = 100'000'000;

// The kit's type numbers (the system stores them; keep the values).
enum class ImageType : int { Unknown = 0, Bmp = 1, Gif = 2, Jpeg = 3, Png = 4, Tiff = 6 };

// A palette entry or colour, in DIB byte order.
struct Rgb {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  std::uint8_t reserved = 0;
  static Rgb Of(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Rgb{b, g, r, 0}; }
  bool SameColour(const Rgb& o) const { return red == o.red && green == o.green && blue == o.blue; }
};

// JPEG encoder options, combinable.
enum JpegOption : unsigned {
  kJpegGrey = 0x4,           // encode one grey component
  kJpegOptimize = 0x8,       // optimised Huffman tables
  kJpegProgressive = 0x10,
  kJpegSubsample444 = 0x2000,  // no chroma subsampling
};

// TIFF compression codes (the TIFF tag values).
enum class TiffCompression : int { None = 1, Group4 = 4, Lzw = 5 };

// The cubics are Mitchell and Netravali's: Catmull-Rom (B = 0, C = 1/2)
// keeps the exact edges of a two-level image steep; Mitchell's own B = C =
// 1/3 overshoots far less next to the noise of a grey scan.
enum class ResampleFilter { Bilinear, Lanczos, CatmullRom, Mitchell };

class Image {
 public:
  Image() = default;

  // A blank image (all bits 0). 1-bit images get a black/white palette and
  // 8-bit images a grey ramp. False for other depths or sizes beyond kMaxPixels.
  bool Create(int width, int height, int bitsPerPixel);
  // A copy of a DIB block: BITMAPINFOHEADER (biSize 40), palette, pixel rows.
  // Accepts 1, 4, 8, 24 and 32 bits uncompressed; 4 bits become 8, 32 bits
  // become 24 with the fourth byte dropped. Top-down DIBs are accepted.
  bool CreateFromDib(const std::uint8_t* dib, std::size_t size);
  // Decodes a file held in memory. Type Unknown recognises the format from
  // the data. TIFF reads the first page. On failure the image is left empty.
  bool Decode(const std::uint8_t* data, std::size_t size, ImageType type);
  // Encodes into out (replaced). BMP is a complete file with its file header.
  bool Encode(ImageType type, std::vector<std::uint8_t>& out) const;

  bool IsValid() const { return width_ > 0; }
  void Destroy() { *this = Image(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Bpp() const { return bpp_; }
  std::size_t Stride() const { return stride_; }

  // The DIB as one block: header, palette (one 4-byte entry per colour used)
  // and the pixel rows, bottom row first.
  std::vector<std::uint8_t> DibBlock() const;

  // Row y counted from the top, in the DIB's pixel layout.
  std::uint8_t* Row(int y);
  const std::uint8_t* Row(int y) const;

  // Palette of 1- and 8-bit images (empty for 24 bits).
  const std::vector<Rgb>& Palette() const { return palette_; }
  bool SetPalette(const std::vector<Rgb>& palette);
  // True when every palette entry (or, for 24 bits, every pixel) has red = green = blue.
  bool IsGrey() const;

  // Pixel access; x and y outside the image give black / do nothing.
  Rgb GetPixelColor(int x, int y) const;
  void SetPixelColor(int x, int y, Rgb colour);
  int GetPixelIndex(int x, int y) const;  // -1 for 24-bit images
  void SetPixelIndex(int x, int y, int index);
  // Sets every pixel to the palette index value (1- and 8-bit images) or
  // every colour channel to value (24-bit images).
  void Clear(std::uint8_t value);

  // Resolution in dots per inch (96 by default), written by every encoder
  // that has a field for it (JPEG's holds at most 65535). Values of 0 or
  // less are ignored; values above 1,000,000 are taken as 1,000,000.
  static constexpr int kMaxDpi = 1'000'000;
  void SetXDpi(int dpi) { xDpi_ = dpi > 0 ? (dpi < kMaxDpi ? dpi : kMaxDpi) : xDpi_; }
  void SetYDpi(int dpi) { yDpi_ = dpi > 0 ? (dpi < kMaxDpi ? dpi : kMaxDpi) : yDpi_; }
  int XDpi() const { return xDpi_; }
  int YDpi() const { return yDpi_; }

  // Alpha plane: one byte per pixel, 255 opaque. Created fully opaque.
  bool HasAlpha() const { return !alpha_.empty(); }
  bool AlphaCreate();
  void AlphaDelete() { alpha_.clear(); }
  void AlphaSet(int x, int y, std::uint8_t value);
  std::uint8_t AlphaGet(int x, int y) const;  // 255 without a plane

  // Transparent colour: pixels of exactly this colour are transparent in
  // PNG and GIF output (PNG tRNS, GIF transparent index).
  void SetTransColor(Rgb colour) { transColor_ = colour; }
  void ClearTransColor() { transColor_.reset(); }
  std::optional<Rgb> TransColor() const { return transColor_; }

  // Codec settings.
  void SetJpegQuality(int quality) { jpegQuality_ = quality < 1 ? 1 : quality > 100 ? 100 : quality; }
  int JpegQuality() const { return jpegQuality_; }
  void SetJpegOptions(unsigned options) { jpegOptions_ = options; }
  unsigned JpegOptions() const { return jpegOptions_; }
  void SetTiffCompression(TiffCompression c) { tiffCompression_ = c; }
  TiffCompression GetTiffCompression() const { return tiffCompression_; }
  // zlib level of PNG output, 0..9; -1 (the default) leaves zlib's own.
  void SetPngCompressionLevel(int level) { pngLevel_ = level < -1 ? -1 : level > 9 ? 9 : level; }
  int PngCompressionLevel() const { return pngLevel_; }
  // False writes every PNG row unfiltered instead of with libpng's choice
  // per row: about twice as fast, for working copies of scanned pages.
  void SetPngRowFilters(bool on) { pngRowFilters_ = on; }
  bool PngRowFilters() const { return pngRowFilters_; }

  // Geometry. Each answers false and leaves the image unchanged on failure.
  bool Flip();         // top to bottom
  bool RotateLeft();   // a quarter turn anticlockwise
  bool RotateRight();  // a quarter turn clockwise
  bool Rotate180();
  // Keeps columns [left, right) and rows [top, bottom), rows from the top.
  bool Crop(int left, int top, int right, int bottom);
  // Copies src into this image with its top-left corner at (x, y); parts
  // outside are cut. Colours are converted to this image's depth.
  bool Paste(const Image& src, int x, int y);
  bool Resample(int newWidth, int newHeight, ResampleFilter filter);
  // What a copy of this image would become by Resample, made into out
  // (another image) without copying the pixels first; out is left
  // unchanged on failure.
  bool ResampleTo(int newWidth, int newHeight, ResampleFilter filter, Image* out) const;

  // Colour depth.
  bool GrayScale();         // 8-bit grey ramp; a 1-bit image becomes 8 bits too
  bool IncreaseBpp(int bpp);  // to 8 or 24; never reduces
  // 1 bit: pixels with luminance >= level become white, others black.
  bool Threshold(std::uint8_t level);
  // 1 bit by Floyd-Steinberg error diffusion of the luminance.
  bool DitherFloydSteinberg();
  // 8 bits with an octree palette of at most maxColours colours built from
  // colourBits bits per channel. A transparent colour keeps an exact entry.
  bool QuantizeOctree(int maxColours = 256, int colourBits = 7);

 private:
  friend class ImageAccess;
  // The resampled pixels, palette and alpha, into result.
  bool ResamplePixels(int newWidth, int newHeight, ResampleFilter filter, Image* result) const;
  int width_ = 0;
  int height_ = 0;
  int bpp_ = 0;
  std::size_t stride_ = 0;
  std::vector<Rgb> palette_;
  std::vector<std::uint8_t> bits_;   // bottom row first
  std::vector<std::uint8_t> alpha_;  // top row first, width * height
  int xDpi_ = 96;
  int yDpi_ = 96;
  std::optional<Rgb> transColor_;
  int jpegQuality_ = 90;
  unsigned jpegOptions_ = 0;
  TiffCompression tiffCompression_ = TiffCompression::Lzw;
  int pngLevel_ = -1;
  bool pngRowFilters_ = true;
};

// Luminance of a colour (ITU-R BT.601 weights), as the grey conversions use it.
inline std::uint8_t Luminance(Rgb c) {
  return static_cast<std::uint8_t>((299u * c.red + 587u * c.green + 114u * c.blue + 500u) / 1000u);
}

}  // namespace imagekit
