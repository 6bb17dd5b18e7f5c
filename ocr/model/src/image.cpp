/*
 * Holds a raster as rows padded to four bytes and converts between pixel coordinates and packed
 * bits, nibbles, bytes or palette indexes. The creating and copying methods set format, depth and
 * size first, then the stride, then the buffer, because each step depends on the one before. Reads
 * and writes go through the same row layout, but SetPixel takes row then column while GetPixel
 * takes x then y. Reference counts are changed under the owner document's lock when it has one.
 */
#include "ocr/model/image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ocr/model/document.h"
#include "ocr/model/threading.h"

namespace ocr {
namespace {

// One lock number serves the counts of all images that share a threading API, so they wait for
// each other.
constexpr int32_t kImageLock = 7;

int32_t DepthOfFormat(int32_t format) {
  switch (format) {
    case kFormatBilevel:
      return 1;
    case kFormatGrey:
      return 8;
    case kFormatColour:
      return 32;
    default:
      return 8;
  }
}

// Holds the lock for one scope. An image without an owner or threading API is counted without
// locking.
class ImageLock {
 public:
  explicit ImageLock(const OImage* image)
      : api_(image->owner && image->owner->threading ? image->owner->threading : nullptr) {
    if (api_) api_->Lock(kImageLock);
  }
  ~ImageLock() {
    if (api_) api_->Unlock(kImageLock);
  }

 private:
  OMultiThreadedAPI* api_;
};

}  // namespace

// Rounds the packed row up to a multiple of four bytes: 10 one-bit pixels need 2 bytes and get 4,
// and 5 pixels of 24 bits need 15 and get 16. An unsupported depth gives 0.
int32_t StrideFor(int32_t w, int32_t bpp) {
  switch (bpp) {
    case 1:
      return ((w + 7) / 8 + 3) / 4 * 4;
    case 4:
      return ((w + 1) / 2 + 3) / 4 * 4;
    case 8:
      return (w + 3) / 4 * 4;
    case 24:
      return (3 * w + 3) / 4 * 4;
    case 32:
      return 4 * w;
    default:
      return 0;
  }
}

OImage::OImage(ODocument* owner_document) : owner(owner_document) {}

OImage::~OImage() = default;

// Width and depth must be final before this call, and it must come before AllocatePixels.
int32_t OImage::CalcStride() {
  stride = StrideFor(width, bitsPerPixel);
  return stride;
}

void OImage::AllocatePixels() {
  // The spare byte lets code that reads a byte or word ahead run past the last pixel. The old
  // buffer is dropped only once the new one exists.
  std::vector<uint8_t> fresh(PixelBytes() + 1, 0);
  pixels.swap(fresh);
}

// A template overrides the requested format and supplies depth and palette, but none of its pixels
// are copied.
void OImage::Create(int32_t new_format, const OImage* templ, int32_t w, int32_t h, OColor fill) {
  if (templ) {
    format = templ->format;
    bitsPerPixel = templ->bitsPerPixel;
    palette = templ->palette;
  } else {
    format = (new_format >= kFormatBilevel && new_format <= kFormatColour) ? new_format : kFormatGrey;
    // An unknown format gets depth 8, which agrees with the fallback to grey above.
    bitsPerPixel = DepthOfFormat(new_format);
  }
  modified = 0;
  width = w;
  height = h;
  CalcStride();
  FreePixels();
  if (bitsPerPixel <= 8 && !templ) {
    // Grey levels as the palette; a fresh image starts from an empty one.
    palette.clear();
    const int32_t entries = 1 << bitsPerPixel;
    for (int32_t i = 0; i < entries; ++i) {
      const auto v = static_cast<uint8_t>(i);
      palette.push_back(OColor{v, v, v, kColorRgb});
    }
  }
  AllocatePixels();
  constructionMarker = 0;
  swapped = 0;
  // Without a fill colour the pixels stay at the zeros AllocatePixels wrote.
  if (fill.kind == kColorUnset || height <= 0 || stride <= 0) return;

  uint8_t* row = pixels.data();
  if (format == kFormatColour && bitsPerPixel == 32) {
    const uint8_t b = fill.blue;
    const uint8_t g = fill.kind == kColorRgb ? fill.green : fill.blue;
    const uint8_t r = fill.kind == kColorRgb ? fill.red : fill.blue;
    for (int32_t x = 0; x < width; ++x) {
      row[4 * x] = b;
      row[4 * x + 1] = g;
      row[4 * x + 2] = r;
      row[4 * x + 3] = 0;
    }
  } else if (format == kFormatColour && bitsPerPixel == 24) {
    const uint8_t triple[3] = {fill.blue, fill.green, fill.red};
    // The pattern runs through the padding too; each row starts again at blue because whole rows
    // are copied from the first.
    for (int32_t offset = 0; offset < stride; ++offset) row[offset] = triple[offset % 3];
  } else if (format == kFormatColour && bitsPerPixel == 8) {
    // The index starts at 0 because the search leaves it alone when the palette is empty.
    int32_t index = 0;
    FindNearestPaletteIndex(fill, &index);
    std::memset(row, index, stride);
  } else if (format == kFormatGrey && bitsPerPixel == 8) {
    std::memset(row, fill.ToGray(), stride);
  } else if (format == kFormatBilevel && bitsPerPixel == 1) {
    if (palette.empty()) return;
    int32_t index = 0;
    FindNearestPaletteIndex(fill, &index);
    // Eight pixels share a byte, so palette entry 1 becomes all bits set and entry 0 all clear.
    std::memset(row, index == 1 ? 255 : 0, stride);
  } else {
    return;
  }
  for (int32_t y = 1; y < height; ++y) std::memcpy(Row(y), row, stride);
}

// Expects rows from the top, already padded as StrideFor pads them; extra bytes at the end are
// ignored. The buffer must not point into this image's own pixels, which are freed before the
// copy.
int32_t OImage::CreateFromBuffer(int32_t w, int32_t h, const uint8_t* buffer, size_t length, int32_t bpp) {
  // Everything is checked before the image changes, so a refused buffer
  // leaves the old image whole.
  if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) return -1;
  if (w <= 0 || h <= 0 || !buffer) return -1;
  const int32_t new_stride = StrideFor(w, bpp);
  // Multiplying as size_t keeps large images from overflowing 32 bits. A 24-bit image of 10 by 3
  // has a stride of 32 and needs 96 bytes.
  const size_t needed = static_cast<size_t>(new_stride) * static_cast<size_t>(h);
  if (length < needed) return -1;
  format = bpp == 1 ? kFormatBilevel : bpp == 8 ? kFormatGrey : kFormatColour;
  bitsPerPixel = bpp;
  width = w;
  height = h;
  stride = new_stride;
  AllocatePixels();
  std::memcpy(pixels.data(), buffer, needed);
  modified = 0;
  constructionMarker = 0;
  swapped = 0;
  return 0;
}

// Owner and reference count stay those of this image; only the picture is taken over.
void OImage::CopyFrom(const OImage& source) {
  if (&source == this) return;
  format = source.format;
  bitsPerPixel = source.bitsPerPixel;
  palette = source.palette;
  stride = source.stride;
  width = source.width;
  height = source.height;
  pixels = source.pixels;
  // Restores the spare byte when the source buffer came without one.
  if (pixels.size() < PixelBytes() + 1) pixels.resize(PixelBytes() + 1, 0);
  modified = 0;
  constructionMarker = 0;
  swapped = 0;
}

// Returns 255 on success and 0 on refusal, with this image unchanged. Edges are inclusive, so left
// 3 and right 7 give width 5. Copying from itself is refused because allocating would free the
// rows being read.
uint8_t OImage::CopyRect(const ORect& rect, const OImage& source) {
  const int32_t depth = source.bitsPerPixel;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) return 0;
  // A rectangle outside the source would read beyond its rows.
  if (!ORect::IsValid(rect) || rect.left < 0 || rect.top < 0 || rect.right >= source.width ||
      rect.bottom >= source.height || !source.HasPixels() || &source == this)
    return 0;
  format = source.format;
  bitsPerPixel = depth;
  palette = source.palette;
  width = rect.right - rect.left + 1;
  height = rect.bottom - rect.top + 1;
  CalcStride();
  AllocatePixels();
  modified = 0;
  constructionMarker = 0;
  swapped = 0;

  int32_t first_byte = 0;
  int32_t bit_offset = 0;
  switch (depth) {
    case 1:
      // Column 13 starts in byte 1 at bit 5, counted from the top bit.
      first_byte = rect.left / 8;
      bit_offset = rect.left % 8;
      break;
    case 4:
      first_byte = rect.left / 2;
      bit_offset = 4 * (rect.left % 2);
      break;
    case 8:
      first_byte = rect.left;
      break;
    case 24:
      first_byte = 3 * rect.left;
      break;
    default:
      first_byte = 4 * rect.left;
      break;
  }
  const size_t row_bytes = (static_cast<size_t>(width) * depth + 7) / 8;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* src = source.Row(rect.top + y) + first_byte;
    uint8_t* dst = Row(y);
    // A row that starts on a byte boundary needs no shifting.
    if (bit_offset == 0) {
      std::memcpy(dst, src, row_bytes);
      continue;
    }
    // Source bytes past the row's end stay inside the source buffer (its
    // rows are padded and it has a spare byte), and only feed padding bits.
    const size_t available = source.pixels.size() - static_cast<size_t>(src - source.pixels.data());
    for (int32_t i = 0; i < stride; ++i) {
      const uint32_t a = static_cast<size_t>(i) < available ? src[i] : 0;
      const uint32_t b = static_cast<size_t>(i) + 1 < available ? src[i + 1] : 0;
      // Each target byte joins the tail of one source byte to the head of the next: with offset 5,
      // the low 3 bits of a move to the top and the high 5 bits of b fill the rest.
      dst[i] = static_cast<uint8_t>(((a << bit_offset) | (b >> (8 - bit_offset))) & 0xFF);
    }
  }
  return 255;
}

// Turns nibble indexes into direct levels: 8-bit grey if the palette holds only greys, otherwise
// 32-bit colour. The work is done in a second image because the old pixels and palette are still
// being read.
int32_t OImage::ExpandFrom4Bit() {
  if (bitsPerPixel != 4) return -1;
  bool grey = true;
  for (const OColor& c : palette) grey = grey && c.SameChannels(OColor{c.blue, c.blue, c.blue, c.kind});
  OImage wide(owner);
  wide.Create(grey ? kFormatGrey : kFormatColour, nullptr, width, height, OColor());
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) wide.SetPixel(y, x, GetPixel(x, y));
  format = wide.format;
  bitsPerPixel = wide.bitsPerPixel;
  stride = wide.stride;
  palette = wide.palette;
  pixels.swap(wide.pixels);
  return 0;
}

// Coordinates are not checked here, so callers must keep them inside the image.
OColor OImage::GetOtherPixel(int32_t x, int32_t y) const {
  const uint8_t* row = Row(y);
  switch (format) {
    case kFormatBilevel:
      // The leftmost pixel is the top bit: x = 10 reads byte 1 with mask 0x20.
      return OColor::Grey((row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0);
    case kFormatGrey:
      return OColor::Grey(row[x]);
    case kFormatColour:
      switch (bitsPerPixel) {
        case 32:
          return OColor{row[4 * x], row[4 * x + 1], row[4 * x + 2], kColorRgb};
        case 24:
          return OColor{row[3 * x], row[3 * x + 1], row[3 * x + 2], kColorRgb};
        case 8:
          // An index beyond the palette yields a default colour instead of reading past its end.
          return row[x] < palette.size() ? palette[row[x]] : OColor();
        case 4: {
          // Even columns sit in the high nibble, odd ones in the low.
          const uint8_t index = (x % 2) == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
          return index < palette.size() ? palette[index] : OColor();
        }
        default:
          return OColor();
      }
    default:
      return OColor();
  }
}

void OImage::SetPixel(int32_t row_index, int32_t column, OColor c) {
  modified = 255;
  const uint8_t v = c.ToGray();
  uint8_t* row = Row(row_index);
  switch (format) {
    case kFormatBilevel: {
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (column % 8));
      // One-bit pixels split at mid grey: 127 clears the bit, 128 sets it.
      if (v >= 128) {
        row[column / 8] |= bit;
      } else {
        row[column / 8] &= static_cast<uint8_t>(~bit);
      }
      break;
    }
    case kFormatGrey:
      row[column] = v;
      break;
    case kFormatColour:
      if (bitsPerPixel == 32) {
        uint8_t* p = row + 4 * column;
        p[0] = c.blue;
        p[1] = c.green;
        p[2] = c.red;
        p[3] = 0;
      } else if (bitsPerPixel == 24) {
        uint8_t* p = row + 3 * column;
        p[0] = c.blue;
        p[1] = c.green;
        p[2] = c.red;
      } else if (bitsPerPixel == 8) {
        int32_t index = 0;
        // With an empty palette there is no index to store, so the pixel keeps its old value.
        if (FindNearestPaletteIndex(c, &index) == 0) row[column] = static_cast<uint8_t>(index);
      }
      break;
    default:
      break;
  }
}

// Distance is the sum of the three channel differences, and a tie keeps the earlier entry. Against
// black and white, a grey of 128 scores 384 and 381, so white wins. An empty palette returns -1
// without touching the index.
int32_t OImage::FindNearestPaletteIndex(OColor c, int32_t* index) const {
  if (palette.empty()) return -1;
  int best = -1;
  int best_distance = 0;
  for (size_t i = 0; i < palette.size(); ++i) {
    const OColor& p = palette[i];
    const int d =
        std::abs(int{p.blue} - int{c.blue}) + std::abs(int{p.green} - int{c.green}) + std::abs(int{p.red} - int{c.red});
    if (best < 0 || d < best_distance) {
      best = static_cast<int>(i);
      best_distance = d;
    }
  }
  if (index) *index = best;
  return 0;
}

void OImage::AddRef(OImage* image) {
  if (!image) return;
  ImageLock hold(image);
  ++image->refCount;
}

int32_t OImage::Release(OImage* image) {
  if (!image) return 0;
  int32_t left;
  {
    ImageLock hold(image);
    // The new count is kept in a local because another thread may change the field once the lock
    // is dropped.
    left = --image->refCount;
  }
  if (left <= 0) {
    // Runs after the lock's scope has ended, so the destructor does not execute under it. The
    // image must come from new, and a caller that gets 0 must not use it again.
    delete image;
    return 0;
  }
  return left;
}

}  // namespace ocr
