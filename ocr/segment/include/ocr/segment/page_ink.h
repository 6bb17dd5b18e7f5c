// The pixel tests of the page scan: every pixel's contrast to the page's
// background, computed once, and half the largest contrast as the line
// between ink (above) and background (below). A pixel exactly at the line
// is neither, and pixels off the image are neither.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ocr/model/geometry.h"

namespace ocr {

class OImage;

class PageInk {
 public:
  PageInk() = default;
  // The largest contrast is taken over `measured` (clipped to the image);
  // `grey` picks GrayDistance, else MaxChannelDistance.
  PageInk(const OImage& image, OColor background, bool grey, const ORect& measured);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  double MaxContrast() const { return maxContrast_; }
  int Contrast(int32_t x, int32_t y) const { return contrast_[static_cast<size_t>(y) * width_ + x]; }
  bool Ink(int32_t x, int32_t y) const { return On(x, y) && Contrast(x, y) > half_; }
  bool Background(int32_t x, int32_t y) const { return On(x, y) && Contrast(x, y) < half_; }
  // Ink anywhere in row y between the columns, both included (clipped).
  bool RowHasInk(int32_t y, int32_t left, int32_t right) const;
  // Ink anywhere in column x between the rows, both included (clipped).
  bool ColumnHasInk(int32_t x, int32_t top, int32_t bottom) const;

 private:
  void ColourContrasts(const OImage& image, OColor background, bool grey);
  bool On(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  int32_t width_ = 0;
  int32_t height_ = 0;
  double maxContrast_ = 0;
  double half_ = 0;
  std::vector<uint8_t> contrast_;
};

}  // namespace ocr
