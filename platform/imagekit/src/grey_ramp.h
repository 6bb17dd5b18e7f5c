#pragma once
// A palette that is the identity ramp of 256 greys, which a codec can store
// as plain 8-bit grey.

#include <cstddef>
#include <vector>

#include "imagekit/image.h"

namespace imagekit::internal {

inline bool IsGreyRamp(const std::vector<Rgb>& palette) {
  if (palette.size() != 256) return false;
  for (std::size_t i = 0; i < 256; ++i)
    if (palette[i].red != i || palette[i].green != i || palette[i].blue != i) return false;
  return true;
}

}  // namespace imagekit::internal
