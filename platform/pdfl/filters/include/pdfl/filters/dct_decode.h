#pragma once
// DCTDecode: baseline and progressive JPEG through libjpeg-turbo.

#include <cstddef>
#include <cstdint>

#include "pdfl/filters/decoded_image.h"

namespace pdfl::filters {

struct DctParams {
  // The /ColorTransform entry: -1 when absent (then an Adobe APP14 marker
  // decides, else 1 for three components and 0 for four), 0 or 1 otherwise.
  int colorTransform = -1;
  std::uint64_t maxPixels = kDefaultMaxPixels;
};

// Gives 8-bit samples with 1, 3 or 4 components. Four-component data written
// by Adobe applications (APP14 marker) stores CMYK inverted; it is inverted
// back, as PDF readers do. A stream that ends early is decoded as far as
// its data goes (libjpeg completes the picture in grey); a scan that breaks
// off with an error gives the rows read so far and zero rows after them.
// Unreadable headers throw FilterError.
DecodedImage DecodeDct(const std::uint8_t* data, std::size_t size, const DctParams& params = {});

}  // namespace pdfl::filters
