// Where a text block's text lies: its box in page pixels, the region's own
// boxes (inches) moved towards it, and the block's measures turned from
// pixels into points for the output.
#pragma once

#include <cstdint>

namespace ocr {

class PageRegion;

// The box covered by the block's recognised characters and underlined
// spaces, in pixels; a side with no text falls back to the region box.
// Always 0.
int32_t ComputeTextBox(PageRegion& region);

// Moves the region box towards the text box and the base lines, each side
// by at most half the box's smaller side outwards; the output box becomes
// the region box, a little wider on the right for a wide block. Nothing
// changes when the page keeps its region boxes. Always 0.
int32_t FitRegionBoxToText(PageRegion& region);

// Styles (rounded to half points), font size, spacing and the paragraph
// records from pixels to points. Always 0.
int32_t ConvertBlockToPoints(PageRegion& region);

}  // namespace ocr
