/*
 * Measures page elements by mapping their points through a matrix and widening a running minimum
 * and maximum, held in a Span. Paths supply decoded segment operands, images the unit square's
 * corners, and text the corners of a run's quad. A null matrix stands for the identity.
 */
#include "common/element_bounds.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace engine {
namespace {

struct Span {
  // The limits start inverted, so the first point sets all four, and a Span without points is
  // recognised by right < left.
  ASFixed left = INT_MAX, bottom = INT_MAX, right = INT_MIN, top = INT_MIN;
  void Add(const ASFixedMatrix* m, ASFixed x, ASFixed y) {
    ASFixedPoint p{x, y}, q;
    ASFixedMatrixTransform(&q, m ? m : &ASFixedIdentityMatrix, &p);
    left = std::min(left, q.h);
    right = std::max(right, q.h);
    bottom = std::min(bottom, q.v);
    top = std::max(top, q.v);
  }
  bool Empty() const { return right < left; }
  ASFixedRect Rect() const { return ASFixedRect{left, top, right, bottom}; }
};

}  // namespace

void NormalizeRect(ASFixedRect* out, ASFixed x0, ASFixed y0, ASFixed x1, ASFixed y1) {
  if (out) *out = ASFixedRect{std::min(x0, x1), std::max(y0, y1), std::max(x0, x1), std::min(y0, y1)};
}

bool GetPathElementBounds(PDEPath path, const ASFixedMatrix* m, ASFixedRect* out) {
  // The first call, without a buffer, only asks for the size in bytes; the second fills the words.
  const ASInt32 bytes = PDEPathGetData(path, nullptr, 0);
  if (bytes <= 0) return false;
  std::vector<ASInt32> words(static_cast<std::size_t>(bytes) / sizeof(ASInt32));
  PDEPathGetData(path, words.data(), static_cast<ASUns32>(words.size() * sizeof(ASInt32)));
  Span span;
  for (std::size_t i = 0; i < words.size();) {
    const ASInt32 op = words[i++];
    const std::size_t operands = op == kPDEMoveTo || op == kPDELineTo ? 2
                                 : op == kPDECurveTo                  ? 6
                                 : op == kPDECurveToV || op == kPDECurveToY || op == kPDERect ? 4
                                                                                                : 0;
    // A segment cut off at the end is dropped, while points already added still count. Operators
    // without operands advance by their own word only.
    if (i + operands > words.size()) break;
    const ASInt32* v = &words[i];
    if (op == kPDERect) {
      // All four corners are mapped because under rotation or skew any of them can become an
      // extreme.
      span.Add(m, v[0], v[1]);
      span.Add(m, v[0] + v[2], v[1]);
      span.Add(m, v[0], v[1] + v[3]);
      span.Add(m, v[0] + v[2], v[1] + v[3]);
    } else {
      // Curve control points are included, so the bounds enclose the curve but may be larger than
      // it.
      for (std::size_t k = 0; k < operands; k += 2) span.Add(m, v[k], v[k + 1]);
    }
    i += operands;
  }
  if (span.Empty()) return false;
  if (out) *out = span.Rect();
  return true;
}

void GetUnitSquareBounds(const ASFixedMatrix* m, ASFixedRect* out) {
  Span span;
  // With scales 200 and 100 and offset (10, 20), the corners span 10 to 210 across and 20 to 120
  // up.
  for (ASFixed x : {0, fixedOne})
    for (ASFixed y : {0, fixedOne}) span.Add(m, x, y);
  if (out) *out = span.Rect();
}

bool GetTextElementBounds(PDEText text, const ASFixedMatrix* m, ASFixedRect* out) {
  const ASInt32 runs = PDETextGetNumRuns(text);
  for (ASInt32 i = 0; i < runs; ++i) {
    ASFixedQuad q;
    PDETextGetQuad(text, kPDETextRun, i, &q);
    Span span;
    for (const ASFixedPoint& p : {q.tl, q.tr, q.bl, q.br}) span.Add(m, p.h, p.v);
    if (out) *out = span.Rect();
  }
  return runs > 0;
}

}  // namespace engine
