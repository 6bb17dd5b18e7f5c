// A frame of thin lines that the table probe does not take for one: broken
// by uneven light, a side missing, a corner rounded. Filed as a picture it
// would take the text inside with it, so its inside is scanned as a frame's
// is.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/model/geometry.h"
#include "ocr/segment/page_ink.h"

namespace ocr {
namespace segment_internal {

// True when the ink component boxed by `r`, whose outline is `contour`,
// is only lines along the sides of its box, with blank paper just inside
// them; `inner` is then the box less the lines. A photograph or a filled
// box (ink up to the lines) and a rule (no inside) are not.
bool IsLineFrame(const PageInk& ink, const std::vector<OPoint>& contour, const ORect& r, int32_t dpi, ORect& inner);

// True when the component is such a frame with a line of print outside it
// that touches one of its lines ("continued on the next page" set close
// under a box): `frame` is then the box of the lines alone. Print inside
// the box or more than a line of it outside is no such frame.
bool IsLineFrameWithPrintOutside(const PageInk& ink, const std::vector<OPoint>& contour, const ORect& r, int32_t dpi,
                                 ORect& frame, ORect& inner);

// True when the component is such a frame whose top side is a dark bar one
// line high that carries light print, as a note's heading is set: `bar` is
// then the bar and `inner` the frame's inside below it. Taken whole for a
// picture, the box would take the heading and the note with it.
bool IsFrameUnderBar(const PageInk& ink, const std::vector<OPoint>& contour, const ORect& r, int32_t dpi, ORect& bar,
                     ORect& inner);

}  // namespace segment_internal
}  // namespace ocr
