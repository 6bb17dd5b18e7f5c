// Where one word ends and the next begins: the gaps between the pens of
// neighbouring glyphs, measured in units of the local type size, become
// space elements; a line set wider or tighter than its font is measured
// again with its letter spacing taken out.
#pragma once

#include <cstdint>

#include "ocr/blocks/word_search.h"

namespace ocr {

class PageRegion;

// Inserts a space before every word gap of every line, settles doubtful
// gaps by the typical word gap nearby and by whether the runs read as words,
// and writes the block's letter spacing (`tracking`, `trackingRatio`); then
// a run of typewriter glyphs is spaced by its cells (JoinFixedPitchRuns).
// Detects the font class, glyph scale and font model first when they are
// missing. Always 0.
int32_t SegmentWords(PageRegion& region, const WordSearch& search);

}  // namespace ocr
