/*
 * Maps a page's crop box to a pixel grid with its origin at the top left and y running down.
 * WholePageRequest scales the matrix by dpi / 72 and swaps width and height for quarter turns, so
 * the size fits what the matrix draws.
 */
#include "pdfl/render/page_geometry.h"

#include <cmath>
#include <limits>

namespace pdfl::render {

Matrix FlippedPageMatrix(const PageGeometry& geometry) {
  const PageBox& box = geometry.crop_box;
  // /Rotate turns the page clockwise as it is shown.
  switch (geometry.rotate) {
    case 90:
      // x becomes y - bottom and y becomes x - left, so the box's lower left corner lands on (0,
      // 0).
      return {0, 1, 1, 0, -box.bottom, -box.left};
    case 180:
      return {-1, 0, 0, 1, box.right, -box.bottom};
    case 270:
      return {0, -1, -1, 0, box.top, box.right};
    default:
      return {1, 0, 0, -1, -box.left, box.top};
  }
}

namespace {

// Cuts a pixel count to a whole number, toward zero, without overflowing int.
int WholePixels(double value) {
  // The negated test sends NaN to 0 as well.
  if (!(value > 0)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<int>(std::trunc(value));
}

}  // namespace

RenderRequest WholePageRequest(int page_index, const PageGeometry& geometry, double dpi) {
  const double scale = dpi / 72.0;
  const Matrix m = FlippedPageMatrix(geometry);
  RenderRequest request;
  request.page_index = page_index;
  request.matrix = {m.a * scale, m.b * scale, m.c * scale, m.d * scale, m.e * scale, m.f * scale};
  // At 144 dpi a 612 x 792 box gives 1224 x 1584 pixels, or 1584 x 1224 when turned.
  const bool turned = geometry.rotate == 90 || geometry.rotate == 270;
  const double across = turned ? geometry.crop_box.Height() : geometry.crop_box.Width();
  const double down = turned ? geometry.crop_box.Width() : geometry.crop_box.Height();
  request.width = WholePixels(across * scale);
  request.height = WholePixels(down * scale);
  return request;
}

}  // namespace pdfl::render
