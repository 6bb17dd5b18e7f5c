// Walks over the elements of a text block and over the glyph matches of
// their chosen readings.
#pragma once

#include <cstddef>

#include "ocr/page/page.h"

namespace ocr {

// The reading a record settled on, or null when it has none.
inline const CharHypothesis* ChosenHypothesis(const CharRecord& record) {
  if (record.chosen < 0 || static_cast<size_t>(record.chosen) >= record.hypotheses.size()) return nullptr;
  return &record.hypotheses[record.chosen];
}

// The element a line's statistics start at: past a large initial glyph on
// the line that holds one, else 0.
inline size_t FirstMeasuredElement(const PageRegion& region, size_t lineIndex) {
  if (region.firstLineIndex >= 0 && static_cast<size_t>(region.firstLineIndex) == lineIndex && region.dropCapFlag > 0)
    return static_cast<size_t>(region.dropCapFlag);
  return 0;
}

}  // namespace ocr
