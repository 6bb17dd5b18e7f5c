// The alignment of a text block, the left and right edges its paragraphs
// use, and wide blanks kept as runs of spaces.
#pragma once

#include <cstdint>

namespace ocr {

class PageRegion;

// Decides between left (1), right (2), centred (3), justified (4) and none
// (0) from how well the lines' edges agree; appends the edge each line's
// paragraph uses to the region's line lefts and rights, clears numbering
// that lies off the indentation grid, and resets the grid for alignments
// other than left and justified. Always 0.
int32_t DetectAlignment(PageRegion& region, int32_t& alignment);
// Inserts as many spaces (widened spaces in a justified block) as a wide
// blank after a space can hold. 0, or -13 when no line starts with a read
// element; a block without a space width is left as it is.
int32_t ExpandSpaces(PageRegion& region);

}  // namespace ocr
