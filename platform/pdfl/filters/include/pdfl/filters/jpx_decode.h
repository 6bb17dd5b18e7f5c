#pragma once
// JPXDecode: JPEG 2000 (JP2 file or raw codestream) through openjpeg.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdfl/filters/decoded_image.h"

namespace pdfl::filters {

// The colour space the JPEG 2000 data declares; used when the image
// dictionary has no /ColorSpace of its own.
enum class JpxColorSpace { Unknown, Gray, RGB, CMYK };

struct JpxParams {
  // The /SMaskInData entry: 0 ignores an opacity channel, 1 or 2 returns it
  // as the soft mask.
  int smaskInData = 0;
  std::uint64_t maxPixels = kDefaultMaxPixels;
};

struct JpxImage {
  // Colour channels only (an opacity channel is never among them), 8 bits
  // each, every channel brought to the full image grid. sYCC data is
  // converted to RGB.
  DecodedImage image;
  JpxColorSpace colorSpace = JpxColorSpace::Unknown;
  std::vector<std::uint8_t> iccProfile;  // the embedded profile, when any
  // One 8-bit component: the opacity channel, when smaskInData asked for it
  // and the data has one; empty otherwise.
  DecodedImage softMask;
};

// Throws FilterError when openjpeg cannot read the data or the size is beyond the cap.
JpxImage DecodeJpx(const std::uint8_t* data, std::size_t size, const JpxParams& params = {});

}  // namespace pdfl::filters
