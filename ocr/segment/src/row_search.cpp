/*
 * Finds the first wanted pixel in a row, both ends included; a negative start becomes 0 and no
 * match gives -1.
 */
#include "ocr/segment/row_search.h"

namespace ocr {

int32_t FindOneBitPixel(const uint8_t* row, int32_t from, int32_t to, int value) {
  // A byte holding no wanted pixel, letting eight be skipped together. The leftmost pixel is the
  // high bit.
  const uint8_t none = value ? 0x00 : 0xFF;
  for (int32_t x = from < 0 ? 0 : from; x <= to;) {
    if ((x & 7) == 0 && x + 7 <= to && row[x >> 3] == none) {
      x += 8;
      continue;
    }
    if ((row[x >> 3] >> (7 - (x & 7)) & 1) == value) return x;
    ++x;
  }
  return -1;
}

int32_t FindMarkedLevel(const uint8_t* row, int32_t from, int32_t to, const bool* wanted) {
  for (int32_t x = from < 0 ? 0 : from; x <= to; ++x)
    if (wanted[row[x]]) return x;
  return -1;
}

}  // namespace ocr
