// Walks over the elements of a text block and over the glyph matches of
// their chosen readings.
#pragma once

#include <cstddef>

#include "ocr/glyphs/glyph_model.h"
#include "ocr/model/page.h"
#include "ocr/recognize/recognition_context.h"  // ChosenHypothesis

namespace ocr {


// The element a line's statistics start at: past a large initial glyph on
// the line that holds one, else 0.
inline size_t FirstMeasuredElement(const PageRegion& region, size_t lineIndex) {
  if (region.firstLineIndex >= 0 && static_cast<size_t>(region.firstLineIndex) == lineIndex && region.dropCapFlag > 0)
    return static_cast<size_t>(region.dropCapFlag);
  return 0;
}

// A line with something to measure: a line of one element is left out when
// that element has no glyph or repeats one glyph (a rule of dashes).
inline bool IsMeasurableLine(const TextLine& line) {
  if (line.characters.empty()) return false;
  if (line.characters.size() > 1) return true;
  const CharHypothesis* h = ChosenHypothesis(line.characters[0]);
  if (!h || h->glyphMatches.empty()) return false;
  const GlyphModel* first = h->glyphMatches.front().model;
  for (const GlyphMatch& g : h->glyphMatches)
    if ((g.model ? g.model->code : -1) != (first ? first->code : -1)) return true;
  return false;
}

}  // namespace ocr
