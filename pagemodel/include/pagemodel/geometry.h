// Twips geometry shared by every page object: points, rectangles, quads and
// the unit conversions from 16.16 user space.
#pragma once

#include <algorithm>
#include <cstdint>

#include "pagemodel/fixed.h"
#include "platform/win_types.h"

namespace pagemodel {

using COLORREF = platform::COLORREF;  // 0x00BBGGRR
constexpr COLORREF kNoColour = 0xFFFFFFFFu;

using POINT = platform::POINT;
using RECT = platform::RECT;

inline bool SamePoint(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Corners top-left, top-right, bottom-right, bottom-left (for rotated text the
// corners follow the text's own direction).
struct Quad {
  POINT p[4];
};

// v / 65536 x scale x 20, truncated toward zero.
int FixedToTwips(ASFixed v, double scale);
POINT FixedPointToTwips(ASFixed x, ASFixed y, double scale);
// A 16.16 length in points to EMU (12700 per point), truncated.
int FixedToEMU(int fixedLength);
// Euclidean distance, truncated.
int PointDistance(int x1, int y1, int x2, int y2);
inline void GetQuadBounds(const Quad& q, int* left, int* top, int* right, int* bottom);
inline void QuadToRect(const Quad& q, RECT* out);
inline RECT QuadBounds(const Quad& q);
Quad RectToQuad(const RECT& r);
// Inside when the four edge cross products have one sign; with a margin the
// corners first move that far away from the quad's centre on each axis.
bool PointInQuad(const Quad& q, const POINT& pt, int margin);
inline double RectArea(const RECT& r);

// The overlap rule of the layout passes: both rectangles well formed, and
// either equal or, after a zero-width one is widened one twip to the right
// and a zero-height one one twip down, overlapping with a non-empty
// intersection. The intersection (of the widened rectangles) goes to `out`.
inline bool RectsOverlap(const RECT& a, const RECT& b, RECT* out = nullptr);

// x1 - margin <= px <= x2 + margin and py between y1 and y2 (either order)
// widened by margin.
bool PointNearRect(int x1, int y1, int x2, int y2, int px, int py, int margin);
bool PointsNearRect(int x1, int y1, int x2, int y2, const POINT* points, int count, int margin);
// Every corner lies inside the quad grown by margin.
bool QuadInsideQuad(const Quad& q, const POINT corners[4], int margin);

// Defined here so that the passes' inner loops inline them.
inline void GetQuadBounds(const Quad& q, int* left, int* top, int* right, int* bottom) {
  int l = q.p[0].x, t = q.p[0].y, r = q.p[0].x, b = q.p[0].y;
  for (int i = 1; i < 4; ++i) {
    l = std::min(l, q.p[i].x);
    r = std::max(r, q.p[i].x);
    t = std::min(t, q.p[i].y);
    b = std::max(b, q.p[i].y);
  }
  if (left) *left = l;
  if (top) *top = t;
  if (right) *right = r;
  if (bottom) *bottom = b;
}

inline void QuadToRect(const Quad& q, RECT* out) {
  if (out) GetQuadBounds(q, &out->left, &out->top, &out->right, &out->bottom);
}

inline RECT QuadBounds(const Quad& q) {
  RECT r;
  QuadToRect(q, &r);
  return r;
}

inline double RectArea(const RECT& r) {
  return (static_cast<double>(r.bottom) - r.top) * (static_cast<double>(r.right) - r.left);
}

inline bool RectsOverlap(const RECT& a, const RECT& b, RECT* out) {
  if (a.left > a.right || a.top > a.bottom || b.left > b.right || b.top > b.bottom) return false;
  RECT wa = a, wb = b;
  if (wa.right == wa.left) wa.right += 1;
  if (wa.bottom == wa.top) wa.bottom += 1;
  if (wb.right == wb.left) wb.right += 1;
  if (wb.bottom == wb.top) wb.bottom += 1;
  RECT i{std::max(wa.left, wb.left), std::max(wa.top, wb.top), std::min(wa.right, wb.right),
         std::min(wa.bottom, wb.bottom)};
  const bool equal = SameRect(a, b);
  if (!equal && !(i.left < i.right && i.top < i.bottom)) return false;
  if (out) *out = i;
  return true;
}

}  // namespace pagemodel
