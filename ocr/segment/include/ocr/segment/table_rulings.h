// Ruling-line finders of the table analysis: they turn the ink of a table's
// ruling (one connected pixel set, page pixels) into straight horizontal and
// vertical ruling rectangles. The horizontal finder also measures the skew
// of the table from its first ruling; the vertical finder is given it.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/model/area.h"
#include "ocr/model/geometry.h"

namespace ocr {

class OPage;

// A run of ink along one pixel row (horizontal) or column (vertical).
struct LineSegment {
  int32_t position = 0;  // the row y, or the column x
  int32_t start = 0;     // inclusive, along the line
  int32_t end = 0;
  int32_t count = 0;  // ink pixels in the run, not its length
};

// A group of more than 20 mostly dark rows: a solid bar, not a ruling.
struct SolidBand {
  int32_t left = 0;
  int32_t right = 0;
  int32_t top = 0;
  int32_t bottom = 0;
  int32_t margin = 0;
};

// Rotates an integer point in place about (cx, cy) by `angle` degrees, with
// single-precision sine and cosine and truncation toward zero.
void RotatePointAbout(OPoint& point, float cx, float cy, float angle);

class OHorizontalRulingFinder {
 public:
  // Removes the inner pixels of solid bands from `points` (and the area's
  // point list); `rows` are the same points grouped by y, rows ascending,
  // points by x.
  int32_t RemoveSolidBands(std::vector<OPoint>& points, const std::vector<std::vector<OPoint>>& rows);
  int32_t EstimateThickness(int32_t& out);
  // Fills `rulings` (rotated by the skew it measures), `skewAngle` and the
  // rotation centre.
  int32_t ExtractLines();

  OExactArea inkArea;          // set by the caller
  OPage* page = nullptr;       // set by the caller
  int32_t otherThickness = 0;  // the vertical rulings' thickness, set by the caller
  std::vector<OPoint> sortedPoints;
  std::vector<LineSegment> segments;
  std::vector<SolidBand> solidBands;
  std::vector<ORect> rulings;
  int32_t thickness = 0;
  float skewAngle = 0;  // degrees, [0, 360)
  float centreX = 0;
  float centreY = 0;
};

class OVerticalRulingFinder {
 public:
  int32_t EstimateThickness(int32_t& out);
  // Fills `rulings`, rotated by `skewAngle` about (centreX, centreY).
  int32_t ExtractLines();

  OExactArea inkArea;          // set by the caller: the table ink after band removal
  OPage* page = nullptr;       // set by the caller
  int32_t otherThickness = 0;  // the horizontal rulings' thickness, set by the caller
  std::vector<OPoint> sortedPoints;
  std::vector<LineSegment> segments;
  std::vector<ORect> rulings;
  int32_t thickness = 0;
  // Set by the caller from the horizontal finder: both directions are
  // straightened about one centre, or their rulings would not meet.
  float skewAngle = 0;
  float centreX = 0;
  float centreY = 0;
};

}  // namespace ocr
