// Vector paths: the segment store that folds what adds nothing while a path
// is built, and the geometry queries the layout passes ask of shapes.
#pragma once

#include <cstdint>

#include <string>
#include <vector>

#include "pagemodel/page_object.h"
#include "polyclip/polygon.h"

namespace pagemodel {

class PDFShape;
class PageImageRecord;

enum PathSegmentKind : int {
  kMoveTo = 0,
  kLineTo = 1,
  kCurveTo = 2,
  kRectSegment = 5,
  kClosePath = 6,
};

enum PaintOperation : std::uint8_t {
  kPaintNone = 0,
  kPaintStroke = 1,
  kPaintFill = 2,
  kPaintFillStroke = 3,
  kPaintEvenOddFill = 4,
  kPaintEvenOddFillStroke = 5,
};

struct PathSegment {
  int kind = kMoveTo;
  // 1 for MoveTo and LineTo; 4 for CurveTo (current point, two control
  // points, end point) and Rect (corners in drawing order).
  int pointCount = 0;
  // The 16.16 points are page coordinates that Transform must map.
  std::uint8_t hasPageCoords = 0;
  ASFixedPoint pts[4];
  POINT twips[4];
  PDFShape* owner = nullptr;
};

class PDFShape : public PDFObject {
 public:
  PDFShape();
  ~PDFShape() override;

  PDFObject* Clone() const override;
  bool IsEqual(const PDFObject* other) const override;
  bool IsOpaque() const override;
  bool IsStroked() const override;
  bool IsFilled() const override;
  void Transform(const ASFixedMatrix* page, double scale) override;
  virtual bool IsPathInsideQuad(const Quad& q, bool useTwips) const;

  bool ReserveSegments(int n);
  // Appends a segment, folding repeated moves, collinear axis-parallel line
  // pieces and needless closes, and turning a closed axis-parallel figure
  // whose first edge is horizontal into one Rect. False only when memory runs
  // out.
  bool AddSegment(const PathSegment& s, bool untransformed);
  void ClearSegments();
  const PathSegment* GetSegments(int* count) const;
  int GetSegmentCount() const { return static_cast<int>(segments.size()); }
  int CountPoints() const;
  int CountSubpaths() const;
  PageImageRecord* GetFillImage() const { return fillImage; }
  void SetFillImage(PageImageRecord* r) { fillImage = r; }

  bool HasNoDrawingSegments() const;
  bool HasNoCurves() const;
  bool IsFilledQuadPath() const;
  bool IsRectangle(POINT* out, bool useTwips) const;
  bool GetRangeBounds(int first, int last, RECT* out, bool useTwips) const;
  bool GetPathBounds(RECT* out, bool useTwips) const;
  bool HasOverlappingSubpaths() const;
  bool IsDisjointRectangles() const;
  // Sets found when an edge of a subpath properly crosses another edge of
  // it that is not its neighbour; false for a path with curves or rectangles.
  bool HasSelfIntersection(bool* found, bool useTwips) const;
  // Cuts the stroke-only subpaths lying wholly off the page; returns the
  // segments left (a filled shape is left alone and answers 1).
  int RemoveSubpathsOutside(int width, int height);

  // Copies for clipping, in twips or in 16.16 page units. Null when the path
  // holds a segment they cannot take, or memory runs out.
  // Curves become line runs within 2 twips; rectangles become four lines.
  PDFShape* MakeFlattenedCopy(bool useTwips) const;
  // The outline of the painted stroke, with the state's caps and joins;
  // null unless the shape strokes with a width above 0.
  PDFShape* MakeStrokeOutline(bool useTwips) const;
  // One contour per subpath of the flattened copy or of the stroke outline;
  // false (out empty) when the path cannot be converted.
  bool ToPolygon(polyclip::Polygon* out, bool useTwips, bool outlineStroke) const;
  // Replaces the path by the polygon's contours (identity matrix); a polygon
  // without contours deletes the shape.
  void FromPolygon(const polyclip::Polygon& polygon, bool useTwips);
  // "%s.Shape(%d).PaintOp = %d" and one line of twips points per segment.
  std::string DebugDump(const char* prefix) const;

  std::uint8_t paintOp = kPaintNone;
  int pathChecksum = 0;
  int sourceChecksum = 0;
  PageImageRecord* fillImage = nullptr;  // not owned

 protected:
  bool CheckOwnPageBounds(int pageWidth, int pageHeight) override;

 private:
  friend PDFShape* CopyShape(const PDFShape* src, bool stateOnly);
  static int SegmentChecksum(const PathSegment& s);
  void RemoveSegmentAt(int index);
  std::vector<PathSegment> segments;
};

// A count raised whenever a shape's path changes and whenever a domain takes
// an object that is not a text run: while it stands still, no shape can have
// become empty, so a domain found free of empty shapes stays free of them.
// Code that rewrites a shape's segments in place calls NoteShapeChange.
// Counted per thread (each analysing thread has its own document copy);
// the counts of two threads never meet.
std::uint64_t ShapeChangeCount();
void NoteShapeChange();

// A new shape with the source's placement, paint and state; with stateOnly
// no segments, else all of them as they are. Null when memory runs out.
PDFShape* CopyShape(const PDFShape* src, bool stateOnly);

// The box of a cubic Bezier: its end points and the extremes between them.
void CurveBounds(const POINT p[4], RECT* out);
// Real roots of a t^2 + b t + c; returns how many (0..2).
int SolveQuadratic(double a, double b, double c, double roots[2]);

// 0 parallel, 1 collinear, 2 the lines cross outside a segment, 3 they cross
// inside both (the crossing, truncated, goes to out).
int SegmentIntersection(const POINT& a1, const POINT& a2, const POINT& b1, const POINT& b2, POINT* out);

// Drops repeated vertices, a last vertex repeating the first, and the middle
// of three vertices on one axis-parallel line.
void SimplifyPolygon(polyclip::Contour* contour);
// Same contours with the same vertices, each read from any start in either
// direction.
bool PolygonsEqual(const polyclip::Polygon& a, const polyclip::Polygon& b);

}  // namespace pagemodel
