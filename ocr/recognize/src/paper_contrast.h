// A pixel's contrast with the paper, GrayDistance of the pixel and the
// background, read straight from the rows of grey and one-bit images: the
// scans over whole regions read it at every pixel, and there it depends on
// the pixel's grey level alone.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "ocr/model/geometry.h"
#include "ocr/model/image.h"

namespace ocr {

class PaperContrast {
 public:
  PaperContrast(const OImage& image, const OColor& background) : image_(image), background_(background) {
    const int paper = background.kind == kColorRgb ? background.ToGray() : background.blue;
    for (int v = 0; v < 256; ++v) level_[v] = std::abs(v - paper);
  }
  // The contrast of the pixel at (x, y), inside the image.
  int At(int32_t x, int32_t y) const {
    const uint8_t* row = image_.Row(y);
    if (image_.format == kFormatGrey) return level_[row[x]];
    if (image_.format == kFormatBilevel) return level_[(row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0];
    return GrayDistance(image_.GetPixel(x, y), background_);
  }
  // The contrast of a grey level, as a grey or one-bit pixel reads it.
  int OfLevel(uint8_t v) const { return level_[v]; }
  const OImage& Image() const { return image_; }

 private:
  const OImage& image_;
  OColor background_;
  int level_[256];
};

}  // namespace ocr
