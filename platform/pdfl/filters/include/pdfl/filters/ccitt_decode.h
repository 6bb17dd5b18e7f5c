#pragma once
// CCITTFaxDecode: Group 3 (one- and two-dimensional) and Group 4 fax data.

#include <cstddef>
#include <cstdint>

#include "pdfl/filters/decoded_image.h"

namespace pdfl::filters {

// The decode parameters of the filter, with the defaults PDF gives them.
struct CcittParams {
  int k = 0;  // < 0 Group 4, 0 Group 3 one-dimensional, > 0 mixed
  bool endOfLine = false;
  bool encodedByteAlign = false;
  int columns = 1728;
  // Rows of the image: the /Rows entry, or the image's /Height when /Rows is
  // absent. 0 decodes as many rows as the data holds (up to the cap).
  int rows = 0;
  bool endOfBlock = true;
  bool blackIs1 = false;
  int damagedRowsBeforeError = 0;
  std::uint64_t maxPixels = kDefaultMaxPixels;
};

// One 1-bit component, sample values as the filter defines them: with
// blackIs1 false, 0 is black. Rows missing from a short stream are white.
DecodedImage DecodeCcitt(const std::uint8_t* data, std::size_t size, const CcittParams& params = {});

}  // namespace pdfl::filters
