// The weighted greys of a row of true-colour pixels, as OColor::ToGray
// gives each: whole-page scans of colour pages ask for millions of them.
#pragma once

#include <cstdint>

namespace ocr {

// Writes the weighted grey of each of `count` pixels of `bytes` (3 or 4)
// bytes, blue first, to out[0 .. count). Reads only the pixels' own bytes.
void WeightedGreys(const uint8_t* pixels, int32_t count, int32_t bytes, uint8_t* out);

}  // namespace ocr
