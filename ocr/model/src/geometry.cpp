/*
 * Updates bounding boxes in place and scores how far two boxes share a horizontal span. Integer
 * boxes count both edges as inside, while the double boxes use plain differences. The combining
 * methods test validity first, so an empty accumulator can be grown from nothing.
 */
#include "ocr/model/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ocr {

void ORect::AddPoint(ORect& r, OPoint p) {
  // An inverted horizontal span marks an empty box, so the first point replaces all four edges.
  // Point (5, 9) gives left and right 5, top and bottom 9.
  if (r.right < r.left) {
    r = ORect{p.y, p.x, p.x, p.y};
    return;
  }
  r.right = std::max(r.right, p.x);
  r.left = std::min(r.left, p.x);
  r.bottom = std::max(r.bottom, p.y);
  r.top = std::min(r.top, p.y);
}

ORect& ORect::Intersect(ORect& a, const ORect& b) {
  if (!IsValid(a)) return a;
  if (!IsValid(b)) {
    a = ORect();
    return a;
  }
  a = ORect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return a;
}

ORect& ORect::Union(ORect& a, const ORect& b) {
  if (!IsValid(a)) {
    a = b;
  } else if (IsValid(b)) {
    a = ORect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
  }
  return a;
}

double ORect::HorizontalOverlapRatio(const ORect& a, const ORect& b) {
  // Spans 0..9 and 5..24 share 5 columns: 5/10 beats 5/20, giving 0.5. A positive overlap also
  // implies both widths are positive.
  const int32_t o = std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
  if (o <= 0) return 0.0;
  return std::max(static_cast<double>(o) / (a.right - a.left + 1), static_cast<double>(o) / (b.right - b.left + 1));
}

ORectD& ORectD::Intersect(ORectD& a, const ORectD& b) {
  if (!IsValid(a)) return a;
  if (!IsValid(b)) {
    a = ORectD();
    return a;
  }
  a = ORectD{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
  return a;
}

// Accumulates into the second argument, unlike ORect::Union.
ORectD& ORectD::Union(const ORectD& s, ORectD& t) {
  if (!IsValid(t)) {
    t = s;
  } else if (IsValid(s)) {
    t = ORectD{std::min(s.top, t.top), std::min(s.left, t.left), std::max(s.right, t.right),
               std::max(s.bottom, t.bottom)};
  }
  return t;
}

bool ORectD::IsNearlyEqual(const ORectD& a, const ORectD& b) {
  return std::fabs(a.top - b.top) <= 1.0 && std::fabs(a.left - b.left) <= 1.0 && std::fabs(a.right - b.right) <= 1.0 &&
         std::fabs(a.bottom - b.bottom) <= 1.0;
}

double ORectD::SlantedOverlapRatio(const ORectD& a, const ORectD& b) {
  if (!IsValid(a) || !IsValid(b)) return 0.0;
  const double ha = a.bottom - a.top;
  const double hb = b.bottom - b.top;
  // Both slanted spans are measured at the height of a.bottom, so b's edges are first shifted
  // along the slant to that line.
  const double left = std::max(b.left - kSlantFactor * (a.bottom - b.bottom), a.left);
  const double right = std::min(b.right - kSlantFactor * (a.bottom - b.top), a.right - kSlantFactor * ha);
  const double o = right - left;
  if (o <= 0) return 0.0;
  return std::max(o / (b.right - b.left - kSlantFactor * hb), o / (a.right - a.left - kSlantFactor * ha));
}

int MaxChannelDistance(const OColor& a, const OColor& b) {
  // A colour that is not RGB carries its level in blue alone.
  if (b.kind != kColorRgb) return std::abs(int{a.blue} - int{b.blue});
  return std::max(
      {std::abs(int{a.blue} - int{b.blue}), std::abs(int{a.green} - int{b.green}), std::abs(int{a.red} - int{b.red})});
}

}  // namespace ocr
