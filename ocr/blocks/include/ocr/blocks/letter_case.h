// Letter case of glyphs whose two cases differ only in size (c/C, o/O, s/S,
// the digit 0 against o), decided by the size the rest of the word implies.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "ocr/model/geometry.h"

namespace ocr {

class PageRegion;

// Word by word, points a case-ambiguous glyph match at its other case when
// that case explains the glyph's height better, and rewrites the element's
// code. The word's own size is blended with the size a recognition context
// fed with the block's characters expects. Does nothing without a font
// model. Always 0.
// With `only`, just the glyphs whose box corners (left, top) it holds are
// judged.
using GlyphCorners = std::set<std::pair<int64_t, int64_t>>;
int32_t CorrectLetterCaseBySize(PageRegion& region, const GlyphCorners* only = nullptr);

// The letters the block's chosen readings hold, with their glyph boxes, by
// glyph box corner.
struct ChosenLetter {
  int32_t code = 0;
  ORectD box;
};
using GlyphLetters = std::map<std::pair<int64_t, int64_t>, ChosenLetter>;
GlyphLetters ChosenLetters(const PageRegion& region);
// The glyphs that now read as the other case of the letter a glyph in the
// same place read as in `before` (each box holding the other's centre: a
// new reading may fit its model a pixel off).
GlyphCorners CaseChangedSince(const PageRegion& region, const GlyphLetters& before);

}  // namespace ocr
