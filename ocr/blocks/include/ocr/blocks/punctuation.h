// Small marks the shape classifier confuses: '.' against ',' and the
// apostrophes, and marks told apart by their height above the base line
// ("," and "'", "-" and "_", "p" and "P").
#pragma once

#include <cstdint>
#include <functional>

#include "ocr/model/geometry.h"

namespace ocr {

class PageRegion;
struct CharRecord;

// How round the ink of an element's image is inside a box (page pixels):
// 1 a round blob, 0 a stroke or tail.
using InkRoundness = std::function<double(const CharRecord& element, const ORectD& box)>;

// Re-points glyph matches at the period, comma or a sibling whose expected
// height above the base line fits better, and rewrites the elements' codes.
// Without a roundness measure the '.'/',' rules are left out. Always 0.
int32_t ResolvePunctuation(PageRegion& region, const InkRoundness& roundness);

}  // namespace ocr
