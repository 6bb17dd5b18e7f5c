// Text regions the region finder cut apart, joined again while the page's
// regions are put into reading order: a piece of a line beside another
// region, two blocks stacked one above the other, or a narrow column whose
// lines continue the lines beside it.
#pragma once

#include <cstdint>

#include "ocr/model/reading_order.h"

namespace ocr {

class PageRegion;

// Appends (or prepends) the elements of `other`'s first line to the line of
// `target` it stands beside, with as many spaces as the gap is wide. 0 when
// `other` may go (joined, or nothing to join); -1 refused, both unchanged.
int32_t JoinRegionsOnSameLine(PageRegion& target, PageRegion& other);
// Appends (or prepends) `other`'s lines to `target`, with an empty line for
// every blank line between them. 0 or -1 as above.
int32_t JoinStackedRegions(PageRegion& target, PageRegion& other);

// Splices each line of `other` into the line of `target` it stands beside
// (a column of line numbers or labels beside a listing or table); a line
// without a partner goes in among the target's lines by its height. 0.
int32_t JoinRegionsBeside(PageRegion& target, PageRegion& other);

// The three joins for the reading-order sort of a page of analysed regions.
RegionJoiner BlockRegionJoiner();

}  // namespace ocr
