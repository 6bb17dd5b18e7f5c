// A hyphen known by its shape: a short straight bar standing clear of the
// base line at the middle of the small letters.
#pragma once

#include "ocr/model/area.h"

namespace ocr {

// Whether `piece` (in a view of `scale` view pixels per page pixel) has a
// hyphen's shape on a line whose glyph size estimate is `size` page pixels
// and whose base line lies at view row `baseline`: lower than a quarter of
// the size, two to ten times as wide as high and narrower than the size,
// its middle between a fifth and four fifths of the size above the base
// line, and straight (its columns centred within a page pixel of each
// other, where a tilde's wave climbs and falls).
bool HasHyphenShape(const OSimpleArea& piece, double scale, double size, double baseline);

}  // namespace ocr
