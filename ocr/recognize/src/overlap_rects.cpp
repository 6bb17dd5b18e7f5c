/*
 * Finds where other regions of a page cover a given region, and paints lists of rectangles in an
 * image. Region boxes in inches become pixels at the page's resolution, are clipped to the region,
 * and are appended to its excludedRects; earlier entries stay, so a second call adds them again.
 */
#include "ocr/recognize/overlap_rects.h"

#include <algorithm>
#include <cmath>

#include "ocr/model/image.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

// Truncates toward zero, held inside the int32 range.
int32_t ToPixel(double v) {
  // The negated comparison also catches NaN, whose cast to an integer would be undefined.
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(v);
}

int64_t PixelArea(const ORect& r) { return (int64_t{r.right} - r.left + 1) * (int64_t{r.bottom} - r.top + 1); }

}  // namespace

ORect InchesToPixels(const ORectD& b, int32_t dpiX, int32_t dpiY) {
  return ORect{ToPixel(dpiY * b.top), ToPixel(dpiX * b.left), ToPixel(dpiX * b.right + 0.5),
               ToPixel(dpiY * b.bottom + 0.5)};
}

int32_t CollectOverlapRects(const ORect* pixelRect, PageRegion& region, OPage* page) {
  if (!page) return -1;
  // Each axis with its own resolution, so that every region lands in the
  // same pixel frame as the page image on pages scanned at unequal ones.
  const int32_t dpiX = page->GetDpiX();
  const int32_t dpiY = page->GetDpiY();
  ORect r = pixelRect ? *pixelRect : InchesToPixels(region.box, dpiX, dpiY);
  const ORect image{0, 0, page->image ? page->image->width - 1 : -1, page->image ? page->image->height - 1 : -1};
  ORect::Intersect(r, image);
  if (!ORect::IsValid(r)) return 0;
  const int64_t area = PixelArea(r);
  for (const PageRegion* other : page->regions) {
    if (!other || other == &region) continue;
    const ORect p = InchesToPixels(other->box, dpiX, dpiY);
    // Another text region is cut out only if it is no larger than this one, so the smaller of two
    // is taken from the larger; regions of other kinds count at any size.
    if (other->kind == kRegionText && (!ORect::IsValid(p) || PixelArea(p) > area)) continue;
    ORect q = p;
    ORect::Intersect(q, r);
    if (!ORect::IsValid(q)) continue;
    // An overlap that covers the whole region is skipped, as excluding it would leave nothing.
    if (q.top == r.top && q.left == r.left && q.right == r.right && q.bottom == r.bottom) continue;
    q.top -= 1;
    q.left -= 1;
    q.right += 1;
    q.bottom += 1;
    ORect::Intersect(q, r);
    region.excludedRects.push_back(q);
  }
  return 0;
}

int32_t FillRects(const std::vector<ORect>& rects, OImage& image, OColor colour, int32_t dx, int32_t dy) {
  for (const ORect& r : rects) {
    // The sums are made in 64 bits so that a large offset cannot overflow before clipping. A
    // rectangle wholly outside the image leaves an empty loop.
    const int64_t left = std::max<int64_t>(int64_t{r.left} + dx, 0);
    const int64_t right = std::min<int64_t>(int64_t{r.right} + dx, image.width - 1);
    const int64_t top = std::max<int64_t>(int64_t{r.top} + dy, 0);
    const int64_t bottom = std::min<int64_t>(int64_t{r.bottom} + dy, image.height - 1);
    for (int64_t y = top; y <= bottom; ++y) {
      for (int64_t x = left; x <= right; ++x) image.SetPixel(static_cast<int32_t>(y), static_cast<int32_t>(x), colour);
    }
  }
  return 0;
}

}  // namespace ocr
