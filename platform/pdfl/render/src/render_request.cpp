/*
 * Computes row and buffer sizes in 64 bits, with rows padded to four bytes and 0 for empty
 * dimensions.
 */
#include "pdfl/render/render_request.h"

namespace pdfl::render {

std::uint64_t RowStride(int width, PixelFormat format) {
  if (width <= 0) return 0;
  const std::uint64_t bytes_per_pixel = format == PixelFormat::kRgb24 ? 3 : 1;
  // Five kRgb24 pixels take 15 bytes, padded to 16.
  return (static_cast<std::uint64_t>(width) * bytes_per_pixel + 3) / 4 * 4;
}

std::uint64_t BufferSize(int width, int height, PixelFormat format) {
  if (height <= 0) return 0;
  return RowStride(width, format) * static_cast<std::uint64_t>(height);
}

}  // namespace pdfl::render
