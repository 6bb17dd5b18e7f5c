// A box of one flat colour that text is printed on in a lighter colour, as
// code listings are set on dark boxes: by the page's ink test the box is ink
// and its letters are holes in it. Such a box is the text's background, not
// a picture: the page scan goes on inside it and takes the holes for
// characters, and the recognition, which measures each region's own
// background, reads them.
#pragma once

#include <cstdint>

#include "ocr/model/geometry.h"
#include "ocr/segment/page_ink.h"

namespace ocr {
namespace segment_internal {

// True when the ink component boxed by `r` is such a backdrop: straight
// sides of solid ink, ink over most of the box in a nearly even shade, and
// holes of background inside. A plain dark block (no holes), a drawn shape
// and a photograph (uneven shades, ragged sides) are not.
bool IsTextBackdrop(const PageInk& ink, const ORect& r, int32_t dpi);

// How far inside its edges a backdrop's sides are looked at: its inside,
// this far in, is one even shade but for its letters.
int32_t BackdropInset(const ORect& r, int32_t dpi);

// A backdrop this low holds one line of text: a bar beside a heading, read
// as a line of its own rather than scanned inside.
bool IsOneLineBackdrop(const ORect& r, int32_t dpi);

}  // namespace segment_internal
}  // namespace ocr
