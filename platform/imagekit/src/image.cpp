/*
 * Implements the image's storage and pixel access, and the way in and out of encoded formats.
 * Pixels are 1-, 8- or 24-bit rows kept as in a DIB: bottom row first, each padded to four bytes,
 * while alpha is a separate top-down plane. GetRaw and SetRaw work on stored values without bounds
 * checks; the public pixel methods check coordinates first and then use them. Decode picks a codec
 * by type or by signature and replaces the image only with a complete result. Indexed images must
 * keep their indices inside the palette, which several methods here enforce.
 */
#include "imagekit/image.h"

#include <algorithm>
#include <cstring>

#include "image_access.h"
#include "imagekit/multipage_tiff.h"

namespace imagekit {
namespace internal {

// Dividing the limit by the width avoids a product that could overflow. Zero and negative sizes
// are refused.
bool SizeAcceptable(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return false;
  const auto w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
  return w <= kMaxPixels && h <= kMaxPixels / w;
}

// Bytes per row, rounded up to a multiple of four; 0 for a width out of range. Three 24-bit pixels
// need 72 bits: (72 + 31) / 32 * 4 = 12 bytes.
std::size_t DibStride(std::int64_t width, int bpp) {
  if (width <= 0 || width > static_cast<std::int64_t>(kMaxPixels)) return 0;
  return static_cast<std::size_t>((static_cast<std::uint64_t>(width) * static_cast<unsigned>(bpp) + 31) / 32 * 4);
}

// Gives the palette index at 1 or 8 bits, or the colour as 0xRRGGBB at 24. The coordinates must be
// inside the image.
std::uint32_t GetRaw(const Image& img, int x, int y) {
  const std::uint8_t* row = img.Row(y);
  switch (img.Bpp()) {
    // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 8: return row[x];
    default: {
      const std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
      return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
    }
  }
}

// The counterpart of GetRaw, with the same value format and precondition. At 1 bit only the lowest
// bit of value counts, and the other seven pixels of the byte are kept.
void SetRaw(Image& img, int x, int y, std::uint32_t value) {
  std::uint8_t* row = img.Row(y);
  switch (img.Bpp()) {
    case 1: {
      const auto mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<std::uint8_t>(value & 1 ? row[x >> 3] | mask : row[x >> 3] & ~mask);
      break;
    }
    case 8: row[x] = static_cast<std::uint8_t>(value); break;
    default: {
      std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
      p[0] = static_cast<std::uint8_t>(value);
      p[1] = static_cast<std::uint8_t>(value >> 8);
      p[2] = static_cast<std::uint8_t>(value >> 16);
    }
  }
}

// Compares squared RGB distances. The lowest index wins a tie, an exact match ends the search, and
// an empty palette yields 0.
int NearestIndex(const std::vector<Rgb>& palette, Rgb c) {
  int best = 0;
  long bestDistance = -1;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const long dr = palette[i].red - c.red, dg = palette[i].green - c.green, db = palette[i].blue - c.blue;
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return best;
}

namespace {

std::uint32_t U32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

// Checks all sizes against the buffer before any pixel is read, then builds the image apart, so
// out is untouched on failure. A pixelOffset of 0 means that the rows directly follow the palette.
bool LoadDib(const std::uint8_t* header, std::size_t size, std::size_t pixelOffset, Image& out) {
  if (size < 40) return false;
  const std::uint32_t headerSize = U32(header);
  // Longer headers are accepted: the fields used here lie in the first 40 bytes, and the palette
  // starts after the stated size.
  if (headerSize < 40 || headerSize > size) return false;
  const auto width = static_cast<std::int32_t>(U32(header + 4));
  const auto rawHeight = static_cast<std::int32_t>(U32(header + 8));
  const int bpp = U16(header + 14);
  const std::uint32_t compression = U32(header + 16);
  const std::uint32_t xPerMetre = U32(header + 24), yPerMetre = U32(header + 28);
  std::uint32_t colours = U32(header + 32);
  if (compression != 0 || rawHeight == INT32_MIN) return false;  // only uncompressed rows
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  // A negative height marks rows stored from the top down.
  const bool topDown = rawHeight < 0;
  const std::int64_t height = topDown ? -static_cast<std::int64_t>(rawHeight) : rawHeight;
  if (!SizeAcceptable(width, height)) return false;
  // A count of 0 stands for the full palette, and a count too large is cut to it: 16 entries at 4
  // bits, 256 at 8.
  if (bpp <= 8 && (colours == 0 || colours > (1u << bpp))) colours = 1u << bpp;
  if (bpp > 8) colours = 0;
  const std::size_t paletteOffset = headerSize;
  if (paletteOffset + static_cast<std::size_t>(colours) * 4 > size) return false;
  const std::size_t rowsOffset = pixelOffset ? pixelOffset : paletteOffset + static_cast<std::size_t>(colours) * 4;
  const std::size_t srcStride = DibStride(width, bpp);
  // Counts the whole rows that fit in the remaining bytes, which avoids multiplying height by
  // stride.
  if (rowsOffset > size || srcStride == 0 || (size - rowsOffset) / srcStride < static_cast<std::uint64_t>(height))
    return false;

  Image img;
  // The image has no 4- or 32-bit form, so these are widened to 8 and narrowed to 24.
  const int targetBpp = bpp == 4 ? 8 : bpp == 32 ? 24 : bpp;
  // Bottom-up rows of the kit's own depths are already stored as the
  // image keeps them: one copy of the block.
  const bool sameLayout = !topDown && bpp == targetBpp;
  if (sameLayout ? !ImageAccess::CreateFromRows(img, width, static_cast<int>(height), bpp, header + rowsOffset)
                 : !img.Create(width, static_cast<int>(height), targetBpp))
    return false;
  if (bpp <= 8) {
    std::vector<Rgb> palette(colours);
    for (std::uint32_t i = 0; i < colours; ++i) {
      const std::uint8_t* e = header + paletteOffset + i * 4;
      palette[i] = Rgb{e[0], e[1], e[2], 0};
    }
    // This runs before the loop below copies the rows, so the loop has to check 8-bit indices
    // itself.
    img.SetPalette(palette);
  }
  for (std::int64_t y = 0; y < height; ++y) {
    // Row y from the top is stored last-first unless the DIB is top-down.
    const std::int64_t storedRow = topDown ? y : height - 1 - y;
    const std::uint8_t* src = header + rowsOffset + static_cast<std::size_t>(storedRow) * srcStride;
    std::uint8_t* dst = img.Row(static_cast<int>(y));
    if (bpp == 4) {
      for (int x = 0; x < width; ++x) {
        // The high half of a byte is the left pixel: 0x3A gives 3, then 10.
        std::uint8_t v = static_cast<std::uint8_t>(x & 1 ? src[x / 2] & 0x0F : src[x / 2] >> 4);
        dst[x] = v < colours ? v : 0;
      }
    } else if (bpp == 32) {
      // Keeps blue, green and red and drops the fourth byte.
      for (int x = 0; x < width; ++x) std::memcpy(dst + x * 3, src + x * 4, 3);
    } else {
      // Source and image have the same depth here, hence the same stride.
      std::memcpy(dst, src, img.Stride());
      if (bpp == 8)  // an index beyond the palette would read past it later
        for (int x = 0; x < width; ++x)
          if (dst[x] >= colours) dst[x] = 0;
    }
  }
  // Zero means that no resolution was recorded, so the image keeps the one it has.
  if (xPerMetre) img.SetXDpi(DpiFromPerMetre(xPerMetre));
  if (yPerMetre) img.SetYDpi(DpiFromPerMetre(yPerMetre));
  out = std::move(img);
  return true;
}

}  // namespace internal

using internal::GetRaw;
using internal::SetRaw;

// Takes over rows already in the image's layout: bottom-up and padded to the stride. rows must
// hold stride times height bytes. Creating a single row sets stride and palette without
// zero-filling a buffer that is overwritten at once, so the full size has to be checked
// separately.
bool ImageAccess::CreateFromRows(Image& i, int width, int height, int bpp, const std::uint8_t* rows) {
  if (!internal::SizeAcceptable(width, height) || !i.Create(width, 1, bpp)) return false;
  i.height_ = height;
  i.bits_.assign(rows, rows + i.stride_ * static_cast<std::size_t>(height));
  return true;
}

// Arguments are checked first, so a refused call leaves the old image intact. On success pixels
// are zero, alpha and transparent colour are gone, and the resolution is kept.
bool Image::Create(int width, int height, int bitsPerPixel) {
  if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24) return false;
  if (!internal::SizeAcceptable(width, height)) return false;
  width_ = width;
  height_ = height;
  bpp_ = bitsPerPixel;
  stride_ = internal::DibStride(width, bitsPerPixel);
  bits_.assign(stride_ * static_cast<std::size_t>(height), 0);
  alpha_.clear();
  transColor_.reset();
  palette_.clear();
  if (bpp_ == 1) palette_ = {Rgb::Of(0, 0, 0), Rgb::Of(255, 255, 255)};
  if (bpp_ == 8)
    for (int i = 0; i < 256; ++i) palette_.push_back(Rgb::Of(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)));
  return true;
}

bool Image::CreateFromDib(const std::uint8_t* dib, std::size_t size) {
  if (!dib) return false;
  return internal::LoadDib(dib, size, 0, *this);
}

namespace {

// Each test checks the length before reading the bytes. A bare DIB is recognised only with a
// 40-byte header; one with a longer header has to be passed with its type given.
ImageType Sniff(const std::uint8_t* d, std::size_t n) {
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return ImageType::Bmp;
  if (n >= 4 && d[0] == 40 && d[1] == 0 && d[2] == 0 && d[3] == 0) return ImageType::Bmp;  // bare DIB
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return ImageType::Jpeg;
  if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageType::Png;
  if (n >= 4 && std::memcmp(d, "GIF8", 4) == 0) return ImageType::Gif;
  if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0)) return ImageType::Tiff;
  return ImageType::Unknown;
}

}  // namespace

// The old image goes first, so a failed decode leaves none. A type given by the caller is used as
// it is, without looking at the signature.
bool Image::Decode(const std::uint8_t* data, std::size_t size, ImageType type) {
  Destroy();
  if (!data || size == 0) return false;
  if (type == ImageType::Unknown) type = Sniff(data, size);
  Image decoded;
  bool ok = false;
  switch (type) {
    case ImageType::Bmp: ok = internal::DecodeBmp(data, size, decoded); break;
    case ImageType::Jpeg: ok = internal::DecodeJpeg(data, size, decoded); break;
    case ImageType::Png: ok = internal::DecodePng(data, size, decoded); break;
    case ImageType::Gif: ok = internal::DecodeGif(data, size, decoded); break;
    case ImageType::Tiff: ok = DecodeTiffPage(data, size, 0, decoded); break;
    default: break;
  }
  if (ok) *this = std::move(decoded);
  return ok;
}

// out is cleared at the start and again on failure, so callers never receive a partly written
// file.
bool Image::Encode(ImageType type, std::vector<std::uint8_t>& out) const {
  out.clear();
  if (!IsValid()) return false;
  bool ok = false;
  switch (type) {
    case ImageType::Bmp: ok = internal::EncodeBmp(*this, out); break;
    case ImageType::Jpeg: ok = internal::EncodeJpeg(*this, out); break;
    case ImageType::Png: ok = internal::EncodePng(*this, out); break;
    case ImageType::Gif: ok = internal::EncodeGif(*this, out); break;
    case ImageType::Tiff: ok = internal::EncodeTiff(*this, out); break;
    default: break;
  }
  if (!ok) out.clear();
  return ok;
}

// Lays out a 40-byte header, the palette at four bytes an entry, then the rows. With 256 colours
// the rows start at 40 + 1024 = 1064. An invalid image gives an empty block.
std::vector<std::uint8_t> Image::DibBlock() const {
  std::vector<std::uint8_t> out;
  if (!IsValid()) return out;
  const std::size_t colours = palette_.size();
  out.resize(40 + colours * 4 + bits_.size());
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(width_));
  // A positive height declares bottom-up rows, which is how bits_ stores them, so they can be
  // copied unchanged.
  put32(8, static_cast<std::uint32_t>(height_));
  out[12] = 1;  // planes
  out[14] = static_cast<std::uint8_t>(bpp_);
  put32(16, 0);
  put32(20, static_cast<std::uint32_t>(bits_.size()));
  put32(24, internal::PerMetreFromDpi(xDpi_));
  put32(28, internal::PerMetreFromDpi(yDpi_));
  put32(32, static_cast<std::uint32_t>(colours));
  for (std::size_t i = 0; i < colours; ++i) {
    out[40 + i * 4] = palette_[i].blue;
    out[41 + i * 4] = palette_[i].green;
    out[42 + i * 4] = palette_[i].red;
  }
  std::copy(bits_.begin(), bits_.end(), out.begin() + static_cast<std::ptrdiff_t>(40 + colours * 4));
  return out;
}

// Row 0 is the top row and lies last in memory: with height 3 and stride 4 it starts at byte 8. y
// is not checked.
std::uint8_t* Image::Row(int y) { return bits_.data() + static_cast<std::size_t>(height_ - 1 - y) * stride_; }
const std::uint8_t* Image::Row(int y) const {
  return bits_.data() + static_cast<std::size_t>(height_ - 1 - y) * stride_;
}

// Refused for 24-bit images and for an empty or oversized palette, leaving the old one in place.
// Pixels keep their indices, so their colours change with the entries.
bool Image::SetPalette(const std::vector<Rgb>& palette) {
  if (bpp_ > 8 || palette.empty() || palette.size() > (1u << bpp_)) return false;
  palette_ = palette;
  // Indices beyond a shorter palette would read past it.
  if (bpp_ == 8)
    for (int y = 0; y < height_; ++y) {
      std::uint8_t* row = Row(y);
      for (int x = 0; x < width_; ++x)
        if (row[x] >= palette_.size()) row[x] = 0;
    }
  // A 1-bit pixel can still hold 1, so a single entry is doubled to keep both values valid.
  if (bpp_ == 1 && palette_.size() == 1) palette_.push_back(palette_[0]);
  return true;
}

// An indexed image is judged by its whole palette, so a coloured entry makes it false even when no
// pixel uses it.
bool Image::IsGrey() const {
  if (!IsValid()) return false;
  if (bpp_ <= 8)
    return std::all_of(palette_.begin(), palette_.end(),
                       [](const Rgb& c) { return c.red == c.green && c.green == c.blue; });
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* p = Row(y);
    for (int x = 0; x < width_; ++x, p += 3)
      if (p[0] != p[1] || p[1] != p[2]) return false;
  }
  return true;
}

Rgb Image::GetPixelColor(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Rgb{};
  const std::uint32_t v = GetRaw(*this, x, y);
  if (bpp_ <= 8) return v < palette_.size() ? palette_[v] : Rgb{};
  return Rgb::Of(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v));
}

// In an indexed image the colour is replaced by the nearest palette entry; the palette itself
// never grows. Each call may scan the whole palette.
void Image::SetPixelColor(int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  if (bpp_ <= 8)
    SetRaw(*this, x, y, static_cast<std::uint32_t>(internal::NearestIndex(palette_, c)));
  else
    SetRaw(*this, x, y, static_cast<std::uint32_t>(c.red) << 16 | static_cast<std::uint32_t>(c.green) << 8 | c.blue);
}

int Image::GetPixelIndex(int x, int y) const {
  if (bpp_ > 8 || x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
  return static_cast<int>(GetRaw(*this, x, y));
}

void Image::SetPixelIndex(int x, int y, int index) {
  if (bpp_ > 8 || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  if (index < 0 || static_cast<std::size_t>(index) >= palette_.size()) return;
  SetRaw(*this, x, y, static_cast<std::uint32_t>(index));
}

// The value is an index at 8 bits, a black-or-white choice of palette entry by its lowest bit at 1
// bit, and all three channels at 24, which gives a grey.
void Image::Clear(std::uint8_t value) {
  if (bpp_ == 8 && value >= palette_.size()) value = 0;
  if (bpp_ == 1) value = value & 1 ? 0xFF : 0x00;  // every bit is a pixel
  std::fill(bits_.begin(), bits_.end(), value);
}

// A new plane starts fully opaque; an existing one is left as it is.
bool Image::AlphaCreate() {
  if (!IsValid()) return false;
  if (alpha_.empty()) alpha_.assign(static_cast<std::size_t>(width_) * height_, 255);
  return true;
}

void Image::AlphaSet(int x, int y, std::uint8_t value) {
  if (alpha_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Alpha rows run top-down without padding, unlike the pixel rows: at width 5, pixel (2, 3) is
  // byte 17.
  alpha_[static_cast<std::size_t>(y) * width_ + x] = value;
}

std::uint8_t Image::AlphaGet(int x, int y) const {
  // Without a plane, or outside the image, a pixel counts as opaque.
  if (alpha_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return 255;
  return alpha_[static_cast<std::size_t>(y) * width_ + x];
}

}  // namespace imagekit
