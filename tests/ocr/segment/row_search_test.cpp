// The first pixel of a bit along a one-bit row, against the row read pixel
// by pixel: ranges starting and ending inside and on the edges of bytes,
// whole bytes of either level before the pixel, a range holding none, and
// an empty range.
#include "ocr/segment/row_search.h"

#include <gtest/gtest.h>

#include <vector>

namespace ocr {
namespace {

int32_t ReadPixelByPixel(const std::vector<uint8_t>& row, int32_t from, int32_t to, int value) {
  for (int32_t x = from; x <= to; ++x)
    if ((row[x / 8] >> (7 - x % 8) & 1) == value) return x;
  return -1;
}

TEST(RowSearch, FirstPixelOfABitAsReadPixelByPixel) {
  const std::vector<std::vector<uint8_t>> rows = {
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // paper only
      {0x00, 0x00, 0x00, 0x00, 0x00},  // ink only
      {0xFF, 0xFF, 0xF7, 0xFF, 0x00},  // one pixel of ink in the third byte, a black byte last
      {0x00, 0xFF, 0x01, 0x80, 0x7E},  // levels change at byte edges and one pixel in
      {0xAA, 0x55, 0xFF, 0x00, 0xF0},  // alternating pixels, then whole bytes and a half
  };
  const int32_t ranges[][2] = {{0, 39}, {0, 7}, {8, 15}, {3, 36}, {9, 30}, {16, 23}, {17, 17}, {7, 8}, {20, 19}};
  for (size_t r = 0; r < rows.size(); ++r)
    for (const auto& range : ranges)
      for (const int value : {0, 1})
        EXPECT_EQ(FindOneBitPixel(rows[r].data(), range[0], range[1], value),
                  ReadPixelByPixel(rows[r], range[0], range[1], value))
            << "row " << r << " [" << range[0] << ", " << range[1] << "] bit " << value;
}

}  // namespace
}  // namespace ocr
