// Small helpers the image passes share.
#pragma once

#include <cstdint>

#include "common/image_records.h"
#include "imagekit/image.h"
#include "pagemodel/image.h"

namespace engine {
namespace internal {

// The record the conversion keeps for a picture of the page model.
inline PDF_IMAGE_DATA* RecordOf(const pagemodel::PDFImage* image) {
  return static_cast<PDF_IMAGE_DATA*>(image->GetRecord());
}

// Whether every pixel's red channel is 0 or 255.
inline bool OnlyBlackAndWhite(const imagekit::Image& image) {
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const std::uint8_t v = image.GetPixelColor(x, y).red;
      if (v != 0 && v != 255) return false;
    }
  return true;
}

}  // namespace internal
}  // namespace engine
