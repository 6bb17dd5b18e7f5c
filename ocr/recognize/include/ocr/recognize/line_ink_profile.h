// How the ink of a run of glyphs lies, column by column: the profile that
// the re-segmentation of the second pass cuts into glyphs, and the search
// for cached glyphs of the page that would fit at a given column.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "ocr/model/page.h"

namespace ocr {

class ImageView;
class PageGlyphCache;
struct CachedGlyphHeads;

// A range of profile columns [start, end].
struct InkSegment {
  double centerX = 0;          // profile columns; a single column c has c + 0.5
  double centerY = 0;          // profile rows below the view's top
  double spreadX = 0;          // mean absolute horizontal distance of the ink from centerX
  double spreadY = 0;          // single columns only
  double share = 0;            // part of the whole run's ink
  double ink = 0;              // single columns only
  int32_t topRow = INT32_MAX;  // strong ink rows of a single column
  int32_t bottomRow = INT32_MIN + 1;
};

struct LineInkProfile {
  // segments[c][k] is [c, c + k].
  std::vector<std::vector<InkSegment>> segments;
  // grids[d - 1][p]: the run's ink in cells of d profile columns and rows,
  // shifted by phase p; width gridWidth(d) cells. Cell size 1 only when the
  // factor is 1.
  std::vector<std::vector<std::vector<float>>> grids;
  // The same grids with kGridPad empty cells before and after each row, one
  // empty row before the first and one after the last, and kGridSlack empty
  // cells at the end: the cached-glyph search reads them without range
  // checks, four cells at a time.
  static constexpr int32_t kGridPad = 2;
  static constexpr int32_t kGridSlack = 8;
  std::vector<std::vector<std::vector<float>>> paddedGrids;
  // Of the same grids, (gridHeight(d) + 1) rows of gridWidth(d) + 1 sums:
  // the ink of the cells above and left of each cell corner. They bound a
  // cached glyph's figure before its grid is read.
  std::vector<std::vector<std::vector<double>>> cornerSums;
  int32_t maxCellSize = 0;
  int32_t columns = 0;  // factor x view width
  int32_t rows = 0;     // factor x view height
  int32_t factor = 1;   // profile columns per pixel column
  // Profile columns (and rows) per page pixel: a cached glyph's spreads are
  // page pixels, a segment's are profile columns.
  double perPagePixel = 2.0;
  double totalInk = 0;

  int32_t GridWidth(int32_t d) const { return (columns - 1) / d + 2; }
  int32_t GridHeight(int32_t d) const { return (rows - 1) / d + 1; }
  // The share of the columns before `start` (0 for the first column).
  double ShareBefore(int32_t start) const;
};

// A glyph that may start at a profile column: a cached glyph of the page or
// a piece the classifier read.
struct SegmentCandidate {
  static constexpr int32_t kNotSearched = -1;
  static constexpr int32_t kDeadEnd = -2;
  static constexpr int32_t kClassified = -3;

  int32_t cacheIndex = kNotSearched;
  double score = 0;
  double penalizedScore = 0;
  int32_t startColumn = 0;
  int32_t endColumn = 0;
  int32_t cellSize = 1;
  double offsetX = 0, offsetY = 0;  // the glyph's anchor relative to the view, pixels
  double endSum = 0;
  int32_t mergeCount = 0;
  uint8_t fromCache = 0;  // 255: a cached glyph
  CharRecord reading;     // the classifier's reading when not cached
};

// The profile of the view's rectangle. The factor is 2 for views at scale
// below 2 and 1 above (an enlarged glyph view already has the detail).
void BuildLineInkProfile(LineInkProfile& profile, const ImageView& view);

// How well a cached glyph with `sample` fits at the candidate's start
// column: 0..1 (1.0 when it cannot fit); a fit fills the candidate.
double MatchCachedGlyphAt(const LineInkProfile& profile, const GlyphSample& sample, double shapeDistance,
                          SegmentCandidate& candidate);

// Appends every cached glyph of the page that fits at `start`; the index in
// `list` of the best of them, or -1. `heads` is the caller's copy of the
// cache's heads, brought up to date here: a search along a line asks at
// every start column, and the cache seldom changes meanwhile.
int32_t FindCachedGlyphsAt(const PageGlyphCache& cache, const LineInkProfile& profile, int32_t start,
                           std::vector<SegmentCandidate>& list, CachedGlyphHeads& heads);

}  // namespace ocr
