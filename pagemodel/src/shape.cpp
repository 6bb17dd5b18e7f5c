/*
 * Stores a path as segments, simplifies it while it is being built, and answers questions about
 * its bounds, its form and whether it overlaps itself. AddSegment brings points into page space
 * and folds redundant pieces; Transform then fills in the twips and the quad, which the overlap
 * and page-bounds tests depend on. Methods that alter the path keep an additive checksum in step,
 * used as a quick reject in IsEqual, and bump a per-thread change count. Queries taking useTwips
 * choose between the two coordinate sets, so the caller's quad or rectangle must be in the same
 * one.
 */
#include "pagemodel/shape.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

namespace pagemodel {

namespace {

// Each analysing thread works on a document copy of its own, so shape
// changes are counted per thread: one thread's pages no longer spoil the
// caches of another's. Every thread counts up from a base of its own, so a
// stamp taken on one thread never matches another thread's count and a
// domain handed between threads is walked again rather than trusted.
std::atomic<std::uint64_t> g_nextThreadBase{1};
// The shift leaves room for 2^40 changes between one thread's base and the next. Relaxed order is
// enough because the number only has to be unique, not to publish other data.
thread_local std::uint64_t t_shapeChanges = g_nextThreadBase.fetch_add(1, std::memory_order_relaxed) << 40;

// Wide coordinates let page-space and twips points share the same comparison code.
struct Pt {
  long long x, y;
  bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
};

Pt FirstPoint(const PathSegment& s, bool fixed) {
  return fixed ? Pt{s.pts[0].h, s.pts[0].v} : Pt{s.twips[0].x, s.twips[0].y};
}

// The flag has the opposite sense to the one in FirstPoint: true picks twips here and page
// coordinates there.
Pt PointAt(const PathSegment& s, int i, bool useTwips) {
  return useTwips ? Pt{s.twips[i].x, s.twips[i].y} : Pt{s.pts[i].h, s.pts[i].v};
}

// Inclusive, with a and b in either order.
bool Between(long long v, long long a, long long b) { return (a <= v && v <= b) || (b <= v && v <= a); }

void Widen(RECT* r, long long x, long long y) {
  r->left = static_cast<int>(std::min<long long>(r->left, x));
  r->top = static_cast<int>(std::min<long long>(r->top, y));
  r->right = static_cast<int>(std::max<long long>(r->right, x));
  r->bottom = static_cast<int>(std::max<long long>(r->bottom, y));
}

}  // namespace

PDFShape::PDFShape() : PDFObject(kTypeShape) {}

PDFShape::~PDFShape() {
  // Detaches from the neighbours first, then drops the path, which also counts as a shape change.
  MarkDeleted();
  ClearSegments();
}

// A plain sum, so one segment can be added or subtracted without walking the rest. Unsigned
// arithmetic makes wraparound well defined. Order and twips have no effect on it, so equal sums do
// not prove equal paths, and Transform leaves it valid.
int PDFShape::SegmentChecksum(const PathSegment& s) {
  std::uint32_t sum =
      static_cast<std::uint32_t>(s.kind) + 1u + static_cast<std::uint32_t>(s.pointCount) + s.hasPageCoords;
  const int n = std::clamp(s.pointCount, 0, 4);
  for (int i = 0; i < n; ++i) sum += static_cast<std::uint32_t>(s.pts[i].h) + static_cast<std::uint32_t>(s.pts[i].v);
  return static_cast<int>(sum);
}

std::uint64_t ShapeChangeCount() { return t_shapeChanges; }

// The PDFShape methods that alter segments or their twips call this; a new one has to as well, or
// results stamped with the old count would still look current.
void NoteShapeChange() { ++t_shapeChanges; }

bool PDFShape::ReserveSegments(int n) {
  if (n <= static_cast<int>(segments.capacity())) return true;
  try {
    // Capacity is rounded up to a multiple of four: 5 asks for 8.
    segments.reserve(static_cast<size_t>((n + 3) / 4 * 4));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void PDFShape::ClearSegments() {
  NoteShapeChange();
  segments.clear();
  segments.shrink_to_fit();
  pathChecksum = 0;
}

// The pointer is good only until the path next changes, and an empty path gives null with a count
// of 0.
const PathSegment* PDFShape::GetSegments(int* count) const {
  if (count) *count = static_cast<int>(segments.size());
  return segments.empty() ? nullptr : segments.data();
}

void PDFShape::RemoveSegmentAt(int index) {
  NoteShapeChange();
  // Must come before the erase, while the segment can still be read. The index is not checked, so
  // it has to be valid.
  pathChecksum = static_cast<int>(static_cast<std::uint32_t>(pathChecksum) -
                                  static_cast<std::uint32_t>(SegmentChecksum(segments[index])));
  segments.erase(segments.begin() + index);
}

// Adds a segment, or folds it into the tail of the path. With untransformed set, page points are
// taken as they are; otherwise the object's matrix is applied. True means the path is up to date,
// not that it grew, and false means that memory ran out and the segments are unchanged.
bool PDFShape::AddSegment(const PathSegment& s, bool untransformed) {
  NoteShapeChange();
  PathSegment seg = s;
  seg.owner = this;
  if (s.hasPageCoords) {
    if (!untransformed)
      for (int i = 0; i < 4; ++i) seg.pts[i] = FixedMatrixTransform(matrix, s.pts[i]);
  } else {
    // A segment known only in twips gets zeroed page points, so leftovers cannot reach the
    // checksum or IsEqual.
    for (ASFixedPoint& p : seg.pts) p = ASFixedPoint{};
  }
  const int n = static_cast<int>(segments.size());
  // Reserving up front means the append calls below need no new memory, so a fold cannot fail
  // after it has removed segments.
  if (!ReserveSegments(n + 2)) return false;

  auto append = [this](const PathSegment& x) {
    segments.push_back(x);
    pathChecksum =
        static_cast<int>(static_cast<std::uint32_t>(pathChecksum) + static_cast<std::uint32_t>(SegmentChecksum(x)));
  };
  // Synthetic shapes keep their segments exactly as given, without folding.
  if (synthetic || n == 0) {
    append(seg);
    return true;
  }
  const bool fixed = seg.hasPageCoords != 0;
  const PathSegment& p = segments[n - 1];
  switch (seg.kind) {
    case kMoveTo:
      // A MoveTo directly after another replaces it, since the earlier one starts a subpath that
      // draws nothing.
      if (p.kind == kMoveTo) {
        RemoveSegmentAt(n - 1);
        append(seg);
        return true;
      }
      break;
    case kLineTo: {
      // A line to the point just reached adds nothing and is dropped.
      if (p.kind == kLineTo && p.hasPageCoords && fixed && FirstPoint(p, true) == FirstPoint(seg, true)) return true;
      if (n >= 2 && fixed && p.hasPageCoords && p.kind == kLineTo) {
        const PathSegment& q = segments[n - 2];
        if (q.hasPageCoords && (q.kind == kMoveTo || q.kind == kLineTo)) {
          Pt a = FirstPoint(q, true), b = FirstPoint(p, true), c = FirstPoint(seg, true);
          // Joins two runs along one horizontal or vertical line. (0,0), (5,0), (9,0) loses the
          // middle point, but (0,0), (9,0), (5,0) keeps it, because 9 is not between 0 and 5 and
          // the line doubles back.
          if ((a.y == b.y && b.y == c.y && Between(b.x, a.x, c.x)) ||
              (a.x == b.x && b.x == c.x && Between(b.y, a.y, c.y))) {
            RemoveSegmentAt(n - 1);
            append(seg);
            return true;
          }
        }
      }
      break;
    }
    case kClosePath: {
      // There is no open line to close after these, so the ClosePath is dropped.
      if (p.kind == kMoveTo || p.kind == kRectSegment || p.kind == kClosePath) return true;
      // Closing a lone line stores a copy of its MoveTo in place of the ClosePath. CountSubpaths
      // counts that copy, and a following MoveTo replaces it.
      if (n >= 2 && fixed && p.hasPageCoords && p.kind == kLineTo) {
        const PathSegment q = segments[n - 2];
        if (q.hasPageCoords && q.kind == kMoveTo) {
          append(q);
          return true;
        }
      }
      // Turns a MoveTo, three LineTos and this close into one rectangle segment when the first
      // side is horizontal, as in (0,0), (10,0), (10,5), (0,5). Coordinates must match exactly and
      // all five segments must use the same kind of coordinates. Rectangles that start vertically
      // stay as lines and are left to IsRectangle.
      if (n >= 4) {
        const PathSegment* f = &segments[n - 4];
        bool shape = f[0].kind == kMoveTo && f[1].kind == kLineTo && f[2].kind == kLineTo && f[3].kind == kLineTo;
        for (int i = 0; i < 4 && shape; ++i)
          if (f[i].hasPageCoords != seg.hasPageCoords) shape = false;
        if (shape) {
          Pt P0 = FirstPoint(f[0], fixed), P1 = FirstPoint(f[1], fixed), P2 = FirstPoint(f[2], fixed),
             P3 = FirstPoint(f[3], fixed);
          if (P1.y == P0.y && P2.x == P1.x && P3.y == P2.y && P3.x == P0.x) {
            PathSegment r;
            r.kind = kRectSegment;
            r.pointCount = 4;
            r.hasPageCoords = seg.hasPageCoords;
            r.owner = this;
            for (int i = 0; i < 4; ++i) {
              r.pts[i] = f[i].pts[0];
              r.twips[i] = f[i].twips[0];
            }
            // Runs from the tail down so that each index is still right after the previous erase.
            // The rectangle is built before this, because f points into the vector being cut.
            for (int i = 0; i < 4; ++i) RemoveSegmentAt(n - 1 - i);
            append(r);
            return true;
          }
        }
      }
      break;
    }
    default:
      break;
  }
  append(seg);
  return true;
}

int PDFShape::CountPoints() const {
  int total = 0;
  for (const PathSegment& s : segments) {
    switch (s.kind) {
      case kCurveTo:
        total += 3;
        break;
      case kRectSegment:
        // Four corners and the return to the first.
        total += 5;
        break;
      default:
        total += 1;
        break;
    }
  }
  return total;
}

int PDFShape::CountSubpaths() const {
  int n = 0;
  for (const PathSegment& s : segments)
    if (s.kind == kMoveTo || s.kind == kRectSegment) ++n;
  return n;
}

// A range test, so the fill operators must stay numbered next to each other between these two
// constants.
bool PDFShape::IsFilled() const { return paintOp >= kPaintFill && paintOp <= kPaintEvenOddFillStroke; }

// A fill-and-stroke whose outline has the same colour and alpha as the fill and a width below 1
// counts as fill only. The answer can therefore change when colour, alpha or line width is set.
bool PDFShape::IsStroked() const {
  if (paintOp == kPaintStroke) return true;
  if (paintOp == kPaintFillStroke || paintOp == kPaintEvenOddFillStroke)
    return !(fillColor == strokeColor && lineWidth < 1 && fillAlpha == strokeAlpha);
  return false;
}

bool PDFShape::IsOpaque() const { return IsFilled() && opaqueAllowed && opaqueState; }

bool PDFShape::IsEqual(const PDFObject* other) const {
  if (!other || other->GetType() != kTypeShape) return false;
  const auto* o = static_cast<const PDFShape*>(other);
  // The checksums reject most differences cheaply, but sums can coincide, so the segments are
  // still compared below.
  if (o->sourceChecksum != sourceChecksum || o->pathChecksum != pathChecksum) return false;
  if (!PDFObject::IsEqual(other) || o->paintOp != paintOp) return false;
  if (o->segments.size() != segments.size()) return false;
  for (size_t i = 0; i < segments.size(); ++i) {
    const PathSegment& a = segments[i];
    const PathSegment& b = o->segments[i];
    if (a.kind != b.kind || a.pointCount != b.pointCount) return false;
    // All four slots are compared, whatever pointCount says, while twips are ignored.
    for (int k = 0; k < 4; ++k)
      if (!(a.pts[k] == b.pts[k])) return false;
  }
  return true;
}

// Recomputes twips from the stored page points, so repeated calls do not build up rounding.
// Segments without page coordinates keep the twips they came with. The quad encloses curve control
// points too and can be larger than the drawn curve. An empty path marks the shape deleted.
void PDFShape::Transform(const ASFixedMatrix* page, double scale) {
  NoteShapeChange();
  if (segments.empty()) {
    MarkDeleted();
    return;
  }
  RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  bool any = false;
  for (PathSegment& s : segments) {
    // A ClosePath has no position of its own and must not widen the bounds.
    const int n = s.kind == kClosePath ? 0 : std::clamp(s.pointCount, 0, 4);
    for (int i = 0; i < n; ++i) {
      if (s.hasPageCoords) {
        ASFixedPoint p = page ? FixedMatrixTransform(*page, s.pts[i]) : s.pts[i];
        s.twips[i] = FixedPointToTwips(p.h, p.v, scale);
      }
      Widen(&r, s.twips[i].x, s.twips[i].y);
      any = true;
    }
  }
  quad = any ? RectToQuad(r) : Quad{};
}

// Also true for an empty path.
bool PDFShape::HasNoDrawingSegments() const {
  for (const PathSegment& s : segments)
    if (s.kind != kMoveTo && s.kind != kClosePath) return false;
  return true;
}

bool PDFShape::HasNoCurves() const {
  for (const PathSegment& s : segments)
    if (s.kind == kCurveTo) return false;
  return true;
}

// Checks only the sequence of a MoveTo, three LineTos and an optional close; the four corners can
// form any quadrilateral.
bool PDFShape::IsFilledQuadPath() const {
  if (!IsFilled() || IsStroked()) return false;
  const size_t n = segments.size();
  if (n != 4 && n != 5) return false;
  if (segments[0].kind != kMoveTo) return false;
  for (size_t i = 1; i < 4; ++i)
    if (segments[i].kind != kLineTo) return false;
  return n == 4 || segments[4].kind == kClosePath;
}

// Accepts a single rectangle segment or four corner points, with or without a close, and writes
// the corners in drawing order. With a null out, only the single segment form is recognised.
bool PDFShape::IsRectangle(POINT* out, bool useTwips) const {
  const size_t n = segments.size();
  if (n == 1 && segments[0].kind == kRectSegment) {
    if (out)
      for (int i = 0; i < 4; ++i) {
        Pt p = PointAt(segments[0], i, useTwips);
        out[i] = POINT{static_cast<int>(p.x), static_cast<int>(p.y)};
      }
    return true;
  }
  if (!out) return false;
  if (!(n == 4 || (n == 5 && segments[4].kind == kClosePath))) return false;
  if (segments[0].kind != kMoveTo || segments[1].kind != kLineTo || segments[2].kind != kLineTo ||
      segments[3].kind != kLineTo)
    return false;
  Pt P[4];
  for (int i = 0; i < 4; ++i) P[i] = PointAt(segments[i], 0, useTwips);
  const bool horizontalFirst = P[0].y == P[1].y && P[1].x == P[2].x && P[2].y == P[3].y && P[3].x == P[0].x;
  // The first side may also be vertical: (0,0), (0,5), (10,5), (10,0) passes here and fails the
  // test above.
  const bool verticalFirst = P[0].x == P[1].x && P[1].y == P[2].y && P[3].x == P[2].x && P[3].y == P[0].y;
  if (!horizontalFirst && !verticalFirst) return false;
  for (int i = 0; i < 4; ++i) out[i] = POINT{static_cast<int>(P[i].x), static_cast<int>(P[i].y)};
  return true;
}

// Returns the number of real roots written. A zero a makes it linear, and zero a and b give 0 even
// if c is 0 too. For 1, -3, 2 the roots are 2 and then 1.
int SolveQuadratic(double a, double b, double c, double roots[2]) {
  if (a == 0) {
    if (b == 0) return 0;
    roots[0] = -c / b;
    return 1;
  }
  const double d = b * b - 4 * a * c;
  if (d < 0) return 0;
  const double sd = std::sqrt(d);
  roots[0] = (sd - b) / (2 * a);
  if (d == 0) return 1;
  roots[1] = (-b - sd) / (2 * a);
  return 2;
}

// Starts from the two end points and widens to the places where the curve turns, because control
// points may lie beyond the curve. With y values 0, 40, 40, 0 the turn is at t = 0.5, where y is
// 30, so the box stops at 30 and not at 40.
void CurveBounds(const POINT p[4], RECT* out) {
  RECT r{std::min(p[0].x, p[3].x), std::min(p[0].y, p[3].y), std::max(p[0].x, p[3].x), std::max(p[0].y, p[3].y)};
  const double x[4] = {double(p[0].x), double(p[1].x), double(p[2].x), double(p[3].x)};
  const double y[4] = {double(p[0].y), double(p[1].y), double(p[2].y), double(p[3].y)};
  auto at = [](const double* v, double t) {
    return v[0] + 3 * t * (v[1] - v[0]) + 3 * t * t * (v[0] - 2 * v[1] + v[2]) +
           t * t * t * (v[3] - 3 * v[2] + 3 * v[1] - v[0]);
  };
  for (const double* v : {x, y}) {
    double roots[2];
    // Coefficients of the cubic's derivative along one axis; its zeros are the turning points.
    const int k = SolveQuadratic(3 * v[3] - 9 * v[2] + 9 * v[1] - 3 * v[0], 6 * v[2] - 12 * v[1] + 6 * v[0],
                                 3 * v[1] - 3 * v[0], roots);
    for (int i = 0; i < k; ++i) {
      const double t = roots[i];
      // Roots outside the open interval belong to the extended curve, and the ends are already in
      // the box.
      if (!(t > 0 && t < 1)) continue;
      Widen(&r, static_cast<long long>(at(x, t) + 0.5), static_cast<long long>(at(y, t) + 0.5));
    }
  }
  if (out) *out = r;
}

// A curve segment carries its start as point 0, so its bounds need no look at the previous
// segment.
static void CurvePoints(const PathSegment& s, bool useTwips, POINT out[4]) {
  for (int i = 0; i < 4; ++i) {
    Pt p = PointAt(s, i, useTwips);
    out[i] = POINT{static_cast<int>(p.x), static_cast<int>(p.y)};
  }
}

// The range is half open and must hold at least one segment. A range of nothing but ClosePath
// returns true with the box still inverted (left INT_MAX, right INT_MIN).
bool PDFShape::GetRangeBounds(int first, int last, RECT* out, bool useTwips) const {
  const int n = static_cast<int>(segments.size());
  if (n == 0 || first < 0 || first >= last || last > n) return false;
  RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (int i = first; i < last; ++i) {
    const PathSegment& s = segments[i];
    switch (s.kind) {
      case kMoveTo:
      case kLineTo: {
        Pt p = PointAt(s, 0, useTwips);
        Widen(&r, p.x, p.y);
        break;
      }
      case kCurveTo: {
        POINT c[4];
        CurvePoints(s, useTwips, c);
        RECT b;
        CurveBounds(c, &b);
        Widen(&r, b.left, b.top);
        Widen(&r, b.right, b.bottom);
        break;
      }
      case kRectSegment:
        for (int k = 0; k < 4; ++k) {
          Pt p = PointAt(s, k, useTwips);
          Widen(&r, p.x, p.y);
        }
        break;
      default:
        break;
    }
  }
  if (out) *out = r;
  return true;
}

bool PDFShape::GetPathBounds(RECT* out, bool useTwips) const {
  return GetRangeBounds(0, static_cast<int>(segments.size()), out, useTwips);
}

// An empty path is not inside. A curve is judged by the corners of its bounding box, so this may
// say no for a curve that itself fits. PointInQuad rejects points on the border, so a path
// touching the quad's edge fails as well.
bool PDFShape::IsPathInsideQuad(const Quad& q, bool useTwips) const {
  if (segments.empty()) return false;
  for (const PathSegment& s : segments) {
    if (s.kind == kMoveTo || s.kind == kLineTo) {
      Pt p = PointAt(s, 0, useTwips);
      if (!PointInQuad(q, POINT{int(p.x), int(p.y)}, 0)) return false;
    } else if (s.kind == kCurveTo || s.kind == kRectSegment) {
      POINT c[4];
      CurvePoints(s, useTwips, c);
      if (s.kind == kCurveTo) {
        RECT b;
        CurveBounds(c, &b);
        Quad bq = RectToQuad(b);
        for (int i = 0; i < 4; ++i) c[i] = bq.p[i];
      }
      for (const POINT& p : c)
        if (!PointInQuad(q, p, 0)) return false;
    }
  }
  return true;
}

namespace {

// Twips boxes of the subpaths (each from a MoveTo or Rect to the next).
std::vector<std::pair<int, int>> SubpathRanges(const std::vector<PathSegment>& segs) {
  std::vector<std::pair<int, int>> ranges;
  const int n = static_cast<int>(segs.size());
  // Ranges are half open. MoveTo, LineTo, LineTo, Rect, MoveTo, LineTo gives (0,3), (3,4), (4,6);
  // segments before the first start fall in no range.
  int start = -1;
  for (int i = 0; i < n; ++i) {
    if (segs[i].kind == kMoveTo || segs[i].kind == kRectSegment) {
      if (start >= 0) ranges.emplace_back(start, i);
      start = i;
    }
  }
  if (start >= 0) ranges.emplace_back(start, n);
  return ranges;
}

}  // namespace

// Works on twips, so Transform has to come first. An even-odd fill with two or more subpaths
// answers true without a look at the boxes. Otherwise each box is compared with the one before it,
// not with every other.
bool PDFShape::HasOverlappingSubpaths() const {
  const auto ranges = SubpathRanges(segments);
  if ((paintOp == kPaintEvenOddFill || paintOp == kPaintEvenOddFillStroke) && ranges.size() >= 2) return true;
  if (!IsFilled()) return false;
  RECT prev{};
  for (size_t i = 0; i < ranges.size(); ++i) {
    RECT r;
    GetRangeBounds(ranges[i].first, ranges[i].second, &r, true);
    if (i > 0 && RectsOverlap(prev, r)) return true;
    prev = r;
  }
  return false;
}

// Every segment must be a rectangle and each pair of boxes is compared in twips. A filled shape
// with an empty path returns true.
bool PDFShape::IsDisjointRectangles() const {
  if (!IsFilled() || IsStroked()) return false;
  std::vector<RECT> boxes;
  for (int i = 0; i < static_cast<int>(segments.size()); ++i) {
    if (segments[i].kind != kRectSegment) return false;
    RECT r;
    GetRangeBounds(i, i + 1, &r, true);
    boxes.push_back(r);
  }
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j)
      if (RectsOverlap(boxes[i], boxes[j])) return false;
  return true;
}

int PDFShape::RemoveSubpathsOutside(int width, int height) {
  NoteShapeChange();
  // Filled paths are left whole, since dropping a subpath could change which areas the fill
  // covers.
  if (IsFilled()) return 1;
  if (!IsStroked()) return 0;
  const auto ranges = SubpathRanges(segments);
  std::vector<PathSegment> kept;
  // Segments before the first subpath start stay as they are.
  const int firstStart = ranges.empty() ? static_cast<int>(segments.size()) : ranges[0].first;
  kept.insert(kept.end(), segments.begin(), segments.begin() + firstStart);
  for (const auto& range : ranges) {
    RECT r;
    GetRangeBounds(range.first, range.second, &r, true);
    // For width 100, a subpath goes if its right edge is at 0 or less or its left edge is at 100
    // or more. The boxes are in twips, so width and height must be too.
    if (r.right < 1 || r.left >= width || r.bottom < 1 || r.top >= height) continue;
    kept.insert(kept.end(), segments.begin() + range.first, segments.begin() + range.second);
  }
  // Segments are only ever dropped here, so an equal size means an unchanged path and a valid
  // checksum.
  if (kept.size() != segments.size()) {
    segments.swap(kept);
    std::uint32_t sum = 0;
    for (const PathSegment& s : segments) sum += static_cast<std::uint32_t>(SegmentChecksum(s));
    pathChecksum = static_cast<int>(sum);
  }
  if (segments.empty()) MarkDeleted();
  return static_cast<int>(segments.size());
}

bool PDFShape::CheckOwnPageBounds(int pageWidth, int pageHeight) {
  // The returned count is ignored because it is 1 for a filled shape and 0 for an unpainted one;
  // the deleted flag tells whether a stroked path lost everything.
  RemoveSubpathsOutside(pageWidth, pageHeight);
  return !deleted;
}

PDFObject* PDFShape::Clone() const {
  auto* c = new (std::nothrow) PDFShape;
  if (!c) return nullptr;
  // Comes before the segments because it copies the synthetic flag, which decides whether
  // AddSegment folds them.
  CopyBaseTo(c);
  c->paintOp = paintOp;
  c->sourceChecksum = sourceChecksum;
  if (!c->ReserveSegments(static_cast<int>(segments.size()))) {
    delete c;
    return nullptr;
  }
  for (const PathSegment& s : segments) {
    // The stored points are already in page space; passing false would apply the matrix a second
    // time.
    if (!c->AddSegment(s, true)) {
      delete c;
      return nullptr;
    }
  }
  c->fillImage = fillImage;
  return c;
}

// Copies either the drawing state without a path or the path without colours and graphics state;
// position, line width, paint operator and fill image go along in both cases. Clip, owner and
// neighbours are not taken over, and segments are copied as they stand, without the folding that
// Clone goes through.
PDFShape* CopyShape(const PDFShape* src, bool stateOnly) {
  if (!src) return nullptr;
  auto* c = new (std::nothrow) PDFShape;
  if (!c) return nullptr;
  if (stateOnly) {
    c->fillColor = src->fillColor;
    c->strokeColor = src->strokeColor;
    // The source's opacities already include its state's; take them as they
    // are rather than folding the state in a second time.
    c->graphicState = src->graphicState;
    c->fillAlpha = src->fillAlpha;
    c->strokeAlpha = src->strokeAlpha;
    c->opaqueState = src->opaqueState;
    c->zOrder = src->zOrder;
  } else {
    try {
      c->segments = src->segments;
    } catch (const std::bad_alloc&) {
      delete c;
      return nullptr;
    }
    // The copied segments still name the source as owner, so they are pointed at the new shape.
    for (PathSegment& s : c->segments) s.owner = c;
    c->pathChecksum = src->pathChecksum;
  }
  c->matrix = src->matrix;
  c->quad = src->quad;
  c->box = src->box;
  c->lineWidth = src->lineWidth;
  if (src->synthetic) c->synthetic = 1;
  c->paintOp = src->paintOp;
  c->fillImage = src->fillImage;
  return c;
}

}  // namespace pagemodel
