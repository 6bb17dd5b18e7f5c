#pragma once

#include "pdfl/render/render_request.h"

namespace pdfl::render {

// A rectangle in default user space, normalised (left < right, bottom < top).
struct PageBox {
  double left = 0, bottom = 0, right = 0, top = 0;
  double Width() const { return right - left; }
  double Height() const { return top - bottom; }
};

// What a page shows: its crop box (intersected with the media box) and its
// /Rotate, one of 0, 90, 180, 270 (clockwise).
struct PageGeometry {
  PageBox crop_box;
  int rotate = 0;
};

// Maps default user space onto a y-down space in points, turned by the page's
// /Rotate, with the turned crop box's top-left corner at the origin.
Matrix FlippedPageMatrix(const PageGeometry& geometry);

// The whole crop box at `dpi`: the flipped matrix scaled by dpi / 72, and a
// region from the origin whose width and height are the turned box's sides in
// pixels cut to whole pixels (a fraction of a pixel at the edge is dropped).
RenderRequest WholePageRequest(int page_index, const PageGeometry& geometry, double dpi);

}  // namespace pdfl::render
