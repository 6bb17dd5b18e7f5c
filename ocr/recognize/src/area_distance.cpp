/*
 * Measures how far apart two pieces of ink lie, and merges, grows and doubles their outlines. An
 * area is held as the first and last ink row of each column and the first and last ink column of
 * each row, so gaps and holes inside these spans are not seen. `extentBox` tells which columns and
 * rows the arrays cover and has to match their lengths, while `box` bounds the ink and may be
 * smaller. AreaGap joins the parts: it grows a copy of the smaller area, collects the larger one's
 * outline points under that copy and measures each to the ungrown area.
 */
#include "ocr/recognize/area_distance.h"
#include "rect_measures.h"

#include <algorithm>
#include <cmath>

namespace ocr {
namespace {

// Profile arrays grow by this many entries at a time.
constexpr int32_t kGrowStep = 16;

using recognize_internal::IsEmpty;

// The extents of one column or row; unset outside the arrays.
void ColumnAt(const OSimpleArea& a, int32_t c, int32_t& top, int32_t& bottom) {
  // Answering "unset" outside the arrays lets MergeAreaInto ask both areas for every column of
  // their union. The 64-bit difference cannot wrap.
  const int64_t i = int64_t{c} - a.extentBox.left;
  if (i < 0 || i >= static_cast<int64_t>(a.columnTops.size())) {
    top = kNoExtentFirst;
    bottom = kNoExtentLast;
    return;
  }
  top = a.columnTops[static_cast<size_t>(i)];
  bottom = a.columnBottoms[static_cast<size_t>(i)];
}

void RowAt(const OSimpleArea& a, int32_t r, int32_t& left, int32_t& right) {
  const int64_t i = int64_t{r} - a.extentBox.top;
  if (i < 0 || i >= static_cast<int64_t>(a.rowLefts.size())) {
    left = kNoExtentFirst;
    right = kNoExtentLast;
    return;
  }
  left = a.rowLefts[static_cast<size_t>(i)];
  right = a.rowRights[static_cast<size_t>(i)];
}

// The caller has to move the matching side of `extentBox` by the same step, or every later lookup
// is shifted.
void GrowFront(std::vector<int32_t>& v, int32_t fill) { v.insert(v.begin(), kGrowStep, fill); }
void GrowBack(std::vector<int32_t>& v, int32_t fill) { v.insert(v.end(), kGrowStep, fill); }

// One-pixel dilation of a profile pair: first every entry of [from, to]
// that is set widens by one, then each entry of [from - 1, to + 1] takes the
// widest of itself and its two neighbours as they were before this step.
void DilateProfile(std::vector<int32_t>& firsts, std::vector<int32_t>& lasts, int32_t from, int32_t to) {
  for (int32_t i = from; i <= to; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (firsts[k] > lasts[k]) continue;
    firsts[k] -= 1;
    lasts[k] += 1;
  }
  // Reading from copies keeps the spread to one entry; in place, a widened entry would be carried
  // on along the whole array.
  const std::vector<int32_t> f0 = firsts;
  const std::vector<int32_t> l0 = lasts;
  const int32_t n = static_cast<int32_t>(firsts.size());
  for (int32_t i = std::max(from - 1, 0); i <= std::min(to + 1, n - 1); ++i) {
    const size_t k = static_cast<size_t>(i);
    int32_t f = f0[k];
    int32_t l = l0[k];
    if (i > 0) {
      f = std::min(f, f0[k - 1]);
      l = std::max(l, l0[k - 1]);
    }
    if (i + 1 < n) {
      f = std::min(f, f0[k + 1]);
      l = std::max(l, l0[k + 1]);
    }
    firsts[k] = f;
    lasts[k] = l;
  }
}

}  // namespace

// Counts the pixels between the point and the nearest outline pixel: from (10,5) to ink at (14,5)
// the distance is 4 and the result 3. A positive `m` limits the search to a window around the
// point; otherwise the whole box is searched. A point inside the shape is still measured to its
// border.
double PointToOutlineDistance(double x, double y, double m, const OSimpleArea& a) {
  ORect w = a.box;
  if (m > 0) {
    w.left = std::max(a.box.left, static_cast<int32_t>(x - m - 1));
    w.right = std::min(a.box.right, static_cast<int32_t>(x + m + 1));
    w.top = std::max(a.box.top, static_cast<int32_t>(y - m - 1));
    w.bottom = std::min(a.box.bottom, static_cast<int32_t>(y + m + 1));
  }
  if (IsEmpty(w)) return kNoDistance;
  double best = kNoDistance;
  for (int32_t c = w.left; c <= w.right; ++c) {
    int32_t top, bottom;
    ColumnAt(a, c, top, bottom);
    if (top > bottom) continue;
    const double dy = std::min(std::fabs(y - top), std::fabs(y - bottom));
    // Each axis is limited on its own, so a diagonal hit can exceed `m`: with `m` 2 and offsets of
    // 3 and 3 the result is about 3.24.
    if (m <= 0 || dy <= m + 1) best = std::min(best, std::sqrt((x - c) * (x - c) + dy * dy));
  }
  // Columns know only their top and bottom. For a stroke in column 3, rows 0 to 20, seen from
  // (0,10), they give about 10.4, while the rows find its side at 3.
  for (int32_t r = w.top; r <= w.bottom; ++r) {
    int32_t left, right;
    RowAt(a, r, left, right);
    if (left > right) continue;
    const double dx = std::min(std::fabs(x - left), std::fabs(x - right));
    if (m <= 0 || dx <= m + 1) best = std::min(best, std::sqrt(dx * dx + (y - r) * (y - r)));
  }
  if (best == kNoDistance) return kNoDistance;
  return std::max(best - 1.0, 0.0);
}

// Leaves `s` as it is and turns `d` into the envelope of both: a column set at rows 2 to 4 in one
// and 9 to 12 in the other becomes 2 to 12, the gap filled.
int32_t MergeAreaInto(const OSimpleArea& s, OSimpleArea& d) {
  if (IsEmpty(s.box)) return 0;
  if (IsEmpty(d.box)) {
    d = s;
    return 0;
  }
  ORect extent = d.extentBox;
  ORect::Union(extent, s.extentBox);
  const size_t columns = static_cast<size_t>(extent.right - extent.left + 1);
  const size_t rows = static_cast<size_t>(extent.bottom - extent.top + 1);
  std::vector<int32_t> tops(columns, kNoExtentFirst), bottoms(columns, kNoExtentLast);
  std::vector<int32_t> lefts(rows, kNoExtentFirst), rights(rows, kNoExtentLast);
  for (int32_t c = extent.left; c <= extent.right; ++c) {
    int32_t t1, b1, t2, b2;
    ColumnAt(d, c, t1, b1);
    ColumnAt(s, c, t2, b2);
    tops[static_cast<size_t>(c - extent.left)] = std::min(t1, t2);
    bottoms[static_cast<size_t>(c - extent.left)] = std::max(b1, b2);
  }
  for (int32_t r = extent.top; r <= extent.bottom; ++r) {
    int32_t l1, r1, l2, r2;
    RowAt(d, r, l1, r1);
    RowAt(s, r, l2, r2);
    lefts[static_cast<size_t>(r - extent.top)] = std::min(l1, l2);
    rights[static_cast<size_t>(r - extent.top)] = std::max(r1, r2);
  }
  // The box and the arrays change together and only now, because the lookups above index the old
  // arrays through the old `extentBox`.
  d.extentBox = extent;
  d.columnTops.swap(tops);
  d.columnBottoms.swap(bottoms);
  d.rowLefts.swap(lefts);
  d.rowRights.swap(rights);
  ORect::Union(d.box, s.box);
  ORectD::Union(s.slantedBox, d.slantedBox);
  return 0;
}

// Makes room before dilating, since the dilation also writes one entry beyond each side of `box`.
// With both left edges at 10, `extentBox.left` drops to -6, which serves 16 growths before the
// arrays are enlarged again. An empty area is refused with -3.
int32_t GrowAreaByOne(OSimpleArea& a) {
  if (IsEmpty(a.box)) return -3;
  if (a.extentBox.left > a.box.left - 1) {
    GrowFront(a.columnTops, kNoExtentFirst);
    GrowFront(a.columnBottoms, kNoExtentLast);
    a.extentBox.left -= kGrowStep;
  }
  if (a.extentBox.right < a.box.right + 1) {
    GrowBack(a.columnTops, kNoExtentFirst);
    GrowBack(a.columnBottoms, kNoExtentLast);
    a.extentBox.right += kGrowStep;
  }
  if (a.extentBox.top > a.box.top - 1) {
    GrowFront(a.rowLefts, kNoExtentFirst);
    GrowFront(a.rowRights, kNoExtentLast);
    a.extentBox.top -= kGrowStep;
  }
  if (a.extentBox.bottom < a.box.bottom + 1) {
    GrowBack(a.rowLefts, kNoExtentFirst);
    GrowBack(a.rowRights, kNoExtentLast);
    a.extentBox.bottom += kGrowStep;
  }
  // The indices are those of the box before growth, so `box` may move only after both calls.
  DilateProfile(a.columnTops, a.columnBottoms, a.box.left - a.extentBox.left, a.box.right - a.extentBox.left);
  DilateProfile(a.rowLefts, a.rowRights, a.box.top - a.extentBox.top, a.box.bottom - a.extentBox.top);
  a.box.top -= 1;
  a.box.left -= 1;
  a.box.right += 1;
  a.box.bottom += 1;
  if (ORectD::IsValid(a.slantedBox)) {
    a.slantedBox.top -= 1.0;
    a.slantedBox.left -= 1.0;
    a.slantedBox.right += 1.0;
    a.slantedBox.bottom += 1.0;
  }
  return 0;
}

// True when the spans of both areas overlap on some scanned line. Mere neighbours do not count: a
// span ending at 7 and one starting at 8 give 7 >= 8, which fails.
bool AreasTouch(const OSimpleArea& a, const OSimpleArea& b) {
  ORect i = a.box;
  ORect::Intersect(i, b.box);
  if (IsEmpty(i)) return false;
  // Scans across the shorter side of the overlap, which needs fewer lines.
  if (i.right - i.left >= i.bottom - i.top) {
    for (int32_t r = i.top; r <= i.bottom; ++r) {
      int32_t la, ra, lb, rb;
      RowAt(a, r, la, ra);
      RowAt(b, r, lb, rb);
      if (std::min(ra, rb) >= std::max(la, lb)) return true;
    }
    return false;
  }
  for (int32_t c = i.left; c <= i.right; ++c) {
    int32_t ta, ba, tb, bb;
    ColumnAt(a, c, ta, ba);
    ColumnAt(b, c, tb, bb);
    if (std::min(ba, bb) >= std::max(ta, tb)) return true;
  }
  return false;
}

double AreaGap(const OSimpleArea& a, const OSimpleArea& b, double x) {
  // A cheap test on the boxes alone spares distant pairs the copying and growing below.
  if (x > 0) {
    ORect near = a.box;
    if (!IsEmpty(near)) {
      const int32_t g = static_cast<int32_t>(x + 1);
      near.top -= g;
      near.left -= g;
      near.right += g;
      near.bottom += g;
    }
    ORect::Intersect(near, b.box);
    if (IsEmpty(near)) return kNoDistance;
  }
  auto span = [](const ORect& r) { return (r.right - r.left + 1) + (r.bottom - r.top + 1); };
  const bool aIsSmall = span(a.box) < span(b.box);
  const OSimpleArea& small = aIsSmall ? a : b;
  const OSimpleArea& big = aIsSmall ? b : a;
  std::vector<OPoint> points;
  if (x > 0) {
    OSimpleArea copy = small;
    bool met = false;
    // With `x` 2 the copy is tested after 0, 1, 2 and 3 growths and leaves the loop grown 4 times.
    // Meeting at the third growth means two pixels lie between, just within the limit; the extra
    // growth gives the point filter some margin.
    for (int32_t i = 0;; ++i) {
      if (!met && AreasTouch(big, copy)) met = true;
      GrowAreaByOne(copy);
      if (!(i <= x)) break;
    }
    if (!met) return kNoDistance;
    CollectOutlinePoints(big, points, &copy);
  } else {
    CollectOutlinePoints(big, points, nullptr);
  }
  double best = kNoDistance;
  for (const OPoint& p : points) best = std::min(best, PointToOutlineDistance(p.x, p.y, x, small));
  return best;
}

// Appends without clearing `points`, and repeats are normal: a single pixel is added four times,
// which does not change a minimum.
int32_t CollectOutlinePoints(const OSimpleArea& a, std::vector<OPoint>& points, const OSimpleArea* filter) {
  if (IsEmpty(a.box)) return 0;
  auto add = [&](OPoint p) {
    if (!filter || filter->ContainsPixel(p)) points.push_back(p);
  };
  for (int32_t c = a.box.left; c <= a.box.right; ++c) {
    int32_t top, bottom;
    ColumnAt(a, c, top, bottom);
    if (top > bottom) continue;
    add(OPoint{c, top});
    add(OPoint{c, bottom});
  }
  for (int32_t r = a.box.top; r <= a.box.bottom; ++r) {
    int32_t left, right;
    RowAt(a, r, left, right);
    if (left > right) continue;
    add(OPoint{left, r});
    add(OPoint{right, r});
  }
  return 0;
}

// Every pixel becomes a two by two block, so an inclusive last index maps to twice itself plus
// one: column 3 with rows 5 to 8 becomes columns 6 and 7 with rows 10 to 17.
int32_t ScaleAreaBy2(OSimpleArea& a) {
  if (IsEmpty(a.extentBox) || a.columnTops.empty() || a.rowLefts.empty()) return 0;
  auto twice = [](ORect& r) {
    if (IsEmpty(r)) return;
    r = ORect{r.top * 2, r.left * 2, r.right * 2 + 1, r.bottom * 2 + 1};
  };
  twice(a.box);
  twice(a.extentBox);
  a.slantedBox.top *= 2.0;
  a.slantedBox.left *= 2.0;
  a.slantedBox.right *= 2.0;
  a.slantedBox.bottom *= 2.0;
  auto doubled = [](std::vector<int32_t>& firsts, std::vector<int32_t>& lasts) {
    std::vector<int32_t> f(firsts.size() * 2), l(lasts.size() * 2);
    for (size_t i = 0; i < f.size(); ++i) {
      const int32_t f0 = firsts[i / 2];
      const int32_t l0 = lasts[i / 2];
      // Unset entries get their marks afresh, as doubling would change the marks themselves.
      const bool set = f0 <= l0;
      f[i] = set ? f0 * 2 : kNoExtentFirst;
      l[i] = set ? l0 * 2 + 1 : kNoExtentLast;
    }
    firsts.swap(f);
    lasts.swap(l);
  };
  doubled(a.columnTops, a.columnBottoms);
  doubled(a.rowLefts, a.rowRights);
  return 0;
}

}  // namespace ocr
