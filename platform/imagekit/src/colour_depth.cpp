// Colour-depth changes: grey, deeper palettes, 1 bit and octree reduction.
#include <algorithm>

#include "image_access.h"
#include "imagekit/octree_quantizer.h"

namespace imagekit {

using internal::GetRaw;
using internal::SetRaw;

// Replaces the pixels with 8-bit grey. Create's 8-bit palette is the identity ramp, so a luminance
// can be stored directly as the pixel's index.
bool Image::GrayScale() {
  if (!IsValid()) return false;
  Image result;
  if (!result.Create(width_, height_, 8)) return false;  // grey ramp palette
  // Rows are read in place: a page scan has millions of pixels. Indices
  // past the palette's end read as black, as GetPixelColor gives them.
  std::uint8_t grey[256] = {};
  // The luminance is worked out once per palette entry, so indexed pixels need just a table
  // lookup.
  if (bpp_ <= 8)
    for (std::size_t i = 0; i < palette_.size() && i < 256; ++i) grey[i] = Luminance(palette_[i]);
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* row = result.Row(y);
    const std::uint8_t* src = Row(y);
    if (bpp_ == 24) {
      for (int x = 0; x < width_; ++x, src += 3)
        row[x] = Luminance(Rgb::Of(src[2], src[1], src[0]));
    } else if (bpp_ == 8) {
      for (int x = 0; x < width_; ++x) row[x] = grey[src[x]];
    } else {
      for (int x = 0; x < width_; ++x) row[x] = grey[(src[x >> 3] >> (7 - (x & 7))) & 1];
    }
  }
  // The size is unchanged, so the alpha plane still fits pixel for pixel and moves over without a
  // copy.
  ImageAccess::Alpha(result) = std::move(alpha_);
  ImageAccess::TakePixels(*this, std::move(result));
  return true;
}

// Only widens: a depth at or below the present one succeeds and changes nothing. Going to 8 bits
// keeps the raw indices and palette, going to 24 looks up each pixel's colour.
bool Image::IncreaseBpp(int bpp) {
  if (!IsValid() || (bpp != 8 && bpp != 24)) return false;
  if (bpp <= bpp_) return true;
  Image result;
  if (!result.Create(width_, height_, bpp)) return false;
  if (bpp == 8) result.SetPalette(palette_);  // the same entries, one byte per index
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      if (bpp == 8)
        SetRaw(result, x, y, GetRaw(*this, x, y));
      else
        result.SetPixelColor(x, y, GetPixelColor(x, y));
    }
  ImageAccess::Alpha(result) = std::move(alpha_);
  ImageAccess::TakePixels(*this, std::move(result));
  return true;
}

// Pixels at least as bright as level turn white. The new image starts as all zeros, so black
// pixels need no write; level 0 makes the whole image white.
bool Image::Threshold(std::uint8_t level) {
  if (!IsValid()) return false;
  Image result;
  if (!result.Create(width_, height_, 1)) return false;  // index 0 black, 1 white
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (Luminance(GetPixelColor(x, y)) >= level) SetRaw(result, x, y, 1);
  ImageAccess::Alpha(result) = std::move(alpha_);
  ImageAccess::TakePixels(*this, std::move(result));
  return true;
}

// Each pixel becomes black or white, and the grey it gained or lost is shared among the neighbours
// not yet visited: 7/16 right, 3/16, 5/16 and 1/16 below.
bool Image::DitherFloydSteinberg() {
  if (!IsValid()) return false;
  Image result;
  if (!result.Create(width_, height_, 1)) return false;
  // Errors in 1/16 units for this row and the next.
  std::vector<int> current(static_cast<std::size_t>(width_) + 2, 0), next(current.size(), 0);
  for (int y = 0; y < height_; ++y) {
    std::fill(next.begin(), next.end(), 0);
    for (int x = 0; x < width_; ++x) {
      // Cell x + 1 belongs to pixel x. The spare cell at each end takes the error pushed past the
      // edges, so no bounds check is needed.
      const int value = Luminance(GetPixelColor(x, y)) * 16 + current[static_cast<std::size_t>(x) + 1];
      const int chosen = value >= 128 * 16 ? 255 * 16 : 0;
      if (chosen) SetRaw(result, x, y, 1);
      // Luminance 100 gives 1600, below 2048, so black with error 100. The right neighbour
      // receives 700; if it is also 100, its 2300 turns white and passes on -111.
      const int error = (value - chosen) / 16;
      current[static_cast<std::size_t>(x) + 2] += error * 7;
      next[static_cast<std::size_t>(x)] += error * 3;
      next[static_cast<std::size_t>(x) + 1] += error * 5;
      next[static_cast<std::size_t>(x) + 2] += error * 1;
    }
    std::swap(current, next);
  }
  ImageAccess::Alpha(result) = std::move(alpha_);
  ImageAccess::TakePixels(*this, std::move(result));
  return true;
}

// Two passes: the first feeds the colours to the tree, the second maps each pixel to its palette
// index.
bool Image::QuantizeOctree(int maxColours, int colourBits) {
  if (!IsValid() || maxColours < 2 || maxColours > 256 || colourBits < 1 || colourBits > 8) return false;
  // Few enough colours already: the palette stays exact and a 1-bit image is just widened to 8
  // bits.
  if (bpp_ <= 8 && palette_.size() <= static_cast<std::size_t>(maxColours)) return IncreaseBpp(8);
  // A transparent colour keeps an exact entry of its own (the last), so
  // that merging near colours never makes other pixels transparent or
  // leaves the transparent ones opaque.
  const std::optional<Rgb> reserved = transColor_;
  OctreeQuantizer quantizer(reserved ? maxColours - 1 : maxColours, colourBits);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const Rgb c = GetPixelColor(x, y);
      if (!reserved || !c.SameColour(*reserved)) quantizer.AddColour(c);
    }
  std::vector<Rgb> palette = quantizer.Palette();
  // Empty only when every pixel has the transparent colour. A filler then takes index 0 and the
  // reserved colour index 1.
  if (palette.empty()) palette.push_back(Rgb{});
  const int reservedIndex = reserved ? static_cast<int>(palette.size()) : -1;
  if (reserved) palette.push_back(Rgb::Of(reserved->red, reserved->green, reserved->blue));
  Image result;
  if (!result.Create(width_, height_, 8)) return false;
  result.SetPalette(palette);
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* row = result.Row(y);
    for (int x = 0; x < width_; ++x) {
      const Rgb c = GetPixelColor(x, y);
      row[x] = static_cast<std::uint8_t>(reserved && c.SameColour(*reserved) ? reservedIndex : quantizer.IndexOf(c));
    }
  }
  ImageAccess::Alpha(result) = std::move(alpha_);
  ImageAccess::TakePixels(*this, std::move(result));
  return true;
}

}  // namespace imagekit
