#pragma once
// Polygons as the page model exchanges them with the clipping kit: a list
// of contours, each a closed ring of vertices with a hole flag. The vertex
// values are whatever the caller uses (twips or 16.16 numbers as doubles).

#include <vector>

namespace polyclip {

struct Vertex {
  double x = 0;
  double y = 0;
  bool operator==(const Vertex& o) const { return x == o.x && y == o.y; }
};

struct Contour {
  // Set on results for contours that bound a hole. On input it is ignored:
  // every contour counts by the even-odd rule.
  bool hole = false;
  std::vector<Vertex> vertices;  // closed implicitly; the first vertex is not repeated
};

struct Polygon {
  std::vector<Contour> contours;
  bool empty() const { return contours.empty(); }
};

// The region inside both polygons, each read by the even-odd rule over all
// its contours. Results hold outer contours and holes, flagged. False (and
// out emptied) when a coordinate is not finite or too large to clip exactly.
bool IntersectPolygons(const Polygon& subject, const Polygon& clip, Polygon& out);

}  // namespace polyclip
