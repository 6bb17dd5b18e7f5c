// Searches along the rows of one-bit images, a byte at a time where the
// bytes allow: most of a page is paper.
#pragma once

#include <cstdint>

namespace ocr {

// The first pixel x in [from, to] of a one-bit row (the leftmost pixel in
// the highest bit of each byte) whose bit is `value`, or -1. Bytes that hold
// no such bit are passed over whole; only bytes of pixels in the range are
// read.
int32_t FindOneBitPixel(const uint8_t* row, int32_t from, int32_t to, int value);

}  // namespace ocr
