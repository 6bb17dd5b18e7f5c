// Flattened copies and stroke outlines of shapes, the forms the clipping
// code turns into polygons.
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "pagemodel/shape.h"

namespace pagemodel {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct PointD {
  double x, y;
};

// Adaptive subdivision of a cubic Bezier (Anti-Grain Geometry's curve4_div)
// in twips: distance tolerance 2 twips, angle tolerance 15 degrees, no cusp
// limit, at most ten levels deep. Emits the inner points only.
class BezierFlattener {
 public:
  explicit BezierFlattener(std::vector<PointD>* out) : out_(out) {}

  void Run(PointD p1, PointD p2, PointD p3, PointD p4) { Recurse(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y, 0); }

 private:
  static constexpr double kCollinearity = 1e-30;
  static constexpr double kDistanceSquare = 4.0;
  static constexpr double kAngleTolerance = 0.2617993877991494;
  static constexpr double kAngleEpsilon = 0.01;

  static double SquareDistance(double x1, double y1, double x2, double y2) {
    return (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
  }
  void Add(double x, double y) { out_->push_back(PointD{x, y}); }

  void Recurse(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4, int level) {
    // Levels 0 to 10 do work; a deeper call returns without adding a point, which ends the
    // recursion for curves that never get flat enough.
    if (level > 10) return;
    const double x12 = (x1 + x2) / 2, y12 = (y1 + y2) / 2;
    const double x23 = (x2 + x3) / 2, y23 = (y2 + y3) / 2;
    const double x34 = (x3 + x4) / 2, y34 = (y3 + y4) / 2;
    const double x123 = (x12 + x23) / 2, y123 = (y12 + y23) / 2;
    const double x234 = (x23 + x34) / 2, y234 = (y23 + y34) / 2;
    const double x1234 = (x123 + x234) / 2, y1234 = (y123 + y234) / 2;
    const double dx = x4 - x1, dy = y4 - y1;
    // These are cross products with the chord, so each is the control point's distance from the
    // chord times the chord's length. The tests below therefore compare with the tolerance times
    // that length, both squared, and need no division.
    double d2 = std::fabs((x2 - x4) * dy - (y2 - y4) * dx);
    double d3 = std::fabs((x3 - x4) * dy - (y3 - y4) * dx);
    double da1, da2, k;
    // The high bit says the second point lies off the chord and the low bit says the third does.
    // Zero means all four points are collinear or the two ends coincide.
    switch ((int(d2 > kCollinearity) << 1) + int(d3 > kCollinearity)) {
      case 0:
        k = dx * dx + dy * dy;
        if (k == 0) {
          d2 = SquareDistance(x1, y1, x2, y2);
          d3 = SquareDistance(x4, y4, x3, y3);
        } else {
          // d2 and d3 become positions along the chord, 0 at its start and 1 at its end, and are
          // then turned into squared distances.
          k = 1 / k;
          d2 = k * ((x2 - x1) * dx + (y2 - y1) * dy);
          d3 = k * ((x3 - x1) * dx + (y3 - y1) * dy);
          // With both control points between the ends the chord already is the curve, so no inner
          // point is needed.
          if (d2 > 0 && d2 < 1 && d3 > 0 && d3 < 1) return;
          if (d2 <= 0)
            d2 = SquareDistance(x2, y2, x1, y1);
          else if (d2 >= 1)
            d2 = SquareDistance(x2, y2, x4, y4);
          else
            d2 = SquareDistance(x2, y2, x1 + d2 * dx, y1 + d2 * dy);
          if (d3 <= 0)
            d3 = SquareDistance(x3, y3, x1, y1);
          else if (d3 >= 1)
            d3 = SquareDistance(x3, y3, x4, y4);
          else
            d3 = SquareDistance(x3, y3, x1 + d3 * dx, y1 + d3 * dy);
        }
        if (d2 > d3) {
          if (d2 < kDistanceSquare) {
            Add(x2, y2);
            return;
          }
        } else if (d3 < kDistanceSquare) {
          Add(x3, y3);
          return;
        }
        break;
      case 1:
        if (d3 * d3 <= kDistanceSquare * (dx * dx + dy * dy)) {
          da1 = std::fabs(std::atan2(y4 - y3, x4 - x3) - std::atan2(y3 - y2, x3 - x2));
          // Folds the difference into 0 to pi: directions of 170 and -170 degrees differ by 340,
          // which becomes 20.
          if (da1 >= kPi) da1 = 2 * kPi - da1;
          if (da1 < kAngleTolerance) {
            Add(x2, y2);
            Add(x3, y3);
            return;
          }
        }
        break;
      case 2:
        if (d2 * d2 <= kDistanceSquare * (dx * dx + dy * dy)) {
          da1 = std::fabs(std::atan2(y3 - y2, x3 - x2) - std::atan2(y2 - y1, x2 - x1));
          if (da1 >= kPi) da1 = 2 * kPi - da1;
          if (da1 < kAngleTolerance) {
            Add(x2, y2);
            Add(x3, y3);
            return;
          }
        }
        break;
      case 3:
        if ((d2 + d3) * (d2 + d3) <= kDistanceSquare * (dx * dx + dy * dy)) {
          k = std::atan2(y3 - y2, x3 - x2);
          da1 = std::fabs(k - std::atan2(y2 - y1, x2 - x1));
          da2 = std::fabs(std::atan2(y4 - y3, x4 - x3) - k);
          if (da1 >= kPi) da1 = 2 * kPi - da1;
          if (da2 >= kPi) da2 = 2 * kPi - da2;
          // The bends at both control points count together; a total under 15 degrees lets one
          // midpoint stand for the whole piece.
          if (da1 + da2 < kAngleTolerance) {
            Add(x23, y23);
            return;
          }
        }
        break;
    }
    // The first half goes before the second so that points come out in path order.
    Recurse(x1, y1, x12, y12, x123, y123, x1234, y1234, level + 1);
    Recurse(x1234, y1234, x234, y234, x34, y34, x4, y4, level + 1);
  }

  std::vector<PointD>* out_;
};

// Working units: twips, or 16.16 numbers; the flattener always works in twips.
double ToTwips(double v, bool useTwips) { return useTwips ? v : v / 65536.0 * 20.0; }
double FromTwips(double v, bool useTwips) { return useTwips ? v : v * 0.05 * 65536.0; }

// Fills only the coordinate set in use. The casts cut fractions toward zero, so a caller that
// wants rounding must do it first.
PathSegment PointSegment(int kind, double x, double y, bool useTwips) {
  PathSegment s;
  s.kind = kind;
  s.pointCount = kind == kClosePath ? 0 : 1;
  if (useTwips) {
    s.twips[0] = POINT{static_cast<int>(x), static_cast<int>(y)};
  } else {
    s.hasPageCoords = 1;
    s.pts[0] = ASFixedPoint{static_cast<ASFixed>(x), static_cast<ASFixed>(y)};
  }
  return s;
}

PointD SegmentPoint(const PathSegment& s, int i, bool useTwips) {
  return useTwips ? PointD{double(s.twips[i].x), double(s.twips[i].y)} : PointD{double(s.pts[i].h), double(s.pts[i].v)};
}

// Offsets round by truncating toward zero, then rounding up a remainder of
// at least one half.
double RoundOffset(double v) {
  // For example 2.5 gives 3 and 2.4 gives 2, while -2.7 gives -2 because its remainder is
  // negative.
  const double t = std::trunc(v);
  return v - t >= 0.5 ? std::trunc(v + 0.5) : t;
}

PointD Along(PointD c, double angle, double distance) {
  return PointD{c.x + distance * std::cos(angle), c.y + distance * std::sin(angle)};
}

}  // namespace

// Rebuilds the path from moves, lines and closes only, so MakeStrokeOutline has no curves to deal
// with. The caller owns the result; a refused segment or an unknown kind gives null and frees the
// partial copy.
PDFShape* PDFShape::MakeFlattenedCopy(bool useTwips) const {
  std::unique_ptr<PDFShape> copy(CopyShape(this, true));
  if (!copy) return nullptr;
  copy->synthetic = 1;
  if (!copy->ReserveSegments(GetSegmentCount())) return nullptr;
  auto add = [&](int kind, PointD p) { return copy->AddSegment(PointSegment(kind, p.x, p.y, useTwips), true); };
  PointD current{0, 0};
  for (const PathSegment& s : segments) {
    switch (s.kind) {
      case kMoveTo:
      case kLineTo:
        current = SegmentPoint(s, 0, useTwips);
        if (!add(s.kind, current)) return nullptr;
        break;
      case kCurveTo: {
        std::vector<PointD> pts;
        PointD p[4];
        // A curve segment carries its own start point, so all four points come from s and not from
        // the segment before it.
        for (int i = 0; i < 4; ++i) {
          const PointD q = SegmentPoint(s, i, useTwips);
          p[i] = PointD{ToTwips(q.x, useTwips), ToTwips(q.y, useTwips)};
        }
        BezierFlattener(&pts).Run(p[0], p[1], p[2], p[3]);
        for (const PointD& q : pts)
          if (!add(kLineTo, PointD{std::trunc(FromTwips(q.x, useTwips)), std::trunc(FromTwips(q.y, useTwips))}))
            return nullptr;
        // The end point is copied unconverted, since the flattener leaves it out and a trip
        // through twips could shift it.
        current = SegmentPoint(s, 3, useTwips);
        if (!add(kLineTo, current)) return nullptr;
        break;
      }
      case kRectSegment:
        for (int i = 0; i < 4; ++i)
          if (!add(i == 0 ? kMoveTo : kLineTo, SegmentPoint(s, i, useTwips))) return nullptr;
        if (!add(kClosePath, PointD{0, 0})) return nullptr;
        current = SegmentPoint(s, 0, useTwips);
        break;
      case kClosePath:
        if (!add(kClosePath, PointD{0, 0})) return nullptr;
        break;
      default:
        return nullptr;
    }
  }
  return copy.release();
}

// Builds the area the pen covers as a path that can be filled. The flattened path is split into
// subpaths, the two sides of each are collected as offset points, and these are written back into
// the same shape. The caller owns the result; a shape that is not stroked or has no positive width
// gives null.
PDFShape* PDFShape::MakeStrokeOutline(bool useTwips) const {
  if (!(paintOp == kPaintStroke || paintOp == kPaintFillStroke || paintOp == kPaintEvenOddFillStroke) || lineWidth <= 0)
    return nullptr;
  // A lineWidth of 12700 gives 20 twips or 65536 page units, the same length in both.
  const double w = useTwips ? lineWidth / 635 : std::trunc(static_cast<double>(lineWidth) * 65536.0 / 12700.0);
  // An odd width is split into whole offsets: 15 gives 8 and 7, which still add up to the width.
  const double L = std::ceil(w / 2), R = std::floor(w / 2);
  std::unique_ptr<PDFShape> flat(MakeFlattenedCopy(useTwips));
  if (!flat) return nullptr;

  // Subpaths as vertex lists, each with its closed flag.
  struct Subpath {
    std::vector<PointD> vertices;
    int segments = 0;
    bool closed = false;
  };
  std::vector<Subpath> subpaths;
  for (const PathSegment& s : flat->segments) {
    if (s.kind == kMoveTo) {
      subpaths.emplace_back();
    } else if (s.kind != kLineTo && s.kind != kClosePath) {
      return nullptr;
    }
    if (subpaths.empty()) subpaths.emplace_back();
    Subpath& sp = subpaths.back();
    ++sp.segments;
    if (s.kind == kClosePath)
      sp.closed = true;
    else
      sp.vertices.push_back(SegmentPoint(s, 0, useTwips));
  }
  // The points now live in subpaths, so flat can be emptied and reused to receive the outline.
  flat->ClearSegments();

  const double miterLimit = graphicState.miterLimit / 65536.0;
  // One twip in either unit, as 65536 / 20 is 3276.8.
  const double tolerance = useTwips ? 1.0 : 3276.8;
  const int cap = graphicState.lineCap, join = graphicState.lineJoin;
  auto normal = [](double a) { return a + kPi / 2; };

  for (const Subpath& sp : subpaths) {
    // A lone point has no direction from which to work out caps or joins, so it adds nothing.
    if (sp.segments < 2 || sp.vertices.size() < 2) continue;
    const std::vector<PointD>& v = sp.vertices;
    const size_t n = v.size();
    // The first list runs along the right of the path (against the normal),
    // the second along its left; caps join them at the ends.
    std::vector<PointD> first, second;
    // Here t points from the end into the path, so subtracting back moves outward. The far end
    // passes its neighbour the same way, which reverses t and makes one order of points fit both
    // ends of the outline.
    auto addCap = [&](PointD c, PointD towards) {
      const double t = std::atan2(towards.y - c.y, towards.x - c.x);
      const PointD back{w * std::cos(t), w * std::sin(t)};
      if (cap == 1) {
        const PointD p0 = Along(c, normal(t), L), p3 = Along(c, normal(t), -R);
        // Control points 2w/3 out put the middle of the curve at three quarters of that, w/2. For
        // w = 12 they lie 8 out and the cap reaches 6.
        const PointD p1{p0.x - 2 * back.x / 3, p0.y - 2 * back.y / 3};
        const PointD p2{p3.x - 2 * back.x / 3, p3.y - 2 * back.y / 3};
        first.push_back(p0);
        std::vector<PointD> pts;
        BezierFlattener(&pts).Run(PointD{ToTwips(p0.x, useTwips), ToTwips(p0.y, useTwips)},
                                  PointD{ToTwips(p1.x, useTwips), ToTwips(p1.y, useTwips)},
                                  PointD{ToTwips(p2.x, useTwips), ToTwips(p2.y, useTwips)},
                                  PointD{ToTwips(p3.x, useTwips), ToTwips(p3.y, useTwips)});
        for (const PointD& q : pts) first.push_back(PointD{FromTwips(q.x, useTwips), FromTwips(q.y, useTwips)});
        first.push_back(p3);
      } else if (cap == 2) {
        // The diagonal step less back lands half a width beyond the end: for w = 10, 5 inward less
        // 10 leaves 5 outward, with 5 to the side.
        const PointD a = Along(c, t + kPi / 4, L * std::sqrt(2.0));
        const PointD b = Along(c, t - kPi / 4, R * std::sqrt(2.0));
        first.push_back(PointD{a.x - back.x, a.y - back.y});
        first.push_back(PointD{b.x - back.x, b.y - back.y});
      } else {
        first.push_back(Along(c, normal(t), L));
        first.push_back(Along(c, normal(t), -R));
      }
    };
    auto addJoin = [&](PointD prev, PointD c, PointD next) {
      const double aIn = std::atan2(c.y - prev.y, c.x - prev.x);
      const double aOut = std::atan2(next.y - c.y, next.x - c.x);
      const double turn = aOut - aIn;
      // The sign of theta picks the inner side: a turn of +90 degrees gives -90, so second is
      // inner, and going straight on gives 180. An exact reversal gives 0, which would divide by
      // zero below, so it adds no points.
      const double theta = turn > 0 ? turn - kPi : turn + kPi;
      if (theta == 0) return;
      std::vector<PointD>& inner = theta > 0 ? first : second;
      std::vector<PointD>& outer = theta > 0 ? second : first;
      const double innerSign = theta > 0 ? -1 : 1, outerSign = -innerSign;
      inner.push_back(Along(c, normal(aIn), innerSign * R));
      inner.push_back(Along(c, normal(aOut), innerSign * R));
      const PointD outIn = Along(c, normal(aIn), outerSign * L);
      const PointD outOut = Along(c, normal(aOut), outerSign * L);
      // Miter length over line width, the ratio that miterLimit bounds; a right angle gives about
      // 1.41.
      const double spread = std::fabs(1 / std::sin(theta / 2));
      const PointD miter = Along(c, aIn + theta / 2, std::fabs(L / std::cos(kPi / 2 - std::fabs(theta) / 2)));
      if (join == 1) {
        // The widest angle whose chord stays within tolerance of the arc: about 52 degrees for L =
        // 10 and a tolerance of 1.
        double step = L < 1 ? kPi / 6 : 2 * std::acos((L - tolerance) / L);
        // When L is below half the tolerance, the acos argument drops under -1 and yields NaN, so
        // 30 degrees is used.
        if (!(step > 0) || std::isnan(step)) step = kPi / 6;
        // The miter tip then lies at most one tolerance beyond the arc, so a single point can
        // replace the arc.
        if (spread <= (L + tolerance) / L) {
          outer.push_back(miter);
          return;
        }
        const double a0 = std::atan2(outIn.y - c.y, outIn.x - c.x);
        double delta = std::atan2(outOut.y - c.y, outOut.x - c.x) - a0;
        while (delta > kPi) delta -= 2 * kPi;
        while (delta <= -kPi) delta += 2 * kPi;
        const double span = std::fabs(delta);
        if (span <= step) {
          outer.push_back(outIn);
          outer.push_back(outOut);
          return;
        }
        // Adding one keeps each piece narrower than step: 90 degrees at 52 per step gives two
        // pieces of 45 and three points, both ends included.
        const int steps = static_cast<int>(std::floor(span / step)) + 1;
        for (int k = 0; k <= steps; ++k) outer.push_back(Along(c, a0 + delta * k / steps, L));
      } else if (join == 0 && spread <= miterLimit) {
        outer.push_back(miter);
      } else {
        outer.push_back(outIn);
        outer.push_back(outOut);
      }
    };
    // A closed subpath has no ends, so the indexes wrap round and each vertex gets a join instead
    // of a cap.
    if (sp.closed) {
      for (size_t i = 0; i < n; ++i) addJoin(v[(i + n - 1) % n], v[i], v[(i + 1) % n]);
    } else {
      addCap(v[0], v[1]);
      for (size_t i = 1; i + 1 < n; ++i) addJoin(v[i - 1], v[i], v[i + 1]);
      addCap(v[n - 1], v[n - 2]);
    }
    auto emit = [&](int kind, PointD p) {
      return flat->AddSegment(PointSegment(kind, RoundOffset(p.x), RoundOffset(p.y), useTwips), true);
    };
    for (size_t i = 0; i < first.size(); ++i)
      if (!emit(i == 0 ? kMoveTo : kLineTo, first[i])) return nullptr;
    if (sp.closed && !emit(kClosePath, PointD{0, 0})) return nullptr;
    // The second side is walked backwards. On an open path it continues the first side into one
    // contour; on a closed path it starts a contour of its own that runs the other way.
    for (size_t i = second.size(); i-- > 0;) {
      const bool opens = i + 1 == second.size() && (sp.closed || first.empty());
      if (!emit(opens ? kMoveTo : kLineTo, second[i])) return nullptr;
    }
    if (!emit(kClosePath, PointD{0, 0})) return nullptr;
  }
  // If no subpath was usable the result is an empty shape, not null.
  return flat.release();
}

}  // namespace pagemodel
