/*
 * Works on lists of page rectangles: steps a scan position past them, merges near ones, groups
 * blocks, chains lines and filters by height or overlap. Edges are inclusive, so a rectangle from
 * 5 to 5 is one pixel wide, and positional initialisers run top, left, right, bottom. Nothing is
 * kept between calls. The merging, grouping and chaining distances are multiples of hc, which
 * FilterCharacterHeights averages with the measured heights.
 */
#include "ocr/segment/rect_lists.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "rect_measures.h"

namespace ocr {
namespace {

using segment_internal::Same;

// The first operand is widened before the subtraction, so neither the difference nor the added 1
// is computed in 32 bits.
int64_t Width64(const ORect& r) { return int64_t{r.right} - r.left + 1; }
int64_t Height64(const ORect& r) { return int64_t{r.bottom} - r.top + 1; }
int64_t Area64(const ORect& r) { return Width64(r) * Height64(r); }

// Both corners of `inner` within `outer`, which is not inverted left to right.
bool CornersWithin(const ORect& inner, const ORect& outer) {
  return outer.right >= outer.left && ORect::ContainsPoint(outer, {inner.left, inner.top}) &&
         ORect::ContainsPoint(outer, {inner.right, inner.bottom});
}

// Rounds down for negative sums too, where plain division would round toward zero: -3 gives -2,
// not -1. Centres therefore round the same way on both sides of zero.
int32_t FloorHalf(int32_t a, int32_t b) {
  const int64_t s = int64_t{a} + b;
  return static_cast<int32_t>(s >= 0 ? s / 2 : -((-s + 1) / 2));
}

}  // namespace

// Makes one pass in list order, testing each rectangle against the x already moved. With x = 15
// going right, 10..20 then 21..30 leads to 31, but the reverse order stops at 21. The result says
// whether x moved.
bool SkipPastRects(const RectList& list, int32_t& x, int32_t y, uint8_t direction) {
  bool any = false;
  for (const ORect& r : list) {
    if (r.right < r.left || x < r.left || x > r.right || y < r.top || y > r.bottom) continue;
    any = true;
    x = direction == kSkipRight ? std::max(x, r.right + 1) : std::min(x, r.left - 1);
  }
  return any;
}

bool SkipPastTables(const RectList& tables, const RectList& probed, int32_t& x, int32_t y, uint8_t direction) {
  // Both calls are made before the results are combined, since a short-circuiting || would skip
  // the second. The second starts from the x the first left.
  const bool inTable = SkipPastRects(tables, x, y, direction);
  const bool inProbed = SkipPastRects(probed, x, y, direction);
  return inTable || inProbed;
}

// Rectangles that do not meet give an inverted result, right < left or bottom < top, which the
// caller has to test for.
ORect RectIntersection(const ORect& a, const ORect& b) {
  return ORect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

ORect RectBoundingBox(const ORect& a, const ORect& b) {
  return ORect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

// The share is of the larger area: 50 common pixels of areas 100 and 200 give 25. No contact gives
// -1, while contact below one percent gives 0, so a small rectangle inside a huge one can score 0.
int32_t OverlapPercent(const ORect& a, const ORect& b) {
  const ORect i = RectIntersection(a, b);
  if (i.right < i.left || i.bottom < i.top) return -1;
  const int64_t larger = std::max(Area64(a), Area64(b));
  return larger > 0 ? static_cast<int32_t>(100 * Area64(i) / larger) : -1;
}

int32_t MergeNearRects(RectList& list, double hc) {
  if (list.empty()) return -1;
  // With hc = 20, centres must be less than 10 apart on one axis, and the gap or overlap on the
  // other must be below 40.
  const int32_t j = static_cast<int32_t>(std::floor(0.5 * hc + 0.5));
  const int32_t g = static_cast<int32_t>(std::floor(2 * hc + 0.5));
  RectList result;
  for (size_t i = 0; i < list.size(); ++i) {
    ORect p = list[i];
    for (size_t k = 0; k < list.size();) {
      if (k == i) {
        ++k;
        continue;
      }
      const ORect& v = list[k];
      bool merge = OverlapPercent(p, v) >= 1;
      if (!merge) {
        const int32_t cx = FloorHalf(p.left, p.right) - FloorHalf(v.left, v.right);
        // The signed distance is negative for a gap and positive for an overlap; abs limits both.
        merge = std::abs(cx) < j && std::abs(std::min(p.bottom, v.bottom) - std::max(p.top, v.top)) < g;
      }
      if (!merge) {
        const int32_t cy = FloorHalf(p.top, p.bottom) - FloorHalf(v.top, v.bottom);
        merge = std::abs(cy) < j && std::abs(std::min(p.right, v.right) - std::max(p.left, v.left)) < g;
      }
      if (!merge) {
        ++k;
        continue;
      }
      // The box is taken before the erase because v refers into the list. k stays put, as the next
      // rectangle has moved into its place; those already passed are not tried again against the
      // grown p.
      p = RectBoundingBox(p, v);
      list.erase(list.begin() + static_cast<ptrdiff_t>(k));
      if (k < i) --i;  // the rectangle being worked on moved up one place
    }
    // list[i] keeps its original size, so a later rectangle can still absorb it and reach the same
    // box; equal results are stored once.
    if (std::none_of(result.begin(), result.end(), [&p](const ORect& r) { return Same(r, p); })) result.push_back(p);
  }
  list.swap(result);
  return 0;
}

int32_t RemoveListedRects(RectList& list, const RectList& a, const RectList& b) {
  if (list.empty()) return -1;
  auto listed = [&](const ORect& r) {
    return std::any_of(a.begin(), a.end(), [&r](const ORect& x) { return Same(x, r); }) ||
           std::any_of(b.begin(), b.end(), [&r](const ORect& x) { return Same(x, r); });
  };
  list.erase(std::remove_if(list.begin(), list.end(), listed), list.end());
  return 0;
}

// Takes its list by value because it erases from it, and appends to out without clearing it.
int32_t GroupLargeBlocks(int32_t width, int32_t height, RectList in, RectList& out, double hc) {
  if (in.empty()) return -1;
  const ORect page{1, 1, width - 1, height - 1};
  const int32_t t = static_cast<int32_t>(hc);
  for (size_t i = 0; i < in.size();) {
    ORect a = in[i];
    // With hc = 20 a block must be 60 high and 40 wide to start a group. Smaller ones are not
    // output alone but can still be absorbed.
    if (!(static_cast<double>(Height64(a)) >= 3 * hc && static_cast<double>(Width64(a)) >= 2 * hc)) {
      ++i;
      continue;
    }
    int32_t merges = 0;
    for (size_t k = 0; k < in.size();) {
      if (k == i) {
        ++k;
        continue;
      }
      const ORect v = in[k];
      if (CornersWithin(v, a)) {
        in.erase(in.begin() + static_cast<ptrdiff_t>(k));
        if (k < i) --i;
        continue;
      }
      if (CornersWithin(a, v)) {
        a = v;
        in.erase(in.begin() + static_cast<ptrdiff_t>(k));
        if (k < i) --i;
        continue;
      }
      // An overlap makes v.top - a.bottom negative and passes as well. One pair of side edges must
      // also line up within t.
      const bool below = a.top <= v.top && v.top - a.bottom < t && a.right >= v.left && a.left <= v.right &&
                         (std::abs(a.right - v.right) < t || std::abs(a.left - v.left) < t);
      const bool right = !below && a.left <= v.left && v.left - a.right < t && a.top <= v.bottom && a.bottom >= v.top &&
                         (std::abs(a.bottom - v.bottom) < t || std::abs(a.top - v.top) < t);
      if (below || right) {
        const ORect u = RectBoundingBox(a, v);
        // A union that would score 70 percent or more against the page is refused, so a group
        // cannot swell to nearly the whole page.
        if (OverlapPercent(u, page) < 70) {
          a = u;
          ++merges;
        }
      }
      ++k;
    }
    out.push_back(a);
    // Merged rectangles stay in the list, unlike contained ones, so the outer loop steps on by
    // their count as well.
    i += 1 + static_cast<size_t>(merges);
  }
  return 0;
}

// Only consecutive entries are chained, and the first that does not fit starts a new chain, so the
// order of the input decides the result.
int32_t ChainTextLines(const RectList& in, RectList& out, double hc) {
  const int32_t reach = static_cast<int32_t>(3 * hc);
  for (size_t i = 0; i < in.size();) {
    ORect c = in[i];
    size_t n = i + 1;
    while (n < in.size() && static_cast<double>(in[n].top - c.bottom) < 3.2 * hc && in[n].left - reach < c.right &&
           c.left < reach + in[n].right) {
      c = RectBoundingBox(c, in[n]);
      ++n;
    }
    out.push_back(c);
    i = n;
  }
  return 0;
}

void FilterCharacterHeights(RectList& list, double& hc, int32_t dpi) {
  if (list.empty()) return;
  const double h0 = hc;
  // Tests against the old hc: with 20, heights of 10 and 30 stay and 40 goes.
  list.erase(
      std::remove_if(list.begin(), list.end(), [h0](const ORect& r) { return std::fabs(Height64(r) - h0) > 0.7 * h0; }),
      list.end());
  if (list.empty()) {
    // No height left to average with: keep the old one, or a 6-point line.
    if (!(hc > 0) || !std::isfinite(hc)) hc = dpi / 12.0;
    return;
  }
  double sum = 0;
  for (const ORect& r : list) sum += static_cast<double>(Height64(r));
  // Old value and new mean weigh the same: 20 and a mean of 26 give 23.
  hc = (hc + sum / list.size()) / 2;
}

int32_t FilterTextBlocks(const RectList& text, const RectList& pictures, const RectList& tables, RectList& out) {
  // Cleared before text is read, so out must not be the same list as text.
  out.clear();
  for (const ORect& x : text) {
    const double ax = static_cast<double>(Area64(x));
    bool dropped = false;
    for (const ORect& y : pictures) {
      if (!CornersWithin(y, x)) continue;
      const double rest = ax - static_cast<double>(Area64(y));
      // A picture inside the text that fills more than 83 percent of it replaces it: 850 of 1000
      // pixels drops the text, 800 does not.
      if (rest >= 0 && rest / ax < 0.17) {
        dropped = true;
        break;
      }
    }
    for (size_t b = 0; !dropped && b < tables.size(); ++b) {
      if (CornersWithin(x, tables[b])) {
        dropped = true;
        break;
      }
      ORect i = x;
      ORect::Intersect(i, tables[b]);
      // Text only partly in a table goes once over 40 percent of its own area is shared.
      if (ORect::IsValid(i) && static_cast<double>(Area64(i)) / ax > 0.4) dropped = true;
    }
    if (!dropped) out.push_back(x);
  }
  return -1;
}

}  // namespace ocr
