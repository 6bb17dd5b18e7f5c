// The indentation grid of a text block: the step at which its lines start.
#pragma once

#include <cstdint>

namespace ocr {

class PageRegion;

// Clusters the positions where the block's lines start and searches a
// regular step that explains most clusters: writes the indent unit (-1.0
// when there is none), the grid's origin and the first line's offset from
// it. A block without a font size has no scale to search at and keeps only
// what its clusters give directly. Always 0.
int32_t DetectIndentationGrid(PageRegion& region);

}  // namespace ocr
