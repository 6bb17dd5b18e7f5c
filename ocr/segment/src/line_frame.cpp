#include "line_frame.h"

#include <algorithm>

#include "rect_measures.h"
#include "text_backdrop.h"

namespace ocr {
namespace segment_internal {

bool IsLineFrame(const PageInk& ink, const std::vector<OPoint>& contour, const ORect& r, int32_t dpi, ORect& inner) {
  // A frame's line is thinner than a thirtieth of an inch (a point is 1/72).
  const int32_t band = std::max(3, dpi / 30);
  // Inside its lines a frame holds at least one line of small print: a box
  // around a single line of code is as low as that and must still be
  // scanned, or its line is lost with it.
  const int32_t smallest = 2 * band + std::max(4, dpi / 16);
  if (Width(r) < smallest || Height(r) < smallest || contour.empty()) return false;
  int64_t onSides = 0;
  for (const OPoint& p : contour)
    if (p.x - r.left <= band || r.right - p.x <= band || p.y - r.top <= band || r.bottom - p.y <= band) ++onSides;
  if (onSides * 100 < static_cast<int64_t>(contour.size()) * 99) return false;
  // Just inside the lines the paper is blank but for what crosses it.
  const int32_t in = band + 2;
  const ORect ring{r.top + in, r.left + in, r.right - in, r.bottom - in};
  int64_t on = 0, all = 0;
  for (int32_t x = ring.left; x <= ring.right; ++x) {
    on += (ink.Ink(x, ring.top) ? 1 : 0) + (ink.Ink(x, ring.bottom) ? 1 : 0);
    all += 2;
  }
  for (int32_t y = ring.top; y <= ring.bottom; ++y) {
    on += (ink.Ink(ring.left, y) ? 1 : 0) + (ink.Ink(ring.right, y) ? 1 : 0);
    all += 2;
  }
  if (on * 10 > all) return false;
  inner = ORect{r.top + band, r.left + band, r.right - band, r.bottom - band};
  return true;
}

bool IsLineFrameWithPrintOutside(const PageInk& ink, const std::vector<OPoint>& contour, const ORect& r, int32_t dpi,
                                 ORect& frame, ORect& inner) {
  const int32_t band = std::max(3, dpi / 30);
  const int32_t w = Width(r), h = Height(r);
  if (contour.empty() || w <= 2 * band || h <= 2 * band) return false;
  // The outline runs along each side of the frame for most of its length:
  // the outermost rows and columns where it does are the frame's sides.
  std::vector<int32_t> rows(static_cast<size_t>(h), 0), columns(static_cast<size_t>(w), 0);
  for (const OPoint& p : contour) {
    if (!ORect::ContainsPoint(r, p)) continue;
    ++rows[static_cast<size_t>(p.y - r.top)];
    ++columns[static_cast<size_t>(p.x - r.left)];
  }
  auto side = [&](const std::vector<int32_t>& counts, int32_t length, bool fromEnd) {
    const int32_t n = static_cast<int32_t>(counts.size());
    for (int32_t k = 0; k < n; ++k) {
      const int32_t i = fromEnd ? n - 1 - k : k;
      int32_t along = 0;
      for (int32_t j = std::max(0, i - band / 2); j <= std::min(n - 1, i + band / 2); ++j) along += counts[j];
      if (2 * along >= length) return i;
    }
    return -1;
  };
  const int32_t top = side(rows, w, false), bottom = side(rows, w, true);
  const int32_t left = side(columns, h, false), right = side(columns, h, true);
  if (top < 0 || left < 0 || bottom <= top || right <= left) return false;
  frame = ORect{r.top + top, r.left + left, r.left + right, r.top + bottom};
  // What lies past the sides is one line of print at most.
  const int32_t line = dpi / 5;
  if (frame.top - r.top > line || r.bottom - frame.bottom > line || frame.left - r.left > line ||
      r.right - frame.right > line)
    return false;
  if (Same(frame, r)) return false;
  const ORect near{frame.top - band, frame.left - band, frame.right + band, frame.bottom + band};
  std::vector<OPoint> framed;
  for (const OPoint& p : contour)
    if (ORect::ContainsPoint(near, p)) framed.push_back(p);
  return IsLineFrame(ink, framed, frame, dpi, inner);
}

bool IsFrameUnderBar(const PageInk& ink, const std::vector<OPoint>& contour, const ORect& r, int32_t dpi, ORect& bar,
                     ORect& inner) {
  // The bar starts within a line's width of the top (its edge, blurred or
  // a little askew, is not yet solid) and ends at the first row down that
  // is mostly paper: the frame's inside, blank under the bar but for the
  // lines' sides.
  const int32_t band = std::max(3, dpi / 30);
  const int32_t left = r.left + Width(r) / 10, right = r.right - Width(r) / 10;
  if (right <= left) return false;
  auto mostlyInk = [&](int32_t y) {
    int64_t on = 0;
    for (int32_t x = left; x <= right; ++x) on += ink.Ink(x, y) ? 1 : 0;
    return 2 * on >= right - left + 1;
  };
  int32_t y = r.top;
  while (y <= r.top + band && !mostlyInk(y)) ++y;
  if (y > r.top + band) return false;
  while (y <= r.bottom && mostlyInk(y)) ++y;
  bar = ORect{r.top, r.left, r.right, y - 1};
  if (y > r.bottom || !IsOneLineBackdrop(bar, dpi) || !IsTextBackdrop(ink, bar, dpi)) return false;
  // Below the bar the box is a frame of lines whose top line is the bar's
  // lowest rows; the outline above them lies on the bar's sides.
  const ORect below{std::max(r.top, y - band), r.left, r.right, r.bottom};
  return IsLineFrame(ink, contour, below, dpi, inner);
}

}  // namespace segment_internal
}  // namespace ocr
