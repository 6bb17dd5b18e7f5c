// Letter case of glyphs whose two cases differ only in size (c/C, o/O, s/S,
// the digit 0 against o), decided by the size the rest of the word implies.
#pragma once

#include <cstdint>

namespace ocr {

class PageRegion;

// Word by word, points a case-ambiguous glyph match at its other case when
// that case explains the glyph's height better, and rewrites the element's
// code. The word's own size is blended with the size a recognition context
// fed with the block's characters expects. Does nothing without a font
// model. Always 0.
int32_t CorrectLetterCaseBySize(PageRegion& region);

}  // namespace ocr
