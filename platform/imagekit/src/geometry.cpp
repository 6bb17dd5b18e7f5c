// Flips, quarter turns, crops and pastes.
#include <algorithm>

#include "image_access.h"

namespace imagekit {

using internal::GetRaw;
using internal::SetRaw;

namespace {

// Builds a new image of the given size whose pixel (x, y) comes from the
// source pixel that map(x, y) names; alpha follows the pixels.
template <typename Map>
bool Remap(Image& img, int width, int height, Map map) {
  Image result;
  if (!result.Create(width, height, img.Bpp())) return false;
  if (img.Bpp() <= 8) result.SetPalette(img.Palette());
  const bool alpha = img.HasAlpha();
  if (alpha) result.AlphaCreate();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int sx, sy;
      map(x, y, sx, sy);
      SetRaw(result, x, y, GetRaw(img, sx, sy));
      if (alpha) result.AlphaSet(x, y, img.AlphaGet(sx, sy));
    }
  ImageAccess::TakePixels(img, std::move(result));
  return true;
}

}  // namespace

bool Image::Flip() {
  if (!IsValid()) return false;
  for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(Row(top), Row(top) + stride_, Row(bottom));
    if (HasAlpha())
      std::swap_ranges(ImageAccess::AlphaRow(*this, top), ImageAccess::AlphaRow(*this, top) + width_,
                       ImageAccess::AlphaRow(*this, bottom));
  }
  return true;
}

bool Image::RotateLeft() {
  if (!IsValid()) return false;
  const int w = width_;
  // The old right column becomes the new top row.
  return Remap(*this, height_, width_, [w](int x, int y, int& sx, int& sy) {
    sx = w - 1 - y;
    sy = x;
  });
}

bool Image::RotateRight() {
  if (!IsValid()) return false;
  const int h = height_;
  // The old left column becomes the new top row, read upwards.
  return Remap(*this, height_, width_, [h](int x, int y, int& sx, int& sy) {
    sx = y;
    sy = h - 1 - x;
  });
}

bool Image::Rotate180() {
  if (!IsValid()) return false;
  const int w = width_, h = height_;
  return Remap(*this, w, h, [w, h](int x, int y, int& sx, int& sy) {
    sx = w - 1 - x;
    sy = h - 1 - y;
  });
}

bool Image::Crop(int left, int top, int right, int bottom) {
  if (!IsValid()) return false;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_);
  bottom = std::min(bottom, height_);
  if (left >= right || top >= bottom) return false;
  return Remap(*this, right - left, bottom - top, [left, top](int x, int y, int& sx, int& sy) {
    sx = x + left;
    sy = y + top;
  });
}

bool Image::Paste(const Image& src, int x0, int y0) {
  if (!IsValid() || !src.IsValid()) return false;
  const bool alpha = HasAlpha();
  for (int y = std::max(0, y0); y < std::min(height_, y0 + src.Height()); ++y)
    for (int x = std::max(0, x0); x < std::min(width_, x0 + src.Width()); ++x) {
      SetPixelColor(x, y, src.GetPixelColor(x - x0, y - y0));
      if (alpha) AlphaSet(x, y, src.AlphaGet(x - x0, y - y0));
    }
  return true;
}

}  // namespace imagekit
