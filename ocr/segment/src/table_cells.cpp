// From ruling lines to a table: repairing and crossing the rulings into
// cells, the grid and the RegionTable of the region, and the inside of a
// frame when the rulings make no table.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/page.h"
#include "ocr/segment/table_analyzer.h"

namespace ocr {
namespace {

// {left, top, right, bottom} over a ruling list; -1 for an empty one.
struct RulingBox {
  int32_t left = -1, top = -1, right = -1, bottom = -1;
};

// The first ruling seeds all four sides, so the -1 defaults never take part in a min or max. An
// empty list comes back as -1 on every side.
RulingBox BoxOf(const std::vector<ORect>& rulings) {
  RulingBox b;
  for (size_t i = 0; i < rulings.size(); ++i) {
    const ORect& r = rulings[i];
    b.left = i ? std::min(b.left, r.left) : r.left;
    b.top = i ? std::min(b.top, r.top) : r.top;
    b.right = i ? std::max(b.right, r.right) : r.right;
    b.bottom = i ? std::max(b.bottom, r.bottom) : r.bottom;
  }
  return b;
}

// Mean thickness in whole pixels, rounded down: heights 3, 4 and 4 give 11 / 3 = 3. Horizontal
// rulings are measured by height and vertical ones by width, and an empty list gives 0 rather than
// a division by zero.
int32_t MeanExtent(const std::vector<ORect>& rulings, bool heights) {
  if (rulings.empty()) return 0;
  int64_t sum = 0;
  for (const ORect& r : rulings) sum += heights ? r.bottom - r.top : r.right - r.left;
  return static_cast<int32_t>(sum / static_cast<int64_t>(rulings.size()));
}

// Outer rulings a scan lost: the vertical rulings reach well beyond the
// horizontal ones (or the other way round) where a border should be.
void AddMissingBorders(std::vector<ORect>& h, std::vector<ORect>& v, int32_t a, int32_t b) {
  // The boxes are measured again after each insertion because the next border takes its ends from
  // them: a new left border starts at p.top, which the new top border may just have raised. With
  // horizontals starting at 140, verticals at 100 and a = 3, the gap of 40 adds a ruling from 100
  // to 103. Top and left borders go in front, right and bottom ones at the end, since the steps
  // that follow take front() and back() as the outer rulings.
  RulingBox p = BoxOf(h), q = BoxOf(v);
  if (p.top - q.top > 25) {
    h.insert(h.begin(), ORect{q.top, p.left, p.right, q.top + a});
    p = BoxOf(h);
  }
  if (q.left - p.left > 25) {
    v.insert(v.begin(), ORect{p.top, p.left, p.left + b, q.bottom});
    q = BoxOf(v);
  }
  if (p.right - q.right > 25) {
    v.push_back(ORect{p.top, p.right - b, p.right, q.bottom});
    q = BoxOf(v);
  }
  if (q.bottom - p.bottom > 25) h.push_back(ORect{q.bottom - a, p.left, p.right, q.bottom});
}

// Both lists must be non-empty. When the first and last ruling of a direction end more than 70
// pixels apart, both take the outer of the two ends: lefts of 100 and 180 both become 100, while
// 100 and 160 stay as they are.
void EqualizeOuterRulings(std::vector<ORect>& h, std::vector<ORect>& v) {
  const RulingBox p = BoxOf(h), q = BoxOf(v);
  if (p.top - q.top < 150) {
    ORect &f = h.front(), &l = h.back();
    if (std::abs(f.left - l.left) > 70) f.left = l.left = std::min(f.left, l.left);
    if (std::abs(f.right - l.right) > 70) f.right = l.right = std::max(f.right, l.right);
  }
  if (p.right - q.right < 150) {
    ORect &f = v.front(), &l = v.back();
    if (std::abs(f.top - l.top) > 70) f.top = l.top = std::min(f.top, l.top);
    if (std::abs(f.bottom - l.bottom) > 70) f.bottom = l.bottom = std::max(f.bottom, l.bottom);
  }
}

// Stretches the four outer rulings to the common bounds of both lists, so that they meet at the
// corners and BuildCells finds crossings there. Both boxes are measured before anything moves, so
// the order of the two loops does not matter.
void ExtendOuterRulings(std::vector<ORect>& h, std::vector<ORect>& v) {
  const RulingBox p = BoxOf(h), q = BoxOf(v);
  for (ORect* r : {&h.front(), &h.back()}) {
    r->left = std::min(p.left, q.left);
    r->right = std::max(p.right, q.right);
  }
  for (ORect* r : {&v.front(), &v.back()}) {
    r->top = std::min(p.top, q.top);
    r->bottom = std::max(p.bottom, q.bottom);
  }
}

// Shared edges count as within, so equal rectangles are within each other. A caller that wants
// real nesting has to rule out equality itself.
bool WithinEdges(const ORect& a, const ORect& b) {
  return a.top >= b.top && a.left >= b.left && a.right <= b.right && a.bottom <= b.bottom;
}

}  // namespace

void OTableAnalyzer::MergeDuplicateRulings(std::vector<ORect>& h, std::vector<ORect>& v) const {
  // Two stable sorts in this order leave the rulings by left edge, with top deciding between equal
  // lefts. CollapseEdgeRulings later relies on this order when it takes v.front() and v.back().
  std::stable_sort(v.begin(), v.end(), [](const ORect& a, const ORect& b) { return a.top < b.top; });
  std::stable_sort(v.begin(), v.end(), [](const ORect& a, const ORect& b) { return a.left < b.left; });
  std::vector<ORect> kept;
  for (const ORect& c : v) {
    if (!kept.empty()) {
      ORect& k = kept.back();
      // Only the last kept ruling is compared. The new one joins it when it lies at most 15 pixels
      // to the right and both starts and ends higher, with the starts less than 5 pixels apart:
      // tops 50 and 47 with bottoms 400 and 398 become one ruling from 47 to 400.
      if (c.left - k.left <= 15 && c.top < k.top && c.bottom < k.bottom && k.top - c.top < 5) {
        ORect::Union(k, c);
        continue;
      }
    }
    kept.push_back(c);
  }
  v.swap(kept);

  // After the swap this vector holds the old vertical rulings, so it must be emptied before the
  // horizontal ones are collected in it.
  kept.clear();
  for (const ORect& c : h) {
    if (!kept.empty()) {
      ORect& k = kept.back();
      // The second alternative compares the two ends for equality, so such
      // rulings merge unless the new one ends exactly where the kept one starts.
      if (c.top - k.top <= 15 && std::abs(k.top - c.top) <= 5 &&
          (std::abs(k.right - c.left) < 12 || k.left != c.right)) {
        k.left = std::min(k.left, c.left);
        k.top = std::min(k.top, c.top);
        k.right = std::max(k.right, c.right);
        // The thickness is set afresh instead of taking the lower of the two bottoms, so pieces at
        // slightly different heights do not add up to a thick ruling. Tops 200 and 203 with a
        // thickness of 3 give 200 to 203, not 200 to 206.
        k.bottom = k.top + thicknessH;
        continue;
      }
    }
    kept.push_back(c);
  }
  h.swap(kept);
}

// Several rulings within 10 pixels of the outer left or right edge are pieces of one border and
// are replaced by a single ruling over the full height of the list. With lefts 100, 106, 400 and
// 700 the first two become one at 100. The inner rulings keep their order between the two borders.
void OTableAnalyzer::CollapseEdgeRulings(std::vector<ORect>& v) const {
  if (v.empty()) return;
  const RulingBox q = BoxOf(v);
  std::vector<ORect> leftGroup, rightGroup, innerGroup;
  for (const ORect& r : v) {
    if (std::abs(r.left - q.left) <= 10)
      leftGroup.push_back(r);
    else if (std::abs(r.right - q.right) <= 10)
      rightGroup.push_back(r);
    else
      innerGroup.push_back(r);
  }
  if (leftGroup.size() < 2 && rightGroup.size() < 2) return;
  std::vector<ORect> out;
  // An edge without a second piece keeps its own ruling, taken from the end of the list, which is
  // why v must come in ordered from left to right.
  out.push_back(leftGroup.size() < 2 ? v.front() : ORect{q.top, q.left, q.left + thicknessV, q.bottom});
  out.insert(out.end(), innerGroup.begin(), innerGroup.end());
  out.push_back(rightGroup.size() < 2 ? v.back() : ORect{q.top, q.right - thicknessV, q.right, q.bottom});
  v.swap(out);
}

int32_t OTableAnalyzer::BuildCells(std::vector<ORect>& out, std::vector<ORect>& h, std::vector<ORect>& v) {
  // The means are taken before any border is added, because they become the thickness of the added
  // borders.
  const int32_t a = MeanExtent(h, true);
  const int32_t b = MeanExtent(v, false);
  // The repairs treat the first and last ruling of each direction as two different borders, so
  // they need at least two of each.
  if (h.size() >= 2 && v.size() >= 2) {
    AddMissingBorders(h, v, a, b);
    EqualizeOuterRulings(h, v);
    ExtendOuterRulings(h, v);
  }
  MergeDuplicateRulings(h, v);
  CollapseEdgeRulings(v);

  const size_t rowsN = h.size(), colsN = v.size();
  std::vector<std::vector<bool>> crosses(rowsN, std::vector<bool>(colsN, false));
  std::vector<std::vector<OPoint>> at(rowsN, std::vector<OPoint>(colsN));
  std::vector<std::pair<size_t, size_t>> order;
  for (size_t i = 0; i < rowsN; ++i)
    for (size_t j = 0; j < colsN; ++j) {
      const ORect &hi = h[i], &vj = v[j];
      // The slack bridges rulings that stop short of each other: a vertical one that starts 12
      // rows below the horizontal one still crosses it, one that starts 13 rows below does not.
      // Rulings no longer than 2 pixels cross nothing.
      if (vj.right >= hi.left - 15 && vj.top <= hi.bottom + 12 && vj.right <= hi.right + 60 &&
          vj.bottom >= hi.top - 10 && hi.right - hi.left > 2 && vj.bottom - vj.top > 2) {
        crosses[i][j] = true;
        // The x comes from the vertical ruling alone and the y from the horizontal one alone, so
        // cells that share a ruling get exactly the same coordinate for it.
        at[i][j] = OPoint{(vj.left + vj.right) / 2, (hi.top + hi.bottom) / 2};
        order.emplace_back(i, j);
      }
    }
  out.clear();
  // Each crossing is tried as a top left corner and yields at most one cell: the nearest lower row
  // that closes a rectangle, and in it the nearest column. A missing crossing makes the cell wider
  // or taller. If row 0 does not cross column 1, the search from (0, 0) passes over column 1 and
  // closes at (1, 2), a cell two columns wide.
  for (const auto& [i, j] : order) {
    bool done = false;
    for (size_t i2 = i + 1; i2 < rowsN && !done; ++i2)
      for (size_t j2 = j + 1; j2 < colsN && !done; ++j2)
        if (crosses[i2][j2] && crosses[i2][j] && crosses[i][j2]) {
          const OPoint p = at[i][j], e = at[i2][j2];
          out.push_back(ORect{p.y, p.x, e.x, e.y});
          done = true;
        }
  }
  // Slivers between rulings that lie close together also close as rectangles. Anything 10 pixels
  // or less in either direction is dropped here.
  out.erase(std::remove_if(out.begin(), out.end(),
                           [](const ORect& c) { return !(c.right - c.left > 10 && c.bottom - c.top > 10); }),
            out.end());
  return 0;
}

// Moves each cell that lies within a different cell of the list to nestedCells, which is added to
// and not cleared. What stays in the list is ordered by area, smallest first, and no longer by
// position.
void OTableAnalyzer::SeparateNestedCells(std::vector<ORect>& list) {
  std::stable_sort(list.begin(), list.end(), [](const ORect& a, const ORect& b) {
    // The areas are compared in 64 bits, since the product of two pixel lengths can pass the
    // 32-bit range.
    return static_cast<int64_t>(a.bottom - a.top) * (a.right - a.left) <
           static_cast<int64_t>(b.bottom - b.top) * (b.right - b.left);
  });
  std::vector<ORect> kept, nested;
  for (size_t i = 0; i < list.size(); ++i) {
    bool inside = false;
    for (size_t j = 0; j < list.size() && !inside; ++j) {
      // Exact duplicates are within each other, and without this test both would move to the
      // nested list and the cell would be lost.
      const bool same = list[i].top == list[j].top && list[i].left == list[j].left && list[i].right == list[j].right &&
                        list[i].bottom == list[j].bottom;
      inside = j != i && !same && WithinEdges(list[i], list[j]);
    }
    (inside ? nested : kept).push_back(list[i]);
  }
  if (!nested.empty()) nestedCells.insert(nestedCells.end(), nested.begin(), nested.end());
  list.swap(kept);
}

// Divides by the page's resolution in each direction, with 72 where the page gives none: 300
// pixels at 150 dpi are 2 inches.
ORectD OTableAnalyzer::PixelRectToInches(const ORect& r) const {
  const double hr = page && page->dpiX > 0 ? page->dpiX : 72;
  const double vr = page && page->dpiY > 0 ? page->dpiY : 72;
  return ORectD{r.top / vr, r.left / hr, r.right / hr, r.bottom / vr};
}

int32_t OTableAnalyzer::BuildTable(const ORect& r, std::vector<ORect>& list) {
  if (list.size() < 2) {
    kind = kTableTooFewCells;
    return 0;
  }
  gridBuilder.page = page;
  // Build erases and snaps the rectangles it is given, so it works on a copy and the list still
  // holds the unsnapped cells for cellRects below.
  gridBuilder.rectCopy = list;
  gridBuilder.thicknessH = thicknessH;
  gridBuilder.thicknessV = thicknessV;
  gridBuilder.centreX = horizontal.centreX;
  gridBuilder.centreY = horizontal.centreY;
  gridBuilder.skewAngle = horizontal.skewAngle;
  inkImage.page = page;
  // The ruling ink has to be drawn before Build, because the text search that Build starts asks
  // this image which pixels belong to rulings.
  inkImage.DrawPoints(tableInk.points);
  const uint8_t consistent = gridBuilder.Build(gridBuilder.rectCopy, tableInk, inkImage);
  // ConstructGrid allocates the grid and the builder holds a bare pointer to it. Ownership passes
  // to this object here, and the builder's pointer is cleared so that only one owner is left.
  grid.reset(gridBuilder.grid);
  gridBuilder.grid = nullptr;
  if (!grid) {
    kind = kTableInconsistent;
    return 0;
  }
  // While the grid is built, its box grows only by the first cell placed in each row, so its right
  // edge can stop short of the table. The box of the first row covers all its cells and supplies
  // the right edge instead.
  if (!grid->gridRows.empty()) {
    grid->box.right = grid->gridRows.front().box.right;
    grid->widestRow = std::max(grid->widestRow, grid->box.right - grid->box.left);
  }
  FillRegionTable(*table, *grid, 0, 0, page->image->width, page->image->height);
  // An inconsistent grid is still written to the table, and only the kind tells the two results
  // apart.
  kind = consistent ? kTableFound : kTableInconsistent;
  table->firstBox = PixelRectToInches(r);
  table->cellRects = list;
  return 0;
}

void OTableAnalyzer::FillRegionTable(RegionTable& t, const OTableGrid& g, int32_t xmin, int32_t ymin, int32_t xmax,
                                     int32_t ymax) {
  // The grid's box runs along the middle of the rulings, so it is widened by one thickness on each
  // side to take the outer rulings in.
  t.secondBox = PixelRectToInches(
      ORect{g.box.top - thicknessH, g.box.left - thicknessV, g.box.right + thicknessV, g.box.bottom + thicknessH});
  for (const TableGridRow& gr : g.gridRows) {
    RegionTableRow row;
    row.box = PixelRectToInches(ORect{gr.box.top, gr.box.left, gr.box.right, gr.box.bottom});
    row.fullRow = gr.full ? 255 : 0;
    for (const TableGridCell& source : gr.cells) {
      // A copy, because FillRegionTableCell writes to the cell it is given while the grid here is
      // const.
      TableGridCell n = source;
      RegionTableCell cell;
      FillRegionTableCell(n, cell);
      row.cells.push_back(std::move(cell));
    }
    t.rows.push_back(std::move(row));
  }
  t.widestRow = g.widestRow;
  t.gridHeight = g.box.bottom - g.box.top;
  t.skewAngle = horizontal.skewAngle;
  t.defaultVerticalInset = thicknessH;
  t.defaultHorizontalInset = thicknessV;
  for (const GridLine& c : g.columns)
    if (xmin <= c.position && c.position <= xmax) t.columnPositions.push_back(c.position);
  for (const GridLine& r : g.rows)
    if (ymin <= r.position && r.position <= ymax) t.rowPositions.push_back(r.position);
  if (view) t.background = view->background;
}

void OTableAnalyzer::FillRegionTableCell(TableGridCell& n, RegionTableCell& out) {
  const ORect box{n.box.top, n.box.left, n.box.right, n.box.bottom};
  out.firstBox = out.thirdBox = PixelRectToInches(box);
  n.interior = box;
  // A cell whose interior has no width or no height holds nothing to read. Flags in the region
  // table are written as 255 or 0.
  out.skipRecognition =
      (n.interiorCopy.right - n.interiorCopy.left <= 0 || n.interiorCopy.bottom - n.interiorCopy.top <= 0) ? 255 : 0;
  out.secondBox = out.fourthBox = PixelRectToInches(n.contentBox);
  out.interior = n.interiorCopy;
  out.gridColumn = n.column;
  out.gridRow = n.row;
  out.columnSpan = n.columnSpan;
  out.rowSpan = n.rowSpan;
  out.alignmentCode = n.horizontalPlacement;
  out.verticalPlacement = n.verticalPlacement;
  out.matchesColumn = n.matchesColumn ? 255 : 0;
  out.matchesRow = n.matchesRow ? 255 : 0;
  out.firstColumn = n.column;
  // The last column and row are one past the cell: column 1 with a span of 2 gives 1 and 3.
  out.lastColumn = n.column + n.columnSpan;
  out.firstRow = n.row;
  out.lastRow = n.row + n.rowSpan;
  out.leftInset = out.rightInset = thicknessV;
  out.topInset = out.bottomInset = thicknessH;
  // The cell's earlier region is let go before the pointer is overwritten with the new one.
  out.ReleaseRegion();
  out.region = new PageRegion(page);
  out.region->kind = kRegionText;
  out.region->box = out.secondBox;
}

// Looks for the ends of horizontal rulings that meet an end of a vertical one within two ruling
// thicknesses. A horizontal ruling has two ends, so five corners need at least three such rulings.
// With fewer corners the inside is searched for in the ink itself.
int32_t OTableAnalyzer::DetectFrame() {
  auto& h = horizontal.rulings;
  auto& v = vertical.rulings;
  const int32_t reach = 2 * thicknessV;
  std::vector<OPoint> corners;
  for (const ORect& r : h)
    for (const OPoint c : {OPoint{r.left, r.top}, OPoint{r.right, r.bottom}})
      for (const ORect& s : v)
        if ((std::abs(c.x - s.left) <= reach && std::abs(c.y - s.top) <= reach) ||
            (std::abs(c.x - s.right) <= reach && std::abs(c.y - s.bottom) <= reach))
          corners.push_back(c);
  // An end that meets several vertical rulings is stored once for each, one after the other, so
  // dropping equal neighbours is enough and no sort is needed first.
  corners.erase(std::unique(corners.begin(), corners.end(),
                            [](const OPoint& a, const OPoint& b) { return a.x == b.x && a.y == b.y; }),
                corners.end());
  std::stable_sort(corners.begin(), corners.end(), [](const OPoint& a, const OPoint& b) { return a.y < b.y; });

  ORect interior;
  if (corners.size() < 5) {
    FindEmptyInterior(interior);
  } else {
    int32_t xmin = corners[0].x, xmax = corners[0].x, ymin = corners[0].y, ymax = corners[0].y;
    for (const OPoint& c : corners) {
      xmin = std::min(xmin, c.x);
      xmax = std::max(xmax, c.x);
      ymin = std::min(ymin, c.y);
      ymax = std::max(ymax, c.y);
    }
    // One thickness and one more pixel inward from the outermost corners, to clear the rulings:
    // xmin 100 with a thickness of 3 puts the left side at 104.
    interior = ORect{ymin + thicknessH + 1, xmin + thicknessV + 1, xmax - thicknessV - 1, ymax - thicknessH - 1};
  }
  ReplaceRulingsWithFrame(interior);
  // h and v refer to the member lists that the call above may just have rewritten as two and two.
  // A failed search has set kTableNotRuled, which must not be overwritten by a frame.
  if (kind != kTableNotRuled && h.size() == 2 && v.size() == 2) {
    inner = interior;
    kind = kTableFrame;
  }
  return 0;
}

void OTableAnalyzer::ReplaceRulingsWithFrame(const ORect& in) {
  // A rectangle with a side at or below zero leaves the rulings as they were found. Otherwise four
  // rulings, two pixels thick, are laid just inside its edges.
  if (in.top <= 0 || in.left <= 0 || in.right <= 0 || in.bottom <= 0) return;
  horizontal.rulings = {ORect{in.top, in.left, in.right, in.top + 2},
                        ORect{in.bottom - 2, in.left, in.right, in.bottom}};
  vertical.rulings = {ORect{in.top, in.left, in.left + 2, in.bottom}, ORect{in.top, in.right - 2, in.right, in.bottom}};
}

void OTableAnalyzer::FindEmptyInterior(ORect& interior) {
  interior = ORect();
  const int32_t width = page->image->width;
  const int32_t height = page->image->height;
  auto ink = [this](int32_t x, int32_t y) { return tableInk.ContainsPixel({x, y}); };
  const ORect& vr = view->rectangle;
  int32_t cx = (vr.left + vr.right) / 2;
  int32_t cy = (vr.top + vr.bottom) / 2;
  // Two rulings each way are the box's sides: its middle is theirs, not the
  // probed rectangle's, which an arrow drawn against the box stretches.
  const auto& h = horizontal.rulings;
  const auto& v = vertical.rulings;
  if (h.size() == 2 && v.size() == 2) {
    // The midpoint between the facing sides of the two rulings, whichever comes first in the list:
    // rulings at 100 to 103 and 500 to 503 give (103 + 500) / 2 = 301.
    cx = (std::min(v[0].right, v[1].right) + std::max(v[0].left, v[1].left)) / 2;
    cy = (std::min(h[0].bottom, h[1].bottom) + std::max(h[0].top, h[1].top)) / 2;
  }

  // Four walks from the middle stop at the first ink they meet and give a first guess of the box.
  int32_t xl = cx, xr = cx, yt = cy, yb = cy;
  while (xl > 0 && !ink(xl, cy)) --xl;
  while (xr < width && !ink(xr, cy)) ++xr;
  while (yt > 0 && !ink(cx, yt)) --yt;
  while (yb < height && !ink(cx, yb)) ++yb;
  // The walks to the left and up can stop at 0 without having met ink, so the pixel itself is
  // tested. The other two have met none exactly when they reach the page's size.
  if (!ink(xl, cy) || xr >= width || !ink(cx, yt) || yb >= height) {
    kind = kTableNotRuled;
    return;
  }
  int32_t l = xl + 1, r = xr - 1, t = yt + 1, b = yb - 1;
  if (l >= r || t >= b) {
    kind = kTableNotRuled;
    return;
  }

  // Shrink until no edge line touches ink, giving way on the side of the
  // ink met.
  bool moved = true;
  // Every hit moves two edges inward by one pixel and asks for another round, so the loop ends
  // either with four clear edges or with a box that has collapsed, which is rejected below.
  while (moved && l < r && t < b) {
    moved = false;
    for (int32_t x = l; x <= r && l < r && t < b; ++x)
      if (ink(x, t)) {
        ++t;
        ((r - l) / 2 < x) ? --r : ++l;
        moved = true;
        break;
      }
    for (int32_t y = t; y <= b && l < r && t < b; ++y)
      if (ink(l, y)) {
        ++l;
        ((b - t) / 2 < y) ? --b : ++t;
        moved = true;
        break;
      }
    for (int32_t x = l; x <= r && l < r && t < b; ++x)
      if (ink(x, b)) {
        --b;
        ((r - l) / 2 < x) ? --r : ++l;
        moved = true;
        break;
      }
    for (int32_t y = t; y <= b && l < r && t < b; ++y)
      if (ink(r, y)) {
        --r;
        ((b - t) / 2 < y) ? --b : ++t;
        moved = true;
        break;
      }
  }
  if (!(l < r && t < b)) {
    kind = kTableNotRuled;
    return;
  }

  // Grow back out to the ink on every side.
  auto columnFree = [&](int32_t x) {
    for (int32_t y = t; y <= b; ++y)
      if (ink(x, y)) return false;
    return true;
  };
  auto rowFree = [&](int32_t y, int32_t right) {
    for (int32_t x = l; x <= right; ++x)
      if (ink(x, y)) return false;
    return true;
  };
  // The sides grow one after the other, left, top, right, bottom, and each test runs along the
  // sides as they stand by then. Reaching the page edge without ink means the box is open on that
  // side.
  while (columnFree(l)) {
    if (--l < 0) {
      kind = kTableNotRuled;
      return;
    }
  }
  ++l;
  while (rowFree(t, r)) {
    if (--t < 0) {
      kind = kTableNotRuled;
      return;
    }
  }
  ++t;
  // Past the bounds of the ink nothing could stop the growth to the right or down, so those two
  // searches end there as failures.
  const ORect inkBox = tableInk.GetRect();
  while (columnFree(r)) {
    if (++r >= inkBox.right) {
      kind = kTableNotRuled;
      return;
    }
  }
  // By now r stands on the column that stopped it and not on a free one. The row test has to end
  // one column earlier, or that ink would stop it at once.
  while (rowFree(b, r - 1)) {
    if (++b >= inkBox.bottom) {
      kind = kTableNotRuled;
      return;
    }
  }
  interior = ORect{t, l, r - 1, b - 1};
}

}  // namespace ocr
