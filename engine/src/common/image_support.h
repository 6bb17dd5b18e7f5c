// Small helpers the image passes share.
#pragma once

#include <cstdint>

#include "imagekit/image.h"

namespace engine {
namespace internal {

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
