// The first and last steps of a block's analysis: noise lines go before
// anything is measured, the start of the first line is scored again once the
// line's size is known, and the reading lists are cut short at the end.
#pragma once

#include <cstdint>

namespace ocr {

class PageRegion;

// Erases empty lines, lines of one to four elements that hold nothing but
// quote-like marks (specks read as commas, periods or quotes), and longer
// lines read almost wholly as commas and quotes (a border's debris). Always 0.
int32_t DropMarkOnlyLines(PageRegion& region);
// The first line's leading elements were read before the recognition knew
// the line's size: their height penalties are recomputed with a context fed
// from the rest of the line, and each one's best reading comes first.
// Always 0.
int32_t RescoreFirstLineStart(PageRegion& region);
// Every element's chosen reading goes first; at most six readings remain.
// Always 0.
int32_t TrimHypotheses(PageRegion& region);

}  // namespace ocr
