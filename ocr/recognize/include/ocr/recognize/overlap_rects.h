// The parts of a text region that other regions cover (a picture inside a
// text block, a smaller block inside a larger one), listed in page pixels
// so that the recognition of the region leaves their ink alone.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/model/geometry.h"

namespace ocr {

class OImage;
class OPage;
class PageRegion;

// A box in inches as page pixels: top and left truncated, right and bottom
// rounded.
ORect InchesToPixels(const ORectD& inches, int32_t dpiX, int32_t dpiY);

// Appends to the region's excluded rectangles every overlap with another
// region of the page that is not text, or is text no larger than this one;
// each grown by one pixel and kept inside the region. An overlap covering
// the whole region is not listed. `pixelRect` replaces the region's own box
// when given. -1 without a page, else 0.
int32_t CollectOverlapRects(const ORect* pixelRect, PageRegion& region, OPage* page);

// Paints every rectangle, shifted by (dx, dy) and clipped to the image.
int32_t FillRects(const std::vector<ORect>& rects, OImage& image, OColor colour, int32_t dx, int32_t dy);

}  // namespace ocr
