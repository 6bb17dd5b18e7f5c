// Shapes to and from the clipping kit's polygons.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "pagemodel/domain.h"
#include "pagemodel/page_model_document.h"
#include "pagemodel/shape.h"

namespace pagemodel {

// Flattens or outlines the shape first, then turns each subpath into a simplified contour. Since
// out is cleared at the start and again on a bad segment, a false result leaves it empty.
bool PDFShape::ToPolygon(polyclip::Polygon* out, bool useTwips, bool outlineStroke) const {
  if (!out) return false;
  out->contours.clear();
  std::unique_ptr<PDFShape> shape(outlineStroke ? MakeStrokeOutline(useTwips) : MakeFlattenedCopy(useTwips));
  if (!shape) return false;
  if (shape->CountSubpaths() == 0) {
    CountStatistic(owner ? owner->GetDocument() : nullptr, "shape.polygonWithoutContours");
    return false;
  }
  auto vertex = [useTwips](const PathSegment& s, int i) {
    return useTwips ? polyclip::Vertex{double(s.twips[i].x), double(s.twips[i].y)}
                    : polyclip::Vertex{double(s.pts[i].h), double(s.pts[i].v)};
  };
  polyclip::Contour* contour = nullptr;
  for (const PathSegment& s : shape->segments) {
    if (s.kind == kMoveTo || s.kind == kRectSegment) {
      // The previous contour must be finished before emplace_back, which may move the contours and
      // leave this pointer dangling.
      if (contour) SimplifyPolygon(contour);
      out->contours.emplace_back();
      contour = &out->contours.back();
    }
    // A line or close before the first move has no contour to join, so the conversion fails.
    if (!contour) {
      out->contours.clear();
      return false;
    }
    switch (s.kind) {
      case kMoveTo:
      case kLineTo:
        contour->vertices.push_back(vertex(s, 0));
        break;
      case kRectSegment:
        for (int i = 0; i < 4; ++i) contour->vertices.push_back(vertex(s, i));
        break;
      case kClosePath:
        // SimplifyPolygon takes this repeated vertex off again, since its contours are closed by
        // implication.
        if (!contour->vertices.empty()) contour->vertices.push_back(contour->vertices.front());
        break;
      default:
        out->contours.clear();
        return false;
    }
  }
  // No move follows the last contour, so it is finished here.
  if (contour) SimplifyPolygon(contour);
  return true;
}

// Replaces the path with the contours, each written as a move, lines and a close. Vertices are cut
// toward zero to whole units. A polygon without contours marks the shape deleted.
void PDFShape::FromPolygon(const polyclip::Polygon& polygon, bool useTwips) {
  ClearSegments();
  if (polygon.contours.empty()) {
    MarkDeleted();
    return;
  }
  matrix = ASFixedMatrix{};
  auto segment = [useTwips](int kind, const polyclip::Vertex* v) {
    PathSegment s;
    s.kind = kind;
    s.pointCount = kind == kClosePath ? 0 : 1;
    if (!useTwips) s.hasPageCoords = 1;
    if (v) {
      if (useTwips)
        s.twips[0] = POINT{static_cast<int>(v->x), static_cast<int>(v->y)};
      else
        s.pts[0] = ASFixedPoint{static_cast<ASFixed>(v->x), static_cast<ASFixed>(v->y)};
    }
    return s;
  };
  for (const polyclip::Contour& c : polygon.contours) {
    // SimplifyPolygon can leave a contour without vertices, and vertices[0] must not be read then.
    if (c.vertices.empty()) continue;
    AddSegment(segment(kMoveTo, &c.vertices[0]), true);
    for (size_t i = 1; i < c.vertices.size(); ++i) AddSegment(segment(kLineTo, &c.vertices[i]), true);
    AddSegment(segment(kClosePath, nullptr), true);
  }
}

// Drops repeated neighbours, a last vertex equal to the first, and the middle points of horizontal
// and vertical runs; slanted runs stay as they are. A contour that shrinks to one point is emptied
// but stays in its polygon.
void SimplifyPolygon(polyclip::Contour* contour) {
  if (!contour) return;
  std::vector<polyclip::Vertex>& v = contour->vertices;
  std::vector<polyclip::Vertex> distinct;
  for (const polyclip::Vertex& p : v)
    if (distinct.empty() || !(distinct.back() == p)) distinct.push_back(p);
  // One removal is enough, because neighbours in distinct already differ.
  if (distinct.size() > 1 && distinct.back() == distinct.front()) distinct.pop_back();
  if (distinct.size() <= 1) {
    v.clear();
    return;
  }
  v.swap(distinct);
  // Four passes, each dropping the middle of three vertices that lie on one
  // axis-parallel line with the middle one between the others.
  auto pass = [&v](auto between) {
    // After an erase i stays put, so the new triple is tested too: on one vertical line, y values
    // 0, 3, 7, 9 shrink to 0 and 9. Triples that reach across the closing edge are not examined.
    for (size_t i = 0; i + 2 < v.size();) {
      if (between(v[i], v[i + 1], v[i + 2]))
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(i + 1));
      else
        ++i;
    }
  };
  pass([](const polyclip::Vertex& a, const polyclip::Vertex& b, const polyclip::Vertex& c) {
    return a.x == b.x && b.x == c.x && ((a.y <= b.y && b.y <= c.y) || (a.y >= b.y && b.y >= c.y));
  });
  pass([](const polyclip::Vertex& a, const polyclip::Vertex& b, const polyclip::Vertex& c) {
    return a.x == b.x && b.x == c.x && a.y >= b.y && b.y >= c.y;
  });
  pass([](const polyclip::Vertex& a, const polyclip::Vertex& b, const polyclip::Vertex& c) {
    return a.y == b.y && b.y == c.y && a.x <= b.x && b.x <= c.x;
  });
  pass([](const polyclip::Vertex& a, const polyclip::Vertex& b, const polyclip::Vertex& c) {
    return a.y == b.y && b.y == c.y && a.x >= b.x && b.x >= c.x;
  });
}

// Contours are paired by their place in the list and must agree in hole flag, but one may start at
// another vertex or run the other way. A, B, C, D equals C, B, A, D, because at shift 2 the
// backward walk reads A, B, C, D.
bool PolygonsEqual(const polyclip::Polygon& a, const polyclip::Polygon& b) {
  if (a.contours.size() != b.contours.size()) return false;
  for (size_t c = 0; c < a.contours.size(); ++c) {
    const polyclip::Contour& x = a.contours[c];
    const polyclip::Contour& y = b.contours[c];
    if (x.hole != y.hole || x.vertices.size() != y.vertices.size()) return false;
    const size_t n = x.vertices.size();
    if (n == 0) continue;
    bool found = false;
    for (size_t shift = 0; shift < n && !found; ++shift) {
      bool forward = true, backward = true;
      for (size_t i = 0; i < n && (forward || backward); ++i) {
        if (!(x.vertices[i] == y.vertices[(shift + i) % n])) forward = false;
        // Adding n before taking i away keeps the unsigned index from wrapping below zero.
        if (!(x.vertices[i] == y.vertices[(shift + n - i) % n])) backward = false;
      }
      found = forward || backward;
    }
    if (!found) return false;
  }
  return true;
}

// Prints the twips coordinates even for segments filled in page units. A long prefix is cut by
// snprintf to fit buf.
std::string PDFShape::DebugDump(const char* prefix) const {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%s.Shape(%d).PaintOp = %d\n", prefix ? prefix : "", zOrder, paintOp);
  std::string out = buf;
  for (const PathSegment& s : segments) {
    const char* name = s.kind == kMoveTo        ? "::MoveTo "
                       : s.kind == kLineTo      ? "::LineTo "
                       : s.kind == kCurveTo     ? "::CurveTo "
                       : s.kind == kRectSegment ? "::Rect "
                                                : "::ClosePath ";
    out += name;
    // The clamp keeps an odd pointCount from indexing outside the four points.
    const int points = s.kind == kClosePath ? 0 : std::min(std::max(s.pointCount, 0), 4);
    for (int i = 0; i < points; ++i) {
      std::snprintf(buf, sizeof buf, "[%d, %d] ", s.twips[i].x, s.twips[i].y);
      out += buf;
    }
    out += "\n";
  }
  return out;
}

}  // namespace pagemodel
