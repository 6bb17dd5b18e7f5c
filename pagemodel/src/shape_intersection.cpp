/*
 * Tells whether an outline of straight edges crosses itself. The points are first gathered into
 * rings, each treated as closed, and then pairs of edges that are not neighbours in a ring go
 * through a segment test. Rings are not tested against each other.
 */
#include <cmath>
#include <vector>

#include "pagemodel/shape.h"

namespace pagemodel {

// Returns 0 for parallel lines, 1 for collinear ones, 2 when the crossing lies outside a segment
// and 3 when the segments meet, ends included. Only 3 writes to out.
int SegmentIntersection(const POINT& a1, const POINT& a2, const POINT& b1, const POINT& b2, POINT* out) {
  const double ax = double(a2.x) - a1.x, ay = double(a2.y) - a1.y;
  const double bx = double(b2.x) - b1.x, by = double(b2.y) - b1.y;
  const double denominator = ax * by - ay * bx;
  const double cx = double(b1.x) - a1.x, cy = double(b1.y) - a1.y;
  if (denominator == 0) return cx * ay - cy * ax == 0 ? 1 : 0;
  const double t = (cx * by - cy * bx) / denominator;
  const double u = (cx * ay - cy * ax) / denominator;
  if (t < 0 || t > 1 || u < 0 || u > 1) return 2;
  if (out) *out = POINT{static_cast<int>(a1.x + t * ax), static_cast<int>(a1.y + t * ay)};
  return 3;
}

// The return value says whether the test could run, so a curve or rectangle gives false; the
// answer itself goes to found.
bool PDFShape::HasSelfIntersection(bool* found, bool useTwips) const {
  if (found) *found = false;
  std::vector<std::vector<POINT>> rings;
  for (const PathSegment& s : segments) {
    const POINT p = useTwips ? s.twips[0] : POINT{s.pts[0].h, s.pts[0].v};
    switch (s.kind) {
      case kMoveTo:
        rings.push_back({p});
        break;
      case kLineTo:
        if (rings.empty()) rings.emplace_back();
        rings.back().push_back(p);
        break;
      case kClosePath:
        break;
      default:
        return false;
    }
  }
  for (std::vector<POINT>& ring : rings) {
    if (ring.size() > 1 && SamePoint(ring.back(), ring.front())) ring.pop_back();
    const size_t n = ring.size();
    // A triangle has only neighbouring edges, and their shared vertex would count as a meeting.
    if (n < 4) continue;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 2; j < n; ++j) {
        if (i == 0 && j == n - 1) continue;  // neighbours across the closing edge
        if (SegmentIntersection(ring[i], ring[(i + 1) % n], ring[j], ring[(j + 1) % n], nullptr) == 3) {
          if (found) *found = true;
          return true;
        }
      }
  }
  return true;
}

}  // namespace pagemodel
