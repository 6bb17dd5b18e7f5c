// Lists of page rectangles as region localisation files them: point and
// overlap tests for the page scan, merging of rules, grouping of large
// components into pictures, chaining of line groups into text blocks, and
// the filters of character heights and text blocks. Hc is the page's
// average character height in pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/model/geometry.h"

namespace ocr {

using RectList = std::vector<ORect>;

enum SkipDirection : uint8_t { kSkipLeft = 0, kSkipRight = 255 };

// Whether (x, y) lies in a rectangle of the list; x moves past every such
// rectangle in `direction` (a move is seen by the rectangles after it).
bool SkipPastRects(const RectList& list, int32_t& x, int32_t y, uint8_t direction);
// The same over the table boxes, then over the probed tables.
bool SkipPastTables(const RectList& tables, const RectList& probedTables, int32_t& x, int32_t y, uint8_t direction);

// -1 when the rectangles do not meet; else the common part as a whole
// percentage of the larger one (0: they meet in under one percent).
int32_t OverlapPercent(const ORect& a, const ORect& b);
ORect RectIntersection(const ORect& a, const ORect& b);
ORect RectBoundingBox(const ORect& a, const ORect& b);

// Joins overlapping rules and rules that continue each other; -1 for an empty list.
int32_t MergeNearRects(RectList& list, double hc);
// Erases the rectangles equal to one of `a` or `b`; -1 for an empty list.
int32_t RemoveListedRects(RectList& list, const RectList& a, const RectList& b);
// Large components and their neighbours become picture boxes in `out`;
// -1 for an empty input.
int32_t GroupLargeBlocks(int32_t width, int32_t height, RectList in, RectList& out, double hc);
// Line groups close below each other and overlapping sideways chain into text blocks.
int32_t ChainTextLines(const RectList& in, RectList& out, double hc);
// Drops characters far from Hc and averages Hc with the rest. When none is
// left Hc keeps its value, or becomes dpi / 12 (a 6-point line) when it has none.
void FilterCharacterHeights(RectList& list, double& hc, int32_t dpi);
// Text blocks that are almost all picture, or lie in or mostly over a table, are dropped.
int32_t FilterTextBlocks(const RectList& text, const RectList& pictures, const RectList& tables, RectList& out);

}  // namespace ocr
