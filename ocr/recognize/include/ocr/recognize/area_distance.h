// Distances between blobs of ink and the operations that join, dilate and
// double them. They work on the row and column extents of OSimpleArea, so a
// distance costs outline points times the columns and rows of a window.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/model/area.h"

namespace ocr {

// "Nothing within the limit".
constexpr double kNoDistance = 1.7e308;

// The distance from (x, y) to the outline of `area`, less one pixel and not
// below 0. A positive `limit` looks only at the columns and rows within
// limit + 1 of the point (kNoDistance when none is near); otherwise at all.
double PointToOutlineDistance(double x, double y, double limit, const OSimpleArea& area);

// `destination` becomes the union of both areas; an empty destination takes
// a copy of `source`, an empty source changes nothing. Returns 0.
int32_t MergeAreaInto(const OSimpleArea& source, OSimpleArea& destination);

// Dilates the area by one pixel, diagonal neighbours included: 0, or -3 for
// an empty area.
int32_t GrowAreaByOne(OSimpleArea& area);

// Whether some row (or, for an intersection taller than wide, some column)
// of the two boxes' intersection holds pixels of both areas that overlap.
bool AreasTouch(const OSimpleArea& a, const OSimpleArea& b);

// The gap between two areas in pixels (0 when they touch). A positive
// `limit` measures only areas that come within about `limit` pixels of each
// other and gives kNoDistance for the others.
double AreaGap(const OSimpleArea& a, const OSimpleArea& b, double limit);

// Appends the top and bottom point of every column and the left and right
// point of every row, in that order; with a filter only the points it holds.
int32_t CollectOutlinePoints(const OSimpleArea& area, std::vector<OPoint>& points, const OSimpleArea* filter);

// The area as it is on an image scaled by 2: pixel (x, y) becomes the four
// pixels (2x..2x+1, 2y..2y+1). Returns 0.
int32_t ScaleAreaBy2(OSimpleArea& area);

}  // namespace ocr
