#pragma once
// Allocation of a DecodedImage whose size has been checked against the cap.

#include <string>

#include "pdfl/filters/decoded_image.h"

namespace pdfl::filters::internal {

// The image with room for all its rows but none of them: a decoder that
// writes every row adds them as it goes (no clearing pass over megabytes
// it overwrites anyway) and fills the rows it could not read at the end.
inline DecodedImage ReserveImage(std::int64_t width, std::int64_t height, int components, int bitsPerComponent,
                                 std::uint64_t maxPixels, const char* filterName) {
  const auto layout = ComputeImageLayout(width, height, components, bitsPerComponent, maxPixels);
  if (!layout)
    throw FilterError(std::string(filterName) + ": image size " + std::to_string(width) + " x " +
                      std::to_string(height) + " is empty or beyond the limit");
  DecodedImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.components = components;
  image.bitsPerComponent = bitsPerComponent;
  image.rowBytes = layout->rowBytes;
  image.pixels.reserve(layout->totalBytes);
  return image;
}

// The image with every row present and set to `fill`.
inline DecodedImage AllocateImage(std::int64_t width, std::int64_t height, int components, int bitsPerComponent,
                                  std::uint64_t maxPixels, std::uint8_t fill, const char* filterName) {
  DecodedImage image = ReserveImage(width, height, components, bitsPerComponent, maxPixels, filterName);
  image.pixels.assign(image.rowBytes * static_cast<std::size_t>(image.height), fill);
  return image;
}

}  // namespace pdfl::filters::internal
