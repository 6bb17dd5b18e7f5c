#pragma once
// JBIG2Decode: embedded JBIG2 streams, with the shared /JBIG2Globals segments.

#include <cstddef>
#include <cstdint>

#include "pdfl/filters/decoded_image.h"

namespace pdfl::filters {

struct Jbig2Params {
  // The image's /Width and /Height: the rows are laid out with this width.
  int width = 0;
  int height = 0;
  // The decoded /JBIG2Globals stream, or null.
  const std::uint8_t* globals = nullptr;
  std::size_t globalsSize = 0;
  std::uint64_t maxPixels = kDefaultMaxPixels;
};

// One 1-bit component in DeviceGray sense: 0 is black (the filter inverts
// JBIG2's 1-is-black). Rows the data does not cover are white.
DecodedImage DecodeJbig2(const std::uint8_t* data, std::size_t size, const Jbig2Params& params);

}  // namespace pdfl::filters
