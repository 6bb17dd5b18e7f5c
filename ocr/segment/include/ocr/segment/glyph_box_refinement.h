// The refinement of a glyph's ink box, shared by the recognition and the
// language-pack builder so that page glyphs and models are cut alike.
#pragma once

#include <cstdint>

#include "ocr/model/geometry.h"
#include "ocr/model/image_view.h"

namespace ocr {

// Fits a glyph's box to the ink around it in the view's image: faint ink
// just outside is pulled one pixel in and the box grows over it when strong
// enough; border ink that does not touch the inside is pushed one pixel in
// and the box shrinks where its border becomes free. `dx` and `dy` follow
// the moves of the left and top edges (out +1, in -1). 0.
int32_t RefineGlyphBox(ImageView& view, ORect& box, float& dx, float& dy);

}  // namespace ocr
