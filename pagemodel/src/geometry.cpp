/*
 * Converts 16.16 fixed-point page coordinates to twips and EMU, and answers hit tests on quads and
 * rectangles. Points go through a matrix first and are scaled to twips afterwards. The functions
 * keep no state and do not convert units in the tests, so points, shapes and margins passed
 * together must share one unit.
 */
#include "pagemodel/geometry.h"

#include <algorithm>
#include <cmath>

namespace pagemodel {

ASFixedPoint FixedMatrixTransform(const ASFixedMatrix& m, ASFixedPoint p) {
  ASFixedPoint r;
  // Summed wide: the terms of a far point overflow 32 bits.
  r.h = SaturateFixed(static_cast<std::int64_t>(FixedMul(m.a, p.h)) + FixedMul(m.c, p.v) + m.h);
  r.v = SaturateFixed(static_cast<std::int64_t>(FixedMul(m.b, p.h)) + FixedMul(m.d, p.v) + m.v);
  return r;
}

// Twenty twips to the point, truncated toward zero: 72.0 at scale 1 gives 1440.
int FixedToTwips(ASFixed v, double scale) { return static_cast<int>(v / 65536.0 * scale * 20.0); }

POINT FixedPointToTwips(ASFixed x, ASFixed y, double scale) {
  return POINT{FixedToTwips(x, scale), FixedToTwips(y, scale)};
}

// The factors turn 1.0 (65536) into 10000 and then into 12700, the EMU in one point.
int FixedToEMU(int fixedLength) { return static_cast<int>(fixedLength * 0.152587890625 * 1.27); }

int PointDistance(int x1, int y1, int x2, int y2) {
  double dx = static_cast<double>(x2) - x1;
  double dy = static_cast<double>(y2) - y1;
  return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

Quad RectToQuad(const RECT& r) {
  Quad q;
  q.p[0] = {r.left, r.top};
  q.p[1] = {r.right, r.top};
  q.p[2] = {r.right, r.bottom};
  q.p[3] = {r.left, r.bottom};
  return q;
}

static int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// A point is inside when its cross products with the four edges share one sign, so either winding
// works. A point on an edge yields 0 there: (5,0) is outside the square (0,0)-(10,10), but margin
// 1 moves the corners away from the centre and lets it in.
bool PointInQuad(const Quad& quad, const POINT& pt, int margin) {
  Quad q = quad;
  if (margin != 0) {
    const int cx = (quad.p[0].x + quad.p[2].x) / 2;
    const int cy = (quad.p[0].y + quad.p[2].y) / 2;
    for (POINT& c : q.p) {
      c.x = c.x < cx ? c.x - margin : c.x + margin;
      c.y = c.y < cy ? c.y - margin : c.y + margin;
    }
  }
  int signs[4];
  for (int i = 0; i < 4; ++i) {
    const POINT& a = q.p[i];
    const POINT& b = q.p[(i + 1) % 4];
    double ex = static_cast<double>(b.x) - a.x, ey = static_cast<double>(b.y) - a.y;
    double px = static_cast<double>(pt.x) - a.x, py = static_cast<double>(pt.y) - a.y;
    signs[i] = Sign(ex * py - ey * px);
  }
  return signs[0] == signs[1] && signs[1] == signs[2] && signs[2] == signs[3];
}

// Needs x1 <= x2, while y1 and y2 may come in either order; the widened borders are inclusive.
bool PointNearRect(int x1, int y1, int x2, int y2, int px, int py, int margin) {
  if (px < x1 - margin || px > x2 + margin) return false;
  int lo = std::min(y1, y2), hi = std::max(y1, y2);
  return py >= lo - margin && py <= hi + margin;
}

bool PointsNearRect(int x1, int y1, int x2, int y2, const POINT* points, int count, int margin) {
  if (!points) return false;
  for (int i = 0; i < count; ++i)
    if (!PointNearRect(x1, y1, x2, y2, points[i].x, points[i].y, margin)) return false;
  return true;
}

bool QuadInsideQuad(const Quad& q, const POINT corners[4], int margin) {
  for (int i = 0; i < 4; ++i)
    if (!PointInQuad(q, corners[i], margin)) return false;
  return true;
}

}  // namespace pagemodel
