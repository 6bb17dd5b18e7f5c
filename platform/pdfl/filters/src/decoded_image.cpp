#include "pdfl/filters/decoded_image.h"

#include <limits>

namespace pdfl::filters {

std::optional<ImageLayout> ComputeImageLayout(std::int64_t width, std::int64_t height, int components,
                                              int bitsPerComponent, std::uint64_t maxPixels) {
  if (width <= 0 || height <= 0 || components <= 0 || components > 32 || bitsPerComponent <= 0 ||
      bitsPerComponent > 16)
    return std::nullopt;
  // Both sides are below 2^63, so checking the product against the cap
  // through division keeps every step inside 64 bits.
  const auto w = static_cast<std::uint64_t>(width);
  const auto h = static_cast<std::uint64_t>(height);
  if (w > maxPixels || h > maxPixels / w) return std::nullopt;
  const std::uint64_t rowBits = w * static_cast<std::uint64_t>(components) * static_cast<std::uint64_t>(bitsPerComponent);
  const std::uint64_t rowBytes = (rowBits + 7) / 8;
  if (rowBytes > std::numeric_limits<std::size_t>::max() / h) return std::nullopt;
  return ImageLayout{static_cast<std::size_t>(rowBytes), static_cast<std::size_t>(rowBytes * h)};
}

}  // namespace pdfl::filters
