/*
 * Tests how a shape stores its path and answers questions about it. Segments are simplified while
 * they are added, so the stored path, its checksum and equality depend on the order of the calls
 * and on flags set beforehand. Seg makes segments in fixed-point page coordinates and PageBuilder
 * makes them in twips, so many queries take a flag that selects between the two. The later tests
 * cover transforms, bounds, overlap, removal of strokes off the page and copying.
 */
#include <gtest/gtest.h>

#include "layoutkit/geometry_text.h"

#include <string>
#include <vector>

#include "layoutkit/page_builder.h"
#include "pagemodel/shape.h"

namespace pagemodel {
namespace {

using layoutkit::PageBuilder;

// A segment in page coordinates (points), as the content walk adds them.
PathSegment Seg(int kind, int x = 0, int y = 0) {
  PathSegment s;
  s.kind = kind;
  // A close carries no point of its own, so its count must be 0 even though pts[0] is filled in
  // below.
  s.pointCount = kind == kClosePath ? 0 : 1;
  s.hasPageCoords = 1;
  s.pts[0] = {IntToFixed(x), IntToFixed(y)};
  return s;
}

// "M0,0 L10,0" style description of the stored path, in points.
std::string Describe(const PDFShape& s) {
  std::string out;
  int n = 0;
  const PathSegment* segs = s.GetSegments(&n);
  for (int i = 0; i < n; ++i) {
    const char* k = segs[i].kind == kMoveTo        ? "M"
                    : segs[i].kind == kLineTo      ? "L"
                    : segs[i].kind == kRectSegment ? "R"
                    : segs[i].kind == kClosePath   ? "Z"
                                                   : "C";
    if (!out.empty()) out += " ";
    out += k;
    // A Rect shows its first point and nothing else, and a close or a curve shows just its letter,
    // so the expected texts say nothing about a rectangle's size.
    if (segs[i].kind == kMoveTo || segs[i].kind == kLineTo || segs[i].kind == kRectSegment)
      out += std::to_string(segs[i].pts[0].h / kFixedOne) + "," + std::to_string(segs[i].pts[0].v / kFixedOne);
  }
  return out;
}

TEST(PageShape, SegmentFolding) {
  // Folding looks back at what is already stored. In the collinear row, (5, 0) lies between (0, 0)
  // and (10, 0), so the new line replaces it. When the path turns back from 10 to 5, both lines
  // stay. A close turns four sides into one Rect if the first edge is horizontal, but not if it is
  // vertical.
  struct Case {
    const char* name;
    std::vector<PathSegment> in;
    const char* stored;
  } cases[] = {
      {"repeated move", {Seg(kMoveTo, 1, 1), Seg(kMoveTo, 2, 2), Seg(kLineTo, 3, 3)}, "M2,2 L3,3"},
      {"collinear horizontal", {Seg(kMoveTo, 0, 0), Seg(kLineTo, 5, 0), Seg(kLineTo, 10, 0)}, "M0,0 L10,0"},
      {"middle point not between", {Seg(kMoveTo, 0, 0), Seg(kLineTo, 10, 0), Seg(kLineTo, 5, 0)}, "M0,0 L10,0 L5,0"},
      {"collinear vertical", {Seg(kMoveTo, 0, 0), Seg(kLineTo, 0, 4), Seg(kLineTo, 0, 9)}, "M0,0 L0,9"},
      {"line to the same point", {Seg(kMoveTo, 0, 0), Seg(kLineTo, 5, 5), Seg(kLineTo, 5, 5)}, "M0,0 L5,5"},
      {"rectangle, first edge horizontal",
       {Seg(kMoveTo, 0, 0), Seg(kLineTo, 10, 0), Seg(kLineTo, 10, 5), Seg(kLineTo, 0, 5), Seg(kClosePath)},
       "R0,0"},
      {"rectangle, first edge vertical",
       {Seg(kMoveTo, 0, 0), Seg(kLineTo, 0, 5), Seg(kLineTo, 10, 5), Seg(kLineTo, 10, 0), Seg(kClosePath)},
       "M0,0 L0,5 L10,5 L10,0 Z"},
      {"close after close",
       {Seg(kMoveTo, 0, 0), Seg(kLineTo, 1, 7), Seg(kLineTo, 4, 2), Seg(kClosePath), Seg(kClosePath)},
       "M0,0 L1,7 L4,2 Z"},
      {"closed single line ends with a move back",
       {Seg(kMoveTo, 0, 0), Seg(kLineTo, 5, 5), Seg(kClosePath)},
       "M0,0 L5,5 M0,0"},
      {"close after move", {Seg(kMoveTo, 3, 3), Seg(kClosePath)}, "M3,3"},
  };
  for (const Case& c : cases) {
    PDFShape s;
    // AddSegment reports success even for a segment that it merges or drops, so its result does
    // not say that the path grew.
    for (const PathSegment& seg : c.in) ASSERT_TRUE(s.AddSegment(seg, true));
    EXPECT_EQ(Describe(s), c.stored) << c.name;
  }
}

TEST(PageShape, CloseAfterRectIsDropped) {
  PDFShape s;
  s.AddSegment(PageBuilder::RectTo(RECT{0, 0, 10, 10}), true);
  // A Rect is already a closed subpath, so the close adds nothing.
  s.AddSegment(PageBuilder::Close(), true);
  EXPECT_EQ(s.GetSegmentCount(), 1);
}

TEST(PageShape, SyntheticShapesKeepEverySegment) {
  PDFShape s;
  // The flag must be set before the first segment, because folding happens during adding. Without
  // it the second move would replace the first.
  s.synthetic = 1;
  s.AddSegment(Seg(kMoveTo, 1, 1), true);
  s.AddSegment(Seg(kMoveTo, 2, 2), true);
  EXPECT_EQ(s.GetSegmentCount(), 2);
}

TEST(PageShape, ChecksumTracksFoldingSoEqualPathsCompareEqual) {
  PDFShape a, b;
  a.paintOp = b.paintOp = kPaintFill;
  // The first move is replaced and the line to (5, 0) is merged, leaving the same path as b. If
  // the checksum still counted the lost segments, equal shapes would compare as different.
  for (auto seg : {Seg(kMoveTo, 9, 9), Seg(kMoveTo, 0, 0), Seg(kLineTo, 5, 0), Seg(kLineTo, 10, 0)})
    a.AddSegment(seg, true);
  for (auto seg : {Seg(kMoveTo, 0, 0), Seg(kLineTo, 10, 0)}) b.AddSegment(seg, true);
  EXPECT_EQ(a.pathChecksum, b.pathChecksum);
  EXPECT_TRUE(a.IsEqual(&b));
  std::unique_ptr<PDFObject> clone(a.Clone());
  ASSERT_TRUE(clone);
  EXPECT_TRUE(a.IsEqual(clone.get()));
  // This line turns a corner, so it cannot be merged and the paths really differ.
  b.AddSegment(Seg(kLineTo, 10, 10), true);
  EXPECT_FALSE(a.IsEqual(&b));
}

TEST(PageShape, AddSegmentAppliesTheObjectMatrixUnlessUntransformed) {
  PDFShape s;
  s.matrix.a = s.matrix.d = 2 * kFixedOne;
  s.matrix.h = IntToFixed(100);
  // With false the matrix is applied at once: 1 * 2 + 100 = 102 across and 1 * 2 = 2 down. With
  // true the point is stored as given.
  s.AddSegment(Seg(kMoveTo, 1, 1), false);
  s.AddSegment(Seg(kLineTo, 1, 1), true);
  const PathSegment* segs = s.GetSegments(nullptr);
  EXPECT_EQ(segs[0].pts[0].h, IntToFixed(102));
  EXPECT_EQ(segs[0].pts[0].v, IntToFixed(2));
  EXPECT_EQ(segs[1].pts[0].h, IntToFixed(1));
}

TEST(PageShape, TransformMapsPointsAndTakesTheirBounds) {
  PDFShape s;
  s.AddSegment(Seg(kMoveTo, 10, 20), true);
  s.AddSegment(Seg(kLineTo, 30, 5), true);
  ASFixedMatrix flip;  // PDF y up to page y down on a 100 pt page
  flip.d = -kFixedOne;
  flip.v = IntToFixed(100);
  // The flip maps y = 20 to 100 - 20 = 80 points, or 1600 twips, and y = 5 to 95 points, or 1900
  // twips. The point that was higher becomes the top of the quad.
  s.Transform(&flip, 1.0);
  EXPECT_FALSE(s.deleted);
  EXPECT_EQ(layoutkit::Text(QuadBounds(s.quad)), "200 1600 600 1900");
  PDFShape empty;
  empty.Transform(&flip, 1.0);
  // A shape without segments has no bounds to take, so Transform marks it deleted.
  EXPECT_TRUE(empty.deleted);
}

TEST(PageShape, RectangleTest) {
  PDFShape vertical;
  for (auto seg : {Seg(kMoveTo, 0, 0), Seg(kLineTo, 0, 5), Seg(kLineTo, 10, 5), Seg(kLineTo, 10, 0), Seg(kClosePath)})
    vertical.AddSegment(seg, true);
  POINT corners[4];
  EXPECT_FALSE(vertical.IsRectangle(nullptr, false));  // the line form needs an output
  // This path was kept as separate lines, yet it is recognised as a rectangle. With false the
  // corners come back in fixed-point units; the true form further down gives twips.
  ASSERT_TRUE(vertical.IsRectangle(corners, false));
  EXPECT_EQ(corners[2].x, IntToFixed(10));
  PDFShape skew;
  // The first edge goes from (0, 0) to (1, 5) and so is not parallel to an axis, which rules out a
  // rectangle.
  for (auto seg : {Seg(kMoveTo, 0, 0), Seg(kLineTo, 1, 5), Seg(kLineTo, 10, 5), Seg(kLineTo, 10, 0)})
    skew.AddSegment(seg, true);
  EXPECT_FALSE(skew.IsRectangle(corners, false));
  PDFShape rect;
  rect.AddSegment(PageBuilder::RectTo(RECT{1, 2, 3, 4}), true);
  ASSERT_TRUE(rect.IsRectangle(corners, true));
  EXPECT_EQ(layoutkit::Text(corners[2]), "3 4");
}

TEST(PageShape, CurveBoundsReachTheExtremes) {
  // A symmetric arch from (0,0) to (100,0) with controls at y = 100 peaks at 75.
  const POINT arch[4] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
  RECT b;
  // The height is 300t(1 - t), which is 75 at t = 0.5. A box around the control points would
  // wrongly give 100.
  CurveBounds(arch, &b);
  EXPECT_EQ(layoutkit::Text(b), "0 0 100 75");
  double roots[2];
  // Coefficients run from the square term down. Without a square term the equation is solved as a
  // line, so 2x - 1 = 0 gives 0.5, and a lone constant has no root.
  EXPECT_EQ(SolveQuadratic(0, 0, 1, roots), 0);
  EXPECT_EQ(SolveQuadratic(1, 0, 1, roots), 0);
  ASSERT_EQ(SolveQuadratic(0, 2, -1, roots), 1);
  EXPECT_DOUBLE_EQ(roots[0], 0.5);
}

TEST(PageShape, BoundsAndInsideQuad) {
  PDFShape s;
  s.AddSegment(PageBuilder::MoveTo(10, 10), true);
  s.AddSegment(PageBuilder::LineTo(50, 30), true);
  RECT b;
  ASSERT_TRUE(s.GetPathBounds(&b, true));
  EXPECT_EQ(layoutkit::Text(b), "10 10 50 30");
  // The end of a range is exclusive, so 1 to 1 is empty and fails. The range 0 to 3 fails because
  // just two segments are stored.
  EXPECT_FALSE(s.GetRangeBounds(1, 1, &b, true));
  EXPECT_FALSE(s.GetRangeBounds(0, 3, &b, true));
  EXPECT_TRUE(s.IsPathInsideQuad(RectToQuad(RECT{0, 0, 100, 100}), true));
  EXPECT_FALSE(s.IsPathInsideQuad(RectToQuad(RECT{0, 0, 50, 100}), true));  // on the edge
  PDFShape none;
  // A path without segments is not inside anything, so callers cannot take false to mean that some
  // point lies outside.
  EXPECT_FALSE(none.IsPathInsideQuad(RectToQuad(RECT{0, 0, 100, 100}), true));
}

TEST(PageShape, PaintQueries) {
  PDFShape s;
  s.paintOp = kPaintFillStroke;
  s.fillColor = s.strokeColor = 0x123456;
  s.lineWidth = 0;  // a hairline in the fill colour adds nothing
  EXPECT_FALSE(s.IsStroked());
  EXPECT_TRUE(s.IsFilled());
  // Any width above zero makes the stroke count, even in the fill colour, since it widens the
  // painted area.
  s.lineWidth = 1;
  EXPECT_TRUE(s.IsStroked());
  s.paintOp = kPaintStroke;
  EXPECT_FALSE(s.IsFilled());
  EXPECT_FALSE(s.IsOpaque());
}

TEST(PageShape, SubpathOverlapAndDisjointRectangles) {
  auto rects = [](std::vector<RECT> boxes, std::uint8_t op) {
    auto s = std::make_unique<PDFShape>();
    s->paintOp = op;
    for (const RECT& r : boxes) s->AddSegment(PageBuilder::RectTo(r), true);
    return s;
  };
  // The two answers are not opposites. An even-odd fill reports overlap even for boxes that are
  // apart, and so has both true, while a stroke has both false. Boxes sharing an edge do not
  // overlap, but {0, 0, 10, 10} and {5, 5, 30, 10} share the area from 5 to 10 on both axes.
  struct Case {
    std::vector<RECT> boxes;
    std::uint8_t op;
    bool overlapping, disjoint;
  } cases[] = {
      {{{0, 0, 10, 10}, {20, 0, 30, 10}}, kPaintFill, false, true},
      {{{0, 0, 10, 10}, {5, 5, 30, 10}}, kPaintFill, true, false},
      {{{0, 0, 10, 10}, {20, 0, 30, 10}}, kPaintEvenOddFill, true, true},
      {{{0, 0, 10, 10}, {10, 0, 20, 10}}, kPaintFill, false, true},  // touching only
      {{{0, 0, 10, 0}, {0, 0, 10, 0}}, kPaintFill, true, false},     // identical lines
      {{}, kPaintFill, false, true},
      {{{0, 0, 10, 10}}, kPaintStroke, false, false},
  };
  for (const Case& c : cases) {
    auto s = rects(c.boxes, c.op);
    EXPECT_EQ(s->HasOverlappingSubpaths(), c.overlapping) << c.boxes.size();
    EXPECT_EQ(s->IsDisjointRectangles(), c.disjoint) << c.boxes.size();
  }
}

TEST(PageShape, StrokedSubpathsOffThePageAreCut) {
  PDFShape s;
  s.paintOp = kPaintStroke;
  s.lineWidth = 20;
  s.AddSegment(PageBuilder::MoveTo(-500, 10), true);
  s.AddSegment(PageBuilder::LineTo(-100, 10), true);
  s.AddSegment(PageBuilder::MoveTo(100, 100), true);
  s.AddSegment(PageBuilder::LineTo(200, 100), true);
  // The first line ends at -100, well beyond half its width of 10, so it is cut. The result is the
  // number of segments left, as the next call shows by returning 0.
  EXPECT_EQ(s.RemoveSubpathsOutside(1000, 1000), 2);
  EXPECT_FALSE(s.deleted);
  EXPECT_EQ(s.RemoveSubpathsOutside(50, 50), 0);
  // Once the last subpath is gone, the shape itself is marked deleted.
  EXPECT_TRUE(s.deleted);
  PDFShape filled;
  filled.paintOp = kPaintFill;
  filled.AddSegment(PageBuilder::RectTo(RECT{-500, 0, -100, 10}), true);
  filled.RemoveSubpathsOutside(1000, 1000);
  // Just strokes are cut: the filled rectangle lies just as far outside and still keeps its
  // segment.
  EXPECT_EQ(filled.GetSegmentCount(), 1);
}

TEST(PageShape, CopyShapeKeepsOpacitiesAsTheyAre) {
  PDFShape src;
  src.paintOp = kPaintFill;
  PDFGraphicState st;
  st.fillOpacity = 0x8000;
  src.SetGraphicState(&st, kFixedOne, kFixedOne);
  src.AddSegment(PageBuilder::RectTo(RECT{0, 0, 5, 5}), true);
  std::unique_ptr<PDFShape> stateOnly(CopyShape(&src, true));
  ASSERT_TRUE(stateOnly);
  EXPECT_EQ(stateOnly->GetSegmentCount(), 0);
  // The source already holds the folded opacity of one half. Folding it again during the copy
  // would give 0x4000.
  EXPECT_EQ(stateOnly->GetFillAlpha(), 0x8000);  // not folded a second time
  std::unique_ptr<PDFShape> full(CopyShape(&src, false));
  EXPECT_EQ(full->GetSegmentCount(), 1);
  EXPECT_EQ(full->paintOp, kPaintFill);
  // Each segment points back to its shape. The copy's segment must name the copy, or it would
  // refer to the source and outlive it.
  EXPECT_EQ(full->GetSegments(nullptr)[0].owner, full.get());
}

TEST(PageShape, EmptyShapeQueries) {
  PDFShape s;
  EXPECT_TRUE(s.HasNoDrawingSegments());
  s.AddSegment(PageBuilder::MoveTo(1, 1), true);
  // A move alone paints nothing, so it does not count as drawing, though it does count as a point
  // and as a subpath.
  EXPECT_TRUE(s.HasNoDrawingSegments());
  EXPECT_EQ(s.CountPoints(), 1);
  s.AddSegment(PageBuilder::RectTo(RECT{0, 0, 1, 1}), true);
  EXPECT_FALSE(s.HasNoDrawingSegments());
  // The move counts as one point and the Rect as five, which makes 6.
  EXPECT_EQ(s.CountPoints(), 6);
  EXPECT_EQ(s.CountSubpaths(), 2);
}

}  // namespace
}  // namespace pagemodel
