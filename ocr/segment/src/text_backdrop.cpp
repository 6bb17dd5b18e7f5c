#include "text_backdrop.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "rect_measures.h"

namespace ocr {
namespace segment_internal {
namespace {

// The share of ink along a row or column of the box, its ends (where
// rounded corners are) left out.
double InkAlongRow(const PageInk& ink, int32_t y, int32_t left, int32_t right) {
  int64_t on = 0;
  for (int32_t x = left; x <= right; ++x) on += ink.Ink(x, y) ? 1 : 0;
  return static_cast<double>(on) / (right - left + 1);
}

double InkAlongColumn(const PageInk& ink, int32_t x, int32_t top, int32_t bottom) {
  int64_t on = 0;
  for (int32_t y = top; y <= bottom; ++y) on += ink.Ink(x, y) ? 1 : 0;
  return static_cast<double>(on) / (bottom - top + 1);
}

}  // namespace

bool IsTextBackdrop(const PageInk& ink, const ORect& r, int32_t dpi) {
  const int32_t w = Width(r), h = Height(r);
  // The box holds at least a line of small print and its margins: a bar
  // that carries a page number beside a heading is as low as that.
  if (std::min(w, h) < std::max(16, dpi / 8)) return false;
  const int32_t inset = BackdropInset(r, dpi);
  const int32_t endX = w / 10, endY = h / 10;
  const double solid = 0.95;
  // A box that runs off the page (a bar bled to the trimmed edge) has no
  // side there: the page's edge, shaded or cut askew, is not looked at.
  auto side = [&](int32_t from, int32_t limit) { return from > inset && from < limit - 1 - inset; };
  if ((side(r.top, ink.Height()) && InkAlongRow(ink, r.top + inset, r.left + endX, r.right - endX) < solid) ||
      (side(r.bottom, ink.Height()) && InkAlongRow(ink, r.bottom - inset, r.left + endX, r.right - endX) < solid) ||
      (side(r.left, ink.Width()) && InkAlongColumn(ink, r.left + inset, r.top + endY, r.bottom - endY) < solid) ||
      (side(r.right, ink.Width()) && InkAlongColumn(ink, r.right - inset, r.top + endY, r.bottom - endY) < solid))
    return false;

  std::array<int64_t, 256> shades{};
  int64_t inkCount = 0, holes = 0;
  for (int32_t y = r.top + inset; y <= r.bottom - inset; ++y) {
    for (int32_t x = r.left + inset; x <= r.right - inset; ++x) {
      if (ink.Ink(x, y)) {
        ++shades[ink.Contrast(x, y)];
        ++inkCount;
      } else if (ink.Background(x, y)) {
        ++holes;
      }
    }
  }
  const int64_t area = int64_t{w - 2 * inset} * (h - 2 * inset);
  // Letters cover a small part of a box; a block with no holes holds no text.
  if (inkCount < 7 * area / 10 || holes < area / 200) return false;
  // The fill is one shade give or take the scan's noise; a photograph's is not.
  const int peak = static_cast<int>(std::max_element(shades.begin(), shades.end()) - shades.begin());
  const int spread = std::max(8, static_cast<int>(ink.MaxContrast() / 10));
  int64_t even = 0;
  for (int c = std::max(peak - spread, 0); c <= std::min(peak + spread, 255); ++c) even += shades[c];
  return even >= 8 * inkCount / 10;
}

int32_t BackdropInset(const ORect& r, int32_t dpi) {
  // Past the blur of the scan and the little skew left after straightening;
  // in a low bar no deeper than its margin above and below the letters.
  return std::max(2, std::min(dpi / 25, std::min(Width(r), Height(r)) / 8));
}

bool IsOneLineBackdrop(const ORect& r, int32_t dpi) {
  // A third of an inch: a line of heading print with its margins.
  return Height(r) < std::max(24, dpi / 3);
}

}  // namespace segment_internal
}  // namespace ocr
