// Searches along image rows for the first pixel of a kind, a byte or a
// level at a time: most of a page is paper, passed over quickly.
#pragma once

#include <cstdint>

namespace ocr {

// The first pixel x in [from, to] of a one-bit row (the leftmost pixel in
// the highest bit of each byte) whose bit is `value`, or -1. Bytes that hold
// no such bit are passed over whole; only bytes of pixels in the range are
// read.
int32_t FindOneBitPixel(const uint8_t* row, int32_t from, int32_t to, int value);

// The first pixel x in [from, to] of a row of one byte a pixel whose level
// is marked in `wanted` (256 entries), or -1.
int32_t FindMarkedLevel(const uint8_t* row, int32_t from, int32_t to, const bool* wanted);

}  // namespace ocr
