/*
 * Tells whether a piece of ink could be a hyphen, first from the size and height of its box, then
 * from how level its columns run.
 */
#include "ocr/recognize/hyphen_bar.h"

#include <algorithm>

namespace ocr {

bool HasHyphenShape(const OSimpleArea& piece, double scale, double size, double baseline) {
  if (!(size > 0) || !(scale > 0)) return false;
  const ORect& b = piece.box;
  const int32_t w = b.right - b.left + 1, h = b.bottom - b.top + 1;
  const double em = scale * size;
  // With an em of 40 pixels, a bar 4 high must be 9 to 39 wide.
  if (h < 1 || h > 0.25 * em || w <= 2 * h || w > 10 * h || w >= em) return false;
  const double rise = baseline - (b.top + b.bottom + 1) / 2.0;
  if (rise < 0.2 * em || rise > 0.8 * em) return false;
  double low = b.bottom, high = b.top;
  bool any = false;
  for (int32_t x = b.left; x <= b.right; ++x) {
    int32_t top = 0, bottom = -1;
    if (piece.GetColumnExtent(x, top, bottom) != 0 || bottom < top) continue;
    const double centre = (top + bottom) / 2.0;
    low = std::min(low, centre);
    high = std::max(high, centre);
    any = true;
  }
  // Column centres may drift by at most `scale` pixels, which turns away slanted strokes.
  return any && high - low <= scale;
}

}  // namespace ocr
