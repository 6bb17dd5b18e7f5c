/*
 * Tests the conversion between shapes and polygons: outlining strokes with caps and joins,
 * flattening curves, rebuilding a shape from a polygon, and the helpers that simplify, compare and
 * intersect outlines. Most stroke tests build a path with Stroke, turn it into a polygon with
 * Outline and measure it with Bounds. Coordinates are in twips, while line widths are stored at
 * 635 units to the twip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "layoutkit/geometry_text.h"
#include "layoutkit/page_builder.h"
#include "pagemodel/shape.h"

namespace pagemodel {
namespace {

using layoutkit::PageBuilder;

// Builds a shape that is only stroked. The width is multiplied by 635 because lineWidth counts
// 12700 units to a point of 20 twips, so 2 twips become 1270. The segments go in untransformed.
std::unique_ptr<PDFShape> Stroke(std::vector<PathSegment> segs, int widthTwips, int cap = 0, int join = 0) {
  auto s = std::make_unique<PDFShape>();
  s->paintOp = kPaintStroke;
  s->lineWidth = widthTwips * 635;
  s->graphicState.lineCap = cap;
  s->graphicState.lineJoin = join;
  for (const PathSegment& seg : segs) s->AddSegment(seg, true);
  return s;
}

// Asks for the outline of the stroke through the last argument, where the tests of filled shapes
// pass false.
polyclip::Polygon Outline(const PDFShape& s) {
  polyclip::Polygon p;
  EXPECT_TRUE(s.ToPolygon(&p, true, true));
  return p;
}

RECT Bounds(const polyclip::Contour& c) {
  // The box starts inside out, so the first vertex sets all four sides. A contour without vertices
  // would leave it inside out.
  RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (const polyclip::Vertex& v : c.vertices) {
    r.left = std::min(r.left, int(v.x));
    r.top = std::min(r.top, int(v.y));
    r.right = std::max(r.right, int(v.x));
    r.bottom = std::max(r.bottom, int(v.y));
  }
  return r;
}

TEST(PageShapeOutline, LineCaps) {
  struct Case {
    int cap;
    int vertices;
    int left, right;
  } cases[] = {
      {0, 4, 100, 200},  // butt: exactly the line
      {2, 4, 99, 201},   // projecting: half a width beyond each end
  };
  for (const Case& c : cases) {
    // The line runs from 100 to 200 with a width of 2. Butt caps leave those ends alone, and
    // projecting caps add half the width, giving 99 and 201.
    auto s = Stroke({PageBuilder::MoveTo(100, 500), PageBuilder::LineTo(200, 500)}, 2, c.cap);
    polyclip::Polygon p = Outline(*s);
    ASSERT_EQ(p.contours.size(), 1u) << c.cap;
    EXPECT_EQ(p.contours[0].vertices.size(), size_t(c.vertices)) << c.cap;
    const RECT b = Bounds(p.contours[0]);
    EXPECT_EQ(b.bottom - b.top, 2) << c.cap;
    EXPECT_EQ(b.left, c.left) << c.cap;
    EXPECT_EQ(b.right, c.right) << c.cap;
  }
  // A round cap bulges beyond the ends by half the width.
  auto round = Stroke({PageBuilder::MoveTo(100, 500), PageBuilder::LineTo(200, 500)}, 40, 1);
  const RECT b = Bounds(Outline(*round).contours[0]);
  // The ends should reach 100 - 20 = 80 and 200 + 20 = 220. One twip of slack allows for an arc
  // made of straight pieces with whole coordinates.
  EXPECT_NEAR(b.left, 80, 1);
  EXPECT_NEAR(b.right, 220, 1);
  EXPECT_EQ(b.bottom - b.top, 40);
}

TEST(PageShapeOutline, MiterLimitFallsBackToBevel) {
  // A sharp turn: out to the right and almost straight back.
  std::vector<PathSegment> path{PageBuilder::MoveTo(0, 0), PageBuilder::LineTo(1000, 0), PageBuilder::LineTo(0, 100)};
  // The path turns back at about 5.7 degrees, where the miter is about 20 times the line width.
  // That exceeds the default limit of 10 but not the limit of 100 set next, which lets the point
  // reach about 1200.
  auto sharp = Stroke(path, 20, 0, 0);
  const RECT mitered = Bounds(Outline(*sharp).contours[0]);
  // The same shape is outlined again, so the result must follow the current state and not an
  // outline kept from before.
  sharp->graphicState.miterLimit = 100 * kFixedOne;
  const RECT long_ = Bounds(Outline(*sharp).contours[0]);
  EXPECT_LT(mitered.right, 1020);  // bevelled at the default limit of 10
  EXPECT_GT(long_.right, 1100);    // a long miter point when the limit allows it
  // A right angle stays within the limit: one miter corner.
  auto square =
      Stroke({PageBuilder::MoveTo(0, 0), PageBuilder::LineTo(1000, 0), PageBuilder::LineTo(1000, 1000)}, 20, 0, 0);
  // At a right angle the miter ratio is about 1.41. Half the width of 20 lies outside the path,
  // which puts the corner at 1010 across and -10 down.
  const RECT corner = Bounds(Outline(*square).contours[0]);
  EXPECT_EQ(corner.right, 1010);
  EXPECT_EQ(corner.top, -10);
}

TEST(PageShapeOutline, NothingToOutline) {
  auto hairline = Stroke({PageBuilder::MoveTo(0, 0), PageBuilder::LineTo(10, 0)}, 0);
  EXPECT_EQ(hairline->MakeStrokeOutline(true), nullptr);
  PDFShape filled;
  filled.paintOp = kPaintFill;
  // The width is one twip, so the missing outline is due to the paint operation, not to a zero
  // width.
  filled.lineWidth = 635;
  EXPECT_EQ(filled.MakeStrokeOutline(true), nullptr);
  polyclip::Polygon p;
  // The polygon starts with a contour in it to show that a failed conversion empties its output
  // and leaves no old data behind.
  p.contours.resize(1);
  EXPECT_FALSE(hairline->ToPolygon(&p, true, true));
  EXPECT_TRUE(p.empty());
}

TEST(PageShapeOutline, FlattenedCurveStaysNearTheCurve) {
  PDFShape s;
  s.paintOp = kPaintFill;
  s.AddSegment(PageBuilder::MoveTo(0, 0), true);
  PathSegment curve;
  curve.kind = kCurveTo;
  curve.pointCount = 4;
  // A curve segment holds its own start point first, so this repeats the point of the move before
  // it.
  curve.twips[0] = {0, 0};
  curve.twips[1] = {0, 1000};
  curve.twips[2] = {1000, 1000};
  curve.twips[3] = {1000, 0};
  s.AddSegment(curve, true);
  // The flattened copy belongs to the caller, hence the unique_ptr.
  std::unique_ptr<PDFShape> flat(s.MakeFlattenedCopy(true));
  ASSERT_TRUE(flat);
  int n = 0;
  const PathSegment* segs = flat->GetSegments(&n);
  ASSERT_GT(n, 8);
  EXPECT_EQ(segs[n - 1].twips[0].x, 1000);  // ends on the curve's own end point
  EXPECT_EQ(segs[n - 1].twips[0].y, 0);
  for (int i = 1; i < n; ++i) {
    EXPECT_EQ(segs[i].kind, kLineTo);
    // Every point lies on the curve, x = 1000 (3t^2 - 2t^3), y = 3000 t (1 - t),
    // but for the truncation to whole twips.
    double nearest = 1e9;
    // At most the curve covers 3000 twips per unit of t, so neighbouring samples are no more than
    // 0.15 twips apart. Truncation can shift a point by less than one twip on each axis, about
    // 1.41 in all, which keeps a correct point under 1.5.
    for (int k = 0; k <= 20000; ++k) {
      const double t = k / 20000.0;
      const double dx = segs[i].twips[0].x - 1000 * (3 * t * t - 2 * t * t * t);
      const double dy = segs[i].twips[0].y - 3000 * t * (1 - t);
      nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy));
    }
    EXPECT_LT(nearest, 1.5) << i;
  }
  EXPECT_TRUE(flat->synthetic);
}

TEST(PageShapeOutline, PolygonRoundTrip) {
  PDFShape rect;
  rect.paintOp = kPaintFill;
  rect.AddSegment(PageBuilder::RectTo(RECT{10, 20, 110, 70}), true);
  polyclip::Polygon p;
  ASSERT_TRUE(rect.ToPolygon(&p, true, false));
  ASSERT_EQ(p.contours.size(), 1u);
  EXPECT_EQ(p.contours[0].vertices.size(), 4u);
  PDFShape back;
  // A matrix other than the identity is set so that the check below proves FromPolygon resets it.
  back.matrix.a = 2 * kFixedOne;
  back.FromPolygon(p, true);
  EXPECT_EQ(back.matrix, ASFixedMatrix{});
  int n = 0;
  const PathSegment* segs = back.GetSegments(&n);
  ASSERT_EQ(n, 1);  // the closed axis-parallel contour folds into a Rect again
  EXPECT_EQ(segs[0].kind, kRectSegment);
  polyclip::Polygon again;
  ASSERT_TRUE(back.ToPolygon(&again, true, false));
  EXPECT_TRUE(PolygonsEqual(p, again));
  PDFShape gone;
  // A polygon without contours leaves nothing to paint, and the shape is marked deleted.
  gone.FromPolygon(polyclip::Polygon{}, true);
  EXPECT_TRUE(gone.deleted);
}

TEST(PageShapeOutline, SimplifyAndCompare) {
  using V = polyclip::Vertex;
  polyclip::Contour c;
  // Eight vertices become four: the doubled (0, 0) and (10, 10) lose their copies, (5, 0) goes
  // because it lies on a straight edge, and the last point goes because it repeats the first.
  c.vertices = {V{0, 0}, V{0, 0}, V{5, 0}, V{10, 0}, V{10, 10}, V{10, 10}, V{0, 10}, V{0, 0}};
  SimplifyPolygon(&c);
  const std::vector<V> corners{V{0, 0}, V{10, 0}, V{10, 10}, V{0, 10}};
  EXPECT_EQ(c.vertices, corners);
  polyclip::Contour one;
  // A contour that shrinks to a single point encloses nothing and is emptied.
  one.vertices = {V{1, 1}, V{1, 1}};
  SimplifyPolygon(&one);
  EXPECT_TRUE(one.vertices.empty());

  polyclip::Polygon a, shifted, reversed, other;
  a.contours = {polyclip::Contour{false, corners}};
  // The same square, started two corners later. Neither the starting corner nor the direction
  // counts in the comparison, but the flag in front of the vertices does, as the last polygon
  // shows.
  shifted.contours = {polyclip::Contour{false, {V{10, 10}, V{0, 10}, V{0, 0}, V{10, 0}}}};
  reversed.contours = {polyclip::Contour{false, {V{0, 0}, V{0, 10}, V{10, 10}, V{10, 0}}}};
  other.contours = {polyclip::Contour{true, corners}};
  EXPECT_TRUE(PolygonsEqual(a, shifted));
  EXPECT_TRUE(PolygonsEqual(a, reversed));
  EXPECT_FALSE(PolygonsEqual(a, other));
}

TEST(PageShapeOutline, SelfIntersection) {
  struct Case {
    std::vector<POINT> ring;
    bool crossing;
  } cases[] = {
      {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, false},
      {{{0, 0}, {100, 100}, {100, 0}, {0, 100}}, true},  // a bow tie
      {{{0, 0}, {100, 0}, {0, 0}}, false},
  };
  for (const Case& c : cases) {
    PDFShape s;
    s.synthetic = 1;  // keep every point as given
    for (size_t i = 0; i < c.ring.size(); ++i)
      s.AddSegment(
          i == 0 ? PageBuilder::MoveTo(c.ring[i].x, c.ring[i].y) : PageBuilder::LineTo(c.ring[i].x, c.ring[i].y), true);
    s.AddSegment(PageBuilder::Close(), true);
    // Starts as the wrong answer, so the test passes only if the call really writes its result.
    bool found = !c.crossing;
    ASSERT_TRUE(s.HasSelfIntersection(&found, true));
    EXPECT_EQ(found, c.crossing) << c.ring.size();
  }
  PDFShape rect;
  rect.AddSegment(PageBuilder::RectTo(RECT{0, 0, 1, 1}), true);
  bool found = false;
  // The return value is separate from found: for a path that is a single Rect the call itself
  // returns false.
  EXPECT_FALSE(rect.HasSelfIntersection(&found, true));
  POINT at;
  // The results tell four situations apart: 3 when the segments cross, 0 for parallel lines, 1 for
  // segments on one line that do not touch, and 2 when the lines meet outside a segment. In the
  // last call they meet at (15, 15), past the end at (10, 10). The point may be null.
  EXPECT_EQ(SegmentIntersection({0, 0}, {10, 10}, {0, 10}, {10, 0}, &at), 3);
  EXPECT_EQ(layoutkit::Text(at), "5 5");
  EXPECT_EQ(SegmentIntersection({0, 0}, {10, 0}, {0, 5}, {10, 5}, nullptr), 0);
  EXPECT_EQ(SegmentIntersection({0, 0}, {10, 0}, {20, 0}, {30, 0}, nullptr), 1);
  EXPECT_EQ(SegmentIntersection({0, 0}, {10, 10}, {0, 30}, {30, 0}, nullptr), 2);
}

TEST(PageShapeOutline, DebugDumpListsTwipsPoints) {
  PDFShape s;
  s.zOrder = 3;
  s.paintOp = kPaintStroke;
  s.AddSegment(PageBuilder::MoveTo(1, 2), true);
  s.AddSegment(PageBuilder::LineTo(3, 4), true);
  // The text in front comes from the caller, and the number in brackets is the zOrder.
  EXPECT_EQ(s.DebugDump("Page"), "Page.Shape(3).PaintOp = 1\n::MoveTo [1, 2] \n::LineTo [3, 4] \n");
}

}  // namespace
}  // namespace pagemodel
