#include "ocr/recognize/first_pass_image.h"

#include <algorithm>

#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "rect_measures.h"

namespace ocr {
namespace {

using recognize_internal::Height;
using recognize_internal::Width;

bool StrongInk(const ImageView& view, int32_t x, int32_t y) {
  return GrayDistance(view.image->GetPixel(x, y), view.background) >= 0.5 * view.maxContrast;
}

bool BlankRow(const ImageView& view, int32_t y) {
  const int32_t left = std::max(view.rectangle.left, 0);
  const int32_t right = std::min(view.rectangle.right, view.image->width - 1);
  for (int32_t x = left; x <= right; ++x)
    if (StrongInk(view, x, y)) return false;
  return true;
}

constexpr int32_t kBlankRowsWanted = 4;
constexpr int32_t kRowsLooked = 6;

// One side of a frame met at a time: from its outer edge inwards over the
// line's ink. A line is at most `band` pixels thick; the ink walked over is
// painted over only when the walk is one across a thin line.
struct LineWalk {
  ImageView& view;
  int32_t band;
  bool Ink(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < view.image->width && y < view.image->height &&
           GrayDistance(view.image->GetPixel(x, y), view.background) > view.threshold;
  }
  // Steps (dx, dy) from (x, y); true when the ink ends within the band.
  bool Across(int32_t x, int32_t y, int32_t dx, int32_t dy) const {
    int32_t n = 0;
    while (n <= band && Ink(x + n * dx, y + n * dy)) ++n;
    return n <= band;
  }
  void Paint(int32_t x, int32_t y, int32_t dx, int32_t dy) const {
    for (int32_t n = -1; n <= band && (n < 0 || Ink(x + n * dx, y + n * dy)); ++n) {
      const int32_t px = x + n * dx, py = y + n * dy;
      if (px >= 0 && py >= 0 && px < view.image->width && py < view.image->height)
        view.image->SetPixel(py, px, view.background);
    }
  }
};

// Calls visit(x, y, dx, dy, fromSide) with the outer edge of the area on
// each row, met from the left and from the right, and on each column, from
// above and from below; (dx, dy) steps inwards and fromSide is the edge's
// distance from the side of the box it is met from.
template <typename Visit>
void ForEachSide(const OSimpleArea& area, Visit visit) {
  const ORect& b = area.box;
  for (int32_t y = b.top; y <= b.bottom; ++y) {
    int32_t first = 0, last = 0;
    if (area.GetRowExtent(y, first, last) != 0) continue;
    visit(first, y, 1, 0, first - b.left);
    visit(last, y, -1, 0, b.right - last);
  }
  for (int32_t x = b.left; x <= b.right; ++x) {
    int32_t first = 0, last = 0;
    if (area.GetColumnExtent(x, first, last) != 0) continue;
    visit(x, first, 0, 1, first - b.top);
    visit(x, last, 0, -1, b.bottom - last);
  }
}

}  // namespace

bool EraseEnclosingFrames(ImageView& view, const std::vector<OSimpleArea>& components, int32_t dpi) {
  if (!view.image || !view.image->HasPixels() || !(view.maxContrast > 0)) return false;
  // A frame's line is thinner than a thirtieth of an inch.
  const LineWalk walk{view, std::max(3, dpi / 30)};
  const ORect& r = view.rectangle;
  bool erased = false;
  for (const OSimpleArea& c : components) {
    const ORect& b = c.box;
    if (4 * Width(b) < 3 * Width(r) || 4 * Height(b) < 3 * Height(r)) continue;
    if (Width(b) < 8 * walk.band || Height(b) < 8 * walk.band) continue;
    // Nearly every row, met from the left and from the right, and every
    // column, from above and from below, starts at the box's side with a
    // thin line.
    int64_t thin = 0, all = 0;
    ForEachSide(c, [&](int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t fromSide) {
      ++all;
      thin += fromSide <= walk.band && walk.Across(x, y, dx, dy);
    });
    if (thin * 10 < all * 9) continue;
    ForEachSide(c, [&](int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t) {
      if (walk.Across(x, y, dx, dy)) walk.Paint(x, y, dx, dy);
    });
    erased = true;
  }
  return erased;
}

void ExtendViewOverBlankRows(ImageView& view) {
  if (!view.image || !view.image->HasPixels()) return;
  ORect& r = view.rectangle;
  int32_t blanks = 0;
  const int32_t end = std::min(r.bottom + kRowsLooked, view.image->height);
  for (int32_t y = r.bottom + 1; y < end && blanks < kBlankRowsWanted; ++y) {
    if (!BlankRow(view, y)) continue;
    r.bottom = y;
    ++blanks;
  }
  blanks = 0;
  const int32_t stop = std::max(r.top - kRowsLooked, -1);
  for (int32_t y = r.top - 1; y > stop && blanks < kBlankRowsWanted; --y) {
    if (!BlankRow(view, y)) continue;
    r.top = y;
    ++blanks;
  }
}

uint8_t HasBrokenStrokes(const ImageView& view) {
  const OImage* image = view.image;
  if (!image || image->format != kFormatBilevel || !image->HasPixels()) return 0;
  const ORect& r = view.rectangle;
  int64_t dark = 0, gaps = 0;
  int32_t previousRow = -10;
  int32_t reference = -1;
  int32_t lastColumn = r.left - 1;
  for (int32_t x = std::max(r.left, 0); x <= std::min(r.right, image->width - 1); ++x) {
    for (int32_t y = std::max(r.top, 0); y <= std::min(r.bottom, image->height - 1); ++y) {
      if (image->GetPixel(x, y).ToGray() >= 128) continue;
      const int32_t step = y - previousRow;
      if (step >= 2 && step <= 4) ++gaps;
      previousRow = y;
      ++dark;
    }
    lastColumn = x;
    if (reference < 0 && dark >= 31) reference = x;
    if (dark > 300 && reference >= 0 && x > reference + 3 && static_cast<double>(gaps) / dark < 0.15) return 0;
  }
  return dark > 300 && reference >= 0 && lastColumn > reference + 3 ? 255 : 0;
}

void FillStrokeGaps(ImageView& view) {
  OImage* image = view.image;
  if (!image || !image->HasPixels()) return;
  const ORect& r = view.rectangle;
  auto inside = [&](int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < image->width && y < image->height && x <= r.right && y <= r.bottom;
  };
  auto dark = [&](int32_t x, int32_t y) { return inside(x, y) && image->GetPixel(x, y).ToGray() < 128; };
  // Pixels two steps away must also lie within the view on its left and top.
  auto darkFar = [&](int32_t x, int32_t y) { return x >= r.left && y >= r.top && dark(x, y); };
  const OColor black{0, 0, 0, 1};
  for (int32_t x = std::max(r.left, 0); x <= std::min(r.right, image->width - 1); ++x) {
    for (int32_t y = std::max(r.top, 0); y <= std::min(r.bottom, image->height - 1); ++y) {
      if (image->GetPixel(x, y).ToGray() < 128) continue;
      const bool L = dark(x - 1, y), R = dark(x + 1, y), U = dark(x, y - 1), D = dark(x, y + 1);
      const int32_t count = L + R + U + D;
      bool paint = count >= 3;
      if (count == 2) {
        if ((L && R) || (U && D)) {
          paint = dark(x - 1, y - 1) || dark(x + 1, y - 1) || dark(x - 1, y + 1) || dark(x + 1, y + 1);
        } else if (L && U) {
          paint = darkFar(x, y + 2) || darkFar(x + 2, y);
        } else if (L && D) {
          paint = darkFar(x, y - 2) || darkFar(x + 2, y);
        } else if (R && U) {
          paint = darkFar(x, y + 2) || darkFar(x - 2, y);
        } else {
          paint = darkFar(x, y - 2) || darkFar(x - 2, y);
        }
      }
      if (paint) image->SetPixel(y, x, black);
    }
  }
}

int32_t EraseTallAreas(int32_t first, int32_t last, ImageView& view, const std::vector<OSimpleArea>& areas,
                       const std::vector<int32_t>& indexes, int32_t dx, int32_t dy) {
  const int32_t reference = last - first + 1;
  if (reference <= 0 || !view.image) return 0;
  for (int32_t index : indexes) {
    if (index < 0 || index >= static_cast<int32_t>(areas.size())) continue;
    const OSimpleArea& area = areas[static_cast<size_t>(index)];
    ORect moved{area.box.top + dy, area.box.left + dx, area.box.right + dx, area.box.bottom + dy};
    if (!ORect::IsValid(ORect::Intersect(moved, view.rectangle))) continue;
    const int32_t h = area.box.bottom - area.box.top + 1;
    const int32_t w = area.box.right - area.box.left + 1;
    if (w <= 0) continue;
    if (h / w > std::max(12, 5 * (h / reference)) || h > 6.0 * reference)
      area.Draw(*view.image, view.background, dx, dy);
  }
  return 0;
}

}  // namespace ocr
