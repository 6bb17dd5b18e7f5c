/*
 * Intersects two polygons by turning them into Clipper's integer paths, running an even-odd
 * intersection and flattening the result tree into flagged contours. Both conversions use the same
 * scale, so results come back in the caller's units.
 */
#include <clipper.hpp>

#include <cmath>

#include "polyclip/polygon.h"

namespace polyclip {
namespace {

// Clipper works on integers; scaling keeps fractions of a unit (intersection
// points, 16.16 values divided down) to 1/1024.
constexpr double kScale = 1024.0;
// Far inside Clipper's own range (about 4.6e18), so scaled values never overflow.
constexpr double kLimit = 1e15;

bool ToPaths(const Polygon& polygon, ClipperLib::Paths& paths) {
  for (const Contour& contour : polygon.contours) {
    ClipperLib::Path path;
    path.reserve(contour.vertices.size());
    for (const Vertex& v : contour.vertices) {
      const double x = v.x * kScale, y = v.y * kScale;
      // Checked before llround, whose result is unspecified when out of range. The limit applies
      // to the scaled value, so coordinates up to about 9.77e11 pass.
      if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kLimit || std::fabs(y) > kLimit) return false;
      path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(x)), static_cast<ClipperLib::cInt>(std::llround(y)));
    }
    paths.push_back(std::move(path));
  }
  return true;
}

// Walks the tree parent first, so an outer contour comes before its holes, and those before any
// islands inside them.
void Collect(const ClipperLib::PolyNode& node, Polygon& out) {
  for (const ClipperLib::PolyNode* child : node.Childs) {
    Contour contour;
    contour.hole = child->IsHole();
    for (const ClipperLib::IntPoint& p : child->Contour)
      contour.vertices.push_back({static_cast<double>(p.X) / kScale, static_cast<double>(p.Y) / kScale});
    out.contours.push_back(std::move(contour));
    Collect(*child, out);
  }
}

}  // namespace

bool IntersectPolygons(const Polygon& subject, const Polygon& clip, Polygon& out) {
  // Emptied before the inputs are read, so out must not be the same object as subject or clip.
  out.contours.clear();
  ClipperLib::Paths a, b;
  if (!ToPaths(subject, a) || !ToPaths(clip, b)) return false;
  try {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(a, ClipperLib::ptSubject, true);
    clipper.AddPaths(b, ClipperLib::ptClip, true);
    ClipperLib::PolyTree tree;
    if (!clipper.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd))
      return false;
    Collect(tree, out);
  } catch (const ClipperLib::clipperException&) {
    out.contours.clear();
    return false;
  }
  return true;
}

}  // namespace polyclip
