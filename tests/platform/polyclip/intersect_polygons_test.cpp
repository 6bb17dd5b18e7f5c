/*
 * Checks polygon intersection under the even-odd rule. Results are judged by covered area, by the
 * number of outer and hole contours, and by sorted corners, so neither the starting vertex nor the
 * direction of a ring matters. The output polygon is filled beforehand in several tests, because
 * the call has to replace old contours on success and drop them on refusal.
 */
#include "polyclip/polygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace polyclip;

namespace {

// The corners run from (l, b) to (r, b) and on round the ring, which gives a positive SignedArea
// when l < r and b < t. The leading false is the hole flag.
Contour Rect(double l, double b, double r, double t) { return {false, {{l, b}, {r, b}, {r, t}, {l, t}}}; }

// Shoelace formula; the modulo joins the last vertex to the first. Rect(0, 0, 2, 3) sums 0 + 6 + 6
// + 0 = 12 and gives 6. A contour without vertices gives 0.
double SignedArea(const Contour& c) {
  double a = 0;
  for (std::size_t i = 0; i < c.vertices.size(); ++i) {
    const Vertex& p = c.vertices[i];
    const Vertex& q = c.vertices[(i + 1) % c.vertices.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

// Area covered: outer contours add, holes subtract.
double Area(const Polygon& p) {
  double a = 0;
  // fabs removes the winding direction, so only the hole flag decides whether a contour adds or
  // subtracts.
  for (const Contour& c : p.contours) a += c.hole ? -std::fabs(SignedArea(c)) : std::fabs(SignedArea(c));
  return a;
}

// The vertex set of a contour, sorted, so rings starting anywhere compare equal.
std::vector<std::pair<double, double>> Corners(const Contour& c) {
  std::vector<std::pair<double, double>> v;
  for (const Vertex& p : c.vertices) v.emplace_back(p.x, p.y);
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

TEST(IntersectPolygons, CommonCases) {
  struct Case {
    const char* name;
    Polygon subject, clip;
    // Worked by hand: the hole case is 100 * 100 - 50 * 50 = 7500, and the triangle has base 80
    // and height 70, so 80 * 70 / 2 = 2800.
    double area;
    std::size_t outers, holes;
  } cases[] = {
      {"overlapping squares", {{Rect(0, 0, 100, 100)}}, {{Rect(50, 50, 150, 150)}}, 2500, 1, 0},
      {"clip inside subject", {{Rect(0, 0, 100, 100)}}, {{Rect(10, 10, 20, 30)}}, 200, 1, 0},
      {"disjoint squares", {{Rect(0, 0, 10, 10)}}, {{Rect(20, 20, 30, 30)}}, 0, 0, 0},
      {"touching edges only", {{Rect(0, 0, 10, 10)}}, {{Rect(10, 0, 20, 10)}}, 0, 0, 0},
      // The inner square is not flagged as a hole: even-odd makes it one.
      {"even-odd hole", {{Rect(0, 0, 100, 100), Rect(25, 25, 75, 75)}}, {{Rect(-10, -10, 200, 200)}}, 7500, 1, 1},
      // Two identical rectangles under even-odd cover nothing.
      {"doubled rectangle", {{Rect(0, 0, 100, 100), Rect(0, 0, 100, 100)}}, {{Rect(0, 0, 50, 50)}}, 0, 0, 0},
      {"triangle in rectangle", {{Rect(0, 0, 100, 100)}}, {{{false, {{10, 10}, {90, 10}, {50, 80}}}}}, 2800, 1, 0},
      {"empty clip", {{Rect(0, 0, 100, 100)}}, {}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Polygon out;
    out.contours.push_back(Rect(1, 1, 2, 2));  // stale content must go
    ASSERT_TRUE(IntersectPolygons(c.subject, c.clip, out));
    EXPECT_NEAR(Area(out), c.area, 1e-6);
    const auto holes = static_cast<std::size_t>(std::count_if(out.contours.begin(), out.contours.end(),
                                                              [](const Contour& k) { return k.hole; }));
    EXPECT_EQ(out.contours.size() - holes, c.outers);
    EXPECT_EQ(holes, c.holes);
  }
}

TEST(IntersectPolygons, KeepsCornersAndFractions) {
  Polygon out;
  // 50.5 and 50.25 have exact binary forms, so the corners can be compared without a tolerance.
  ASSERT_TRUE(IntersectPolygons({{Rect(0, 0, 100, 100)}}, {{Rect(50.5, 50.25, 150, 150)}}, out));
  ASSERT_EQ(out.contours.size(), 1u);
  EXPECT_EQ(Corners(out.contours[0]), Corners(Rect(50.5, 50.25, 100, 100)));

  // 16.16 values of a few hundred points stay exact.
  const double big = 612.0 * 65536;
  // Here big is 40,108,032 and the clip reaches twice that, so a loss of precision at this size
  // would show in the corners.
  ASSERT_TRUE(IntersectPolygons({{Rect(0, 0, big, big)}}, {{Rect(big / 2, 0, 2 * big, big)}}, out));
  ASSERT_EQ(out.contours.size(), 1u);
  EXPECT_EQ(Corners(out.contours[0]), Corners(Rect(big / 2, 0, big, big)));
}

TEST(IntersectPolygons, RefusesCoordinatesItCannotClip) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 1e300 is finite, so a test for NaN and infinity alone would let it through; the size of a
  // coordinate has to be checked as well.
  for (double bad : {nan, std::numeric_limits<double>::infinity(), 1e300}) {
    Polygon out;
    out.contours.push_back(Rect(1, 1, 2, 2));
    EXPECT_FALSE(IntersectPolygons({{Rect(0, 0, bad, 10)}}, {{Rect(0, 0, 5, 5)}}, out)) << bad;
    EXPECT_TRUE(out.empty());
  }
}
