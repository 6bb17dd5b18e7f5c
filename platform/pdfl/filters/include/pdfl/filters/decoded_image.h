#pragma once
// The result every image-filter decoder gives: pixel rows in PDF sample layout.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pdfl::filters {

// Largest image (in pixels) a decoder produces unless the caller sets another
// cap: a letter page scanned at 600 dpi (34 million) and more fit.
constexpr std::uint64_t kDefaultMaxPixels = 100'000'000;

// The one error the decoders throw: unreadable data, a size beyond the cap,
// or parameters that make no sense (zero columns, negative sizes).
class FilterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decoded samples, top row first, each row starting on a byte boundary
// (rowBytes = ceil(width * components * bitsPerComponent / 8)), samples of a
// pixel interleaved, high-order bits first for 1-bit samples.
struct DecodedImage {
  int width = 0;
  int height = 0;
  int components = 0;
  int bitsPerComponent = 0;
  std::size_t rowBytes = 0;
  std::vector<std::uint8_t> pixels;  // exactly height * rowBytes bytes
  // Rows that came from the encoded data; rows after them were missing and
  // are filled (with 0, or with white for bilevel fax and JBIG2 images).
  int rowsDecoded = 0;

  bool empty() const { return pixels.empty(); }
  const std::uint8_t* Row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * rowBytes; }
};

// Bytes per row and in total for an image of the given shape, computed in
// 64 bits; nullopt when a dimension is not positive, the pixel count exceeds
// maxPixels or the total does not fit in memory sizes.
struct ImageLayout {
  std::size_t rowBytes = 0;
  std::size_t totalBytes = 0;
};
std::optional<ImageLayout> ComputeImageLayout(std::int64_t width, std::int64_t height, int components,
                                              int bitsPerComponent, std::uint64_t maxPixels);

}  // namespace pdfl::filters
