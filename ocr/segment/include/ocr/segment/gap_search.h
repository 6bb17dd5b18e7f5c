// Blank lanes in the page image: the searches for a gap inside a large
// component during the page scan, and the passes that cut text blocks
// apart at rules, at wide blank column gaps, at blank row bands and around
// a large picture. Hc is the page's average character height in pixels.
#pragma once

#include <cstdint>

#include "ocr/segment/page_ink.h"
#include "ocr/segment/rect_lists.h"

namespace ocr {

// A run of background pixels along a row of `r` at least half as long as
// `r` is high, in five rows one after the other: `row` is the first of
// them and `column` where the run of the last one starts.
bool FindRowGap(const PageInk& ink, const ORect& r, int32_t margin, int32_t startRow, int32_t startColumn,
                int32_t& column, int32_t& row);
// A run of background pixels down a column of `r` at least half as long as
// `r` is wide; one such column is enough.
bool FindColumnGap(const PageInk& ink, const ORect& r, int32_t margin, int32_t startColumn, int32_t startRow,
                   int32_t& column, int32_t& row);

// Blank lines within trunc(Hc) beside a rule inside block `b`: one blank
// column after the first one looked at, or two blank rows.
bool HasBlankColumnLeft(const PageInk& ink, const ORect& rule, const ORect& b, double hc);
bool HasBlankColumnRight(const PageInk& ink, const ORect& rule, const ORect& b, double hc);
bool HasBlankRowAbove(const PageInk& ink, const ORect& rule, const ORect& b, double hc);
bool HasBlankRowBelow(const PageInk& ink, const ORect& rule, const ORect& b, double hc);

// The split passes: `blocks` may be clamped in place, `out` is appended to.
// Each returns 255 when it cut a block, else 0.
uint8_t SplitAtVerticalRules(const PageInk& ink, const RectList& rules, RectList& blocks, RectList& out, double hc);
uint8_t SplitAtHorizontalRules(const PageInk& ink, const RectList& rules, RectList& blocks, RectList& out, double hc);
// Pass 0 asks for a wider gap in low blocks than the later passes.
uint8_t SplitIntoColumns(const PageInk& ink, RectList& blocks, RectList& out, double hc, int32_t pass);
uint8_t SplitIntoRowBands(const PageInk& ink, RectList& blocks, RectList& out, double hc);

// Cut the text on one side of picture `b` out of text block `a` into
// `out`: the first line d1 blank lines out from the picture (within d2 + 1)
// becomes the piece's edge, and `a` shrinks past it. `cut` becomes 255 when
// a piece was made.
void CutTextLeftOf(const PageInk& ink, const ORect& b, ORect& a, RectList& out, int32_t d2, int32_t d1, uint8_t& cut);
void CutTextRightOf(const PageInk& ink, const ORect& b, ORect& a, RectList& out, int32_t d2, int32_t d1, uint8_t& cut);
void CutTextAbove(const PageInk& ink, const ORect& b, ORect& a, RectList& out, int32_t d2, int32_t d1, uint8_t& cut);
void CutTextBelow(const PageInk& ink, const ORect& b, ORect& a, RectList& out, int32_t d2, int32_t d1, uint8_t& cut);

}  // namespace ocr
