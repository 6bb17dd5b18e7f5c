/*
 * Turns a loose list of cell rectangles into a table grid with ordered rows, numbered columns,
 * spans and text bounds. Build drops flat rectangles, snaps nearly equal edges together and has
 * ConstructGrid sort the cells into rows. The distinct left and top edges then become the column
 * and row lines, against which the spans are counted. The spans must fill each row exactly before
 * the text in the cells is measured. The page and the ruling thicknesses have to be set before
 * Build, and the finished grid is left in a bare pointer for the caller to take over.
 */
#include "ocr/segment/table_grid.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "ocr/model/image.h"
#include "ocr/model/page.h"
#include "ocr/segment/table_ink_image.h"

namespace ocr {
namespace {

// Returns a reference, so SnapEdges can read and write any of the four sides with the same loop.
int32_t& Edge(ORect& r, int which) {
  switch (which) {
    case 0:
      return r.left;
    case 1:
      return r.right;
    case 2:
      return r.top;
    default:
      return r.bottom;
  }
}

void Grow(CellBox& box, const CellBox& by) {
  // A box with -1 on all sides has not been filled yet and is replaced as a whole. Merged by min,
  // its left and top would stay at -1 for good.
  if (box.left == -1 && box.top == -1 && box.right == -1 && box.bottom == -1) {
    box = by;
    return;
  }
  box.left = std::min(box.left, by.left);
  box.top = std::min(box.top, by.top);
  box.right = std::max(box.right, by.right);
  box.bottom = std::max(box.bottom, by.bottom);
}

// Values are compared exactly, so this counts grid lines only after SnapEdges has made nearly
// equal edges equal. Lefts of 99 and 101 would be two columns.
std::vector<int32_t> Distinct(const std::vector<ORect>& rects, int32_t ORect::*field) {
  std::vector<int32_t> values;
  for (const ORect& r : rects) values.push_back(r.*field);
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// Returns 1 for content towards the low side, 2 towards the high side and 3 for centred. q is 0
// when the middle of the content lies on the low edge, 1 at the centre and 2 on the high edge. A
// box from 100 to 300 with content from 110 to 150 gives 30 / 100 = 0.3, which is code 1 with a
// low limit of 0.5.
int32_t PlacementCode(int32_t innerLow, int32_t innerHigh, int32_t boxLow, int32_t boxHigh, double low, double high) {
  const double q =
      static_cast<double>((innerLow + innerHigh) / 2 - boxLow) / static_cast<double>((boxLow + boxHigh) / 2 - boxLow);
  if (q < low) return 1;
  if (q > high) return 2;
  const int32_t lowMargin = innerLow - boxLow;
  const int32_t highMargin = boxHigh - innerHigh;
  const int32_t a = (lowMargin + highMargin) / 2;
  // Content near the centre still counts as aligned when one margin is under four fifths of the
  // mean margin: margins of 10 and 40 have the mean 25, and 25 > 5 + 10 gives 1.
  if (a > 0.2 * a + lowMargin) return 1;
  if (a > 0.2 * a + highMargin) return 2;
  return 3;
}

}  // namespace

void OTableGridBuilder::Reset() {
  // The pointer is dropped without freeing, because the grid of an earlier run belongs to the
  // caller that took it. The lists have to be emptied, since the steps below only append to them.
  grid = nullptr;
  snapped.clear();
  placements.clear();
  columns.clear();
  rows.clear();
  partialRows.clear();
  interiorRects.clear();
}

uint8_t OTableGridBuilder::Build(std::vector<ORect>& rects, const OExactArea& ink, TableInkImage& inkImage) {
  inkArea = ink;
  Reset();
  // Keeps the edges as they came, for the interior search. Entry i of both lists must stay the
  // same cell until ConstructGrid has used them, so a rectangle at most 2 pixels high is erased
  // from both.
  inputRects = rects;
  for (size_t i = 0; i < rects.size();) {
    if (rects[i].bottom - rects[i].top <= 2) {
      rects.erase(rects.begin() + static_cast<long>(i));
      inputRects.erase(inputRects.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  const int32_t dpi = page ? std::max(page->dpiX, 72) : 72;
  // About a seventeenth of an inch: 17 pixels at 300 dpi, and 4 at the lower limit of 72.
  snapTolerance = dpi / 17;
  rowTolerance = dpi / 17;
  SnapEdges(rects);
  ConstructGrid(rects);

  // The boxes of the grid rows were grown from whole cells, and a cell that spans rows stretches
  // them. Top and bottom are set back to the row line and its extent.
  for (size_t i = 0; i < grid->gridRows.size() && i < rows.size(); ++i) {
    grid->gridRows[i].box.top = rows[i].position;
    grid->gridRows[i].box.bottom = rows[i].position + rows[i].extent;
  }
  // Each cell adds its column span to every row it covers, so a row tiled without gaps or overlaps
  // sums to the number of columns. With three columns, a cell two wide and a single one give 3,
  // and a cell two rows high counts in both rows. Rows outside the list are passed over.
  std::vector<int64_t> sums(rows.size(), 0);
  for (const TableGridRow& row : grid->gridRows)
    for (const TableGridCell& cell : row.cells)
      for (int32_t r = cell.row; r < cell.row + cell.rowSpan; ++r)
        if (r >= 0 && r < static_cast<int32_t>(sums.size())) sums[r] += cell.columnSpan;
  bool consistent = true;
  for (int64_t sum : sums)
    if (sum != static_cast<int64_t>(columns.size())) consistent = false;
  // Text is searched for only in a consistent grid. Otherwise the content boxes stay as they were
  // created.
  if (consistent) AnalyseCellContents(inkImage);
  return consistent ? 1 : 0;
}

// Replaces nearly equal edges by their mean, so that later steps can compare them exactly. The
// four sides are handled apart, so a right edge is not drawn to the left edge of its neighbour,
// and the span counts allow a few pixels between the two.
void OTableGridBuilder::SnapEdges(std::vector<ORect>& rects) const {
  const int32_t tol = snapTolerance;
  for (int which = 0; which < 4; ++which) {
    std::vector<int32_t> values;
    for (ORect& r : rects) values.push_back(Edge(r, which));
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::vector<int32_t> means;
    size_t begin = 0;
    for (size_t i = 1; i <= values.size(); ++i) {
      // A group is measured from its first value, so it cannot creep along a chain of small steps.
      // With a tolerance of 17, lefts 100, 104, 108 and 400 form two groups with the means 104 and
      // 400. The loop runs one index past the end to close the last group.
      if (i < values.size() && values[i] < values[begin] + tol) continue;
      int64_t sum = 0;
      for (size_t k = begin; k < i; ++k) sum += values[k];
      means.push_back(static_cast<int32_t>(sum / static_cast<int64_t>(i - begin)));
      begin = i;
    }
    for (ORect& r : rects)
      for (int32_t m : means) {
        int32_t& c = Edge(r, which);
        if (m - tol < c && c < m + tol) c = m;
      }
  }
}

// Searches from the middle of the cell outwards for a column or row filled with ink over more than
// 70 percent of the cell, and takes the pixel before it as the inner edge. Without a page image
// the width and height are 0, the searches to the right and down do not run, and those sides keep
// the inset edge.
ORect OTableGridBuilder::FindCellInterior(const ORect& r) const {
  const int32_t width = page && page->image ? page->image->width : 0;
  const int32_t height = page && page->image ? page->image->height : 0;
  const int32_t cx = (r.left + r.right) / 2;
  const int32_t cy = (r.top + r.bottom) / 2;
  const int32_t h = r.bottom - r.top;
  const int32_t w = r.right - r.left;
  auto columnInk = [&](int32_t x) {
    int32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y) n += inkArea.ContainsPixel({x, y}) ? 1 : 0;
    return n;
  };
  auto rowInk = [&](int32_t y) {
    int32_t n = 0;
    for (int32_t x = r.left; x < r.right; ++x) n += inkArea.ContainsPixel({x, y}) ? 1 : 0;
    return n;
  };
  const auto hLimit = static_cast<int32_t>(0.7 * h);
  const auto wLimit = static_cast<int32_t>(0.7 * w);
  // A cell's rulings lie on its edges, within the snap of a ruling's middle
  // and half its thickness. A ruling the scan left too faint or too slanted
  // to fill a row of the cell is not met there; searching on would take the
  // next ruling out, and the interior, read as this cell's text, would hold
  // the rows or columns beyond it too. The edge of the cell, less the half
  // of the ruling inside it, stands instead.
  const int32_t reachX = snapTolerance + std::max(thicknessV, 0);
  const int32_t reachY = snapTolerance + std::max(thicknessH, 0);
  const int32_t insetX = (std::max(thicknessV, 0) + 1) / 2, insetY = (std::max(thicknessH, 0) + 1) / 2;
  // The fallback for sides where no ruling is met. A thickness of 3 insets each side by 2 pixels.
  ORect in{r.top + insetY, r.left + insetX, r.right - insetX, r.bottom - insetY};
  // A heavy column near the centre is text, not the cell's ruling.
  for (int32_t x = cx; x >= std::max(1, r.left - reachX); --x)
    if (columnInk(x) > hLimit && x < r.left + (cx - r.left) / 2) {
      // Only the left quarter of the cell is accepted: in a cell from 100 to 300 the middle is 200
      // and the column must lie before 150.
      in.left = x + 1;
      break;
    }
  for (int32_t x = cx; x <= std::min(width - 1, r.right + reachX); ++x)
    if (columnInk(x) > hLimit) {
      in.right = x - 1 == -1 ? r.right : x - 1;
      break;
    }
  for (int32_t y = cy; y >= std::max(1, r.top - reachY); --y)
    if (rowInk(y) > wLimit) {
      // A ruling further above the middle than the cell's whole height is not its own, and the
      // cell's top stands instead. In a cell from 100 to 120 the middle is 110, so a ruling above
      // 90 is refused.
      in.top = cy - y <= 2 * (cy - r.top) ? y + 1 : r.top;
      break;
    }
  for (int32_t y = cy; y <= std::min(height - 1, r.bottom + reachY); ++y)
    if (rowInk(y) > wLimit) {
      in.bottom = y == 0 ? r.bottom : y - 1;
      break;
    }
  return in;
}

// The result depends on earlier calls: the first left-aligned cell leaves its margin in
// firstLeftMargin for those after it, so ConstructGrid resets it and goes through the cells in
// list order. With a first margin of 12, a centred cell with a margin of 20 turns into a
// left-aligned one, as 8 is under 15.
CellPlacement OTableGridBuilder::PlaceCell(const ORect& in, const ORect& b) {
  CellPlacement p;
  p.leftMargin = in.left - b.left;
  p.topMargin = in.top - b.top;
  p.interiorWidth = in.right - in.left;
  p.interiorHeight = in.bottom - in.top;
  // The vertical limits are narrower, so a smaller shift from the middle counts as top or bottom.
  p.horizontal = PlacementCode(in.left, in.right, b.left, b.right, 0.5, 1.5);
  p.vertical = PlacementCode(in.top, in.bottom, b.top, b.bottom, 0.8, 1.2);
  if (p.horizontal == 1 && firstLeftMargin == -1) firstLeftMargin = p.leftMargin;
  // A centred cell whose margin is about that of the first left-aligned one
  // is left-aligned too.
  if (p.horizontal == 3 && firstLeftMargin != -1 && std::abs(firstLeftMargin - p.leftMargin) < 15) p.horizontal = 1;
  return p;
}

// Expects rects and inputRects to describe the same cells in the same order. The grid allocated
// here is handed on through the member pointer.
void OTableGridBuilder::ConstructGrid(const std::vector<ORect>& rects) {
  grid = new OTableGrid;
  snapped = rects;
  // Each cell's placement compares its snapped rectangle with the interior
  // of its own input rectangle, whatever order the caller gave them in.
  std::vector<ORect> ownInteriors;
  for (const ORect& r : inputRects) ownInteriors.push_back(FindCellInterior(r));
  std::vector<size_t> order(inputRects.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
    const ORect &ra = inputRects[a], &rb = inputRects[b];
    return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
  });
  std::vector<ORect> sorted;
  for (size_t i : order) {
    sorted.push_back(inputRects[i]);
    // The stored interiors and inputs are put in order of top and left, while snapped and the
    // placements keep the caller's order. An index into one pair does not fit the other.
    interiorRects.push_back(ownInteriors[i]);
  }
  inputRects = sorted;
  firstLeftMargin = -1;

  for (size_t i = 0; i < snapped.size(); ++i) {
    const ORect& r = snapped[i];
    TableGridCell cell;
    cell.box = CellBox{r.left, r.top, r.right, r.bottom};
    cell.interior = r;
    const CellPlacement p = PlaceCell(ownInteriors[i], r);
    placements.push_back(p);
    cell.leftMargin = p.leftMargin;
    cell.topMargin = p.topMargin;
    cell.interiorWidth = p.interiorWidth;
    cell.interiorHeight = p.interiorHeight;
    cell.horizontalPlacement = p.horizontal;
    cell.verticalPlacement = p.vertical;

    auto& gridRows = grid->gridRows;
    // A cell joins the first row whose leftmost cell starts within the tolerance of its own top.
    // Rows are inserted by top and cells by left, so both lists are in reading order whatever
    // order the rectangles arrive in.
    auto rowIt = std::find_if(gridRows.begin(), gridRows.end(), [&](const TableGridRow& row) {
      return std::abs(row.cells.front().box.top - r.top) < rowTolerance;
    });
    if (rowIt == gridRows.end()) {
      TableGridRow row;
      row.cells.push_back(cell);
      row.box = cell.box;
      auto at = std::find_if(gridRows.begin(), gridRows.end(),
                             [&](const TableGridRow& g) { return g.cells.front().box.top > r.top; });
      gridRows.insert(at, row);
      Grow(grid->box, cell.box);
    } else {
      auto at = std::find_if(rowIt->cells.begin(), rowIt->cells.end(),
                             [&](const TableGridCell& c) { return c.box.left > r.left; });
      rowIt->cells.insert(at, cell);
      Grow(rowIt->box, cell.box);
    }
  }
  // A first numbering by position in the list. NumberRows replaces it for some rows with the index
  // of the row line the cell starts on.
  for (size_t i = 0; i < grid->gridRows.size(); ++i)
    for (TableGridCell& cell : grid->gridRows[i].cells) cell.row = static_cast<int32_t>(i);

  // The order matters: the lines and the match flags of the two numbering steps are what the span
  // steps count against, and SpanColumns also needs the list of partial rows.
  NumberColumns();
  NumberRows();
  SpanColumns();
  SpanRows();

  for (const TableGridRow& row : grid->gridRows)
    grid->widestRow = std::max(grid->widestRow, row.box.right - row.box.left);
  for (TableGridRow& row : grid->gridRows)
    for (TableGridCell& cell : row.cells) {
      // So far this field holds the snapped rectangle, and the search starts from it. The
      // placements above used the unsnapped one, so the two interiors can differ slightly.
      cell.interior = FindCellInterior(cell.interior);
      cell.interiorCopy = cell.interior;
    }
  grid->placements = placements;
  grid->columns = columns;
  grid->rows = rows;
  grid->snapped = snapped;
  grid->interiors = interiorRects;
  grid->inputs = inputRects;
}

void OTableGridBuilder::NumberColumns() {
  const std::vector<int32_t> lefts = Distinct(snapped, &ORect::left);
  const TableGridRow* full = nullptr;
  auto& gridRows = grid->gridRows;
  for (size_t i = 0; i < gridRows.size(); ++i) {
    TableGridRow& row = gridRows[i];
    // A row with as many cells as there are distinct left edges has a cell in every column, so the
    // position in the row is the column number. The other rows are noted for matching by edge and
    // for SpanColumns.
    if (row.cells.size() == lefts.size()) {
      row.full = 1;
      full = &row;
      for (size_t c = 0; c < row.cells.size(); ++c) row.cells[c].column = static_cast<int32_t>(c);
    } else {
      partialRows.push_back(static_cast<int32_t>(i));
    }
  }
  for (size_t i = 0; i < lefts.size(); ++i) {
    GridLine column{lefts[i], 0};
    // A column reaches to the next left edge: lefts 100, 250 and 400 give extents of 150 and 150.
    // The last one has no successor and takes its width from the last cell of a full row or,
    // without such a row, from the narrowest cell that starts there.
    if (i + 1 < lefts.size()) {
      column.extent = lefts[i + 1] - lefts[i];
    } else if (full) {
      column.extent = full->cells.back().box.right - full->cells.back().box.left;
    } else {
      bool any = false;
      for (const ORect& r : snapped)
        if (r.left == lefts[i]) {
          column.extent = any ? std::min(column.extent, r.right - r.left) : r.right - r.left;
          any = true;
        }
    }
    columns.push_back(column);
  }
  for (TableGridRow& row : gridRows)
    for (TableGridCell& cell : row.cells)
      for (const GridLine& c : columns)
        if (cell.box.left == c.position && cell.box.right - cell.box.left == c.extent) cell.matchesColumn = 1;
  // The exact comparison is enough, because the column positions were taken from these same
  // snapped edges.
  for (int32_t index : partialRows)
    for (TableGridCell& cell : gridRows[index].cells) {
      cell.column = -1;
      for (size_t c = 0; c < columns.size(); ++c)
        if (columns[c].position == cell.box.left) cell.column = static_cast<int32_t>(c);
    }
}

void OTableGridBuilder::NumberRows() {
  const std::vector<int32_t> tops = Distinct(snapped, &ORect::top);
  auto& gridRows = grid->gridRows;
  const TableGridRow* remembered = nullptr;
  std::vector<size_t> partial;
  for (size_t i = 0; i < gridRows.size(); ++i) {
    if (gridRows[i].cells.size() == tops.size()) {
      gridRows[i].full = 1;
      remembered = &gridRows[i];
    } else {
      partial.push_back(i);
    }
  }
  for (size_t i = 0; i < tops.size(); ++i) {
    GridLine row{tops[i], 0};
    if (i + 1 < tops.size()) {
      row.extent = tops[i + 1] - tops[i];
    } else if (remembered && i < remembered->cells.size()) {
      row.extent = remembered->cells[i].box.bottom - remembered->cells[i].box.top;
    } else {
      // The narrowest height is used because a taller cell may start on the same line.
      bool any = false;
      for (const ORect& r : snapped)
        if (r.top == tops[i]) {
          row.extent = any ? std::min(row.extent, r.bottom - r.top) : r.bottom - r.top;
          any = true;
        }
    }
    rows.push_back(row);
  }
  for (size_t i = 0; i < gridRows.size(); ++i)
    for (TableGridCell& cell : gridRows[i].cells) {
      // A cell matches its row when it starts on a row line and its height is within 2 pixels of
      // the extent. A cell of a later grid row that ends on the same bottom shows that this one
      // reaches down beside it, so the match is withdrawn.
      bool fits = false;
      for (const GridLine& row : rows)
        if (row.position == cell.box.top && std::abs((cell.box.bottom - cell.box.top) - row.extent) <= 2) fits = true;
      for (size_t later = i + 1; later < gridRows.size() && fits; ++later)
        for (const TableGridCell& other : gridRows[later].cells)
          if (other.box.bottom == cell.box.bottom) fits = false;
      cell.matchesRow = fits ? 1 : 0;
    }
  for (size_t i : partial)
    for (TableGridCell& cell : gridRows[i].cells)
      for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].position == cell.box.top) cell.row = static_cast<int32_t>(r);
}

// Works on partial rows only, since a full row has one cell for each column. It compares
// neighbours within a row and then treats the last cell apart, as that one has no neighbour to
// stop it.
void OTableGridBuilder::SpanColumns() {
  auto& gridRows = grid->gridRows;
  const auto columnCount = static_cast<int32_t>(columns.size());
  for (int32_t index : partialRows) {
    std::vector<TableGridCell>& cells = gridRows[index].cells;
    if (cells.size() == 1 && !cells[0].matchesColumn) {
      TableGridCell& cell = cells[0];
      // Counts the columns that end before the cell does. With columns from 100 to 250 and from
      // 250 to 400, a cell from 100 to 400 passes the first, stops at the second and spans 2.
      int32_t passed = 0;
      for (int32_t c = std::max(cell.column, 0); c < columnCount; ++c) {
        if (std::abs(columns[c].position + columns[c].extent - cell.box.right) <= 4) break;
        ++passed;
      }
      cell.columnSpan = 1 + passed;
      continue;
    }
    for (size_t k = 0; k + 1 < cells.size(); ++k) {
      TableGridCell& c0 = cells[k];
      const TableGridCell& c1 = cells[k + 1];
      if (c0.column < 0 || c1.column - c0.column <= 1) continue;
      // Up to the next cell of the row, unless a cell of some row lies in the space between the
      // two, such as one reaching down from above. Then the span ends at the leftmost of those:
      // cells in columns 0 and 3 with another in column 2 leave a span of 2.
      int32_t span = c1.column - c0.column;
      int32_t best = -1;
      for (const TableGridRow& row : gridRows)
        for (const TableGridCell& other : row.cells)
          if (other.column > c0.column && other.column < c1.column && other.box.left >= c0.box.right - 8 &&
              other.box.right <= c1.box.left + 8 && (best == -1 || other.column < best))
            best = other.column;
      if (best != -1) span = best - c0.column;
      c0.columnSpan = span;
    }
    TableGridCell& last = cells.back();
    if (last.column < 0 || last.column >= columnCount || last.matchesColumn) continue;
    int32_t stop = -1;
    for (int32_t c = 0; c < columnCount && stop == -1; ++c)
      if (columns[c].position >= last.box.right - 5) stop = c;
    if (stop != -1) {
      last.columnSpan = stop - last.column;
      continue;
    }
    // No column starts at its right edge: it reaches the last column, less
    // every cell that lies to its right in its rows.
    int32_t span = columnCount - last.column;
    // Each cell found moves the limit to its own right edge, so cells stacked in one column count
    // once and a cell is not counted again in the next pass. From column 1 of 5, two cells side by
    // side leave 4 - 2 = 2.
    int32_t limit = last.box.right;
    for (int32_t pass = 0; pass < columnCount; ++pass)
      for (const TableGridRow& row : gridRows)
        for (const TableGridCell& other : row.cells)
          if (other.box.left >= limit && other.box.top < last.box.bottom && other.box.bottom > last.box.top) {
            limit = other.box.right;
            --span;
          }
    last.columnSpan = std::max(span, 1);
  }
}

// Goes through the cells that start in each column, from the top down. A cell that matches its row
// keeps the span it has, and the span of the others is measured to the next cell below.
void OTableGridBuilder::SpanRows() {
  auto& gridRows = grid->gridRows;
  const auto rowCount = static_cast<int32_t>(rows.size());
  for (int32_t column = 0; column < static_cast<int32_t>(columns.size()); ++column) {
    std::vector<TableGridCell*> group;
    for (TableGridRow& row : gridRows)
      for (TableGridCell& cell : row.cells)
        if (cell.column == column) group.push_back(&cell);
    if (group.empty()) continue;
    if (group.size() == 1) {
      TableGridCell& cell = *group[0];
      if (cell.matchesRow) continue;
      // Counts the rows that end more than 10 pixels above the bottom of the cell. With rows 50
      // high at 100 and 150, a cell from 100 to 200 passes the first, stops at the second and
      // spans 2.
      int32_t passed = 0;
      for (int32_t r = std::max(cell.row, 0); r < rowCount; ++r) {
        if (rows[r].position + rows[r].extent + 10 >= cell.box.bottom) break;
        ++passed;
      }
      cell.rowSpan = 1 + passed;
      continue;
    }
    int32_t d = rowCount;
    for (size_t k = 0; k + 1 < group.size(); ++k) {
      TableGridCell& c0 = *group[k];
      const TableGridCell& c1 = *group[k + 1];
      d = c1.row - c0.row;
      if (d <= 1 || c0.matchesRow) continue;
      // As between columns, a cell that fits between the two, within 2 pixels, ends the span at
      // its own row. This covers a wide cell that starts in another column and so is not in the
      // group.
      int32_t best = -1;
      for (const TableGridRow& row : gridRows)
        for (const TableGridCell& other : row.cells)
          if (other.row > c0.row && other.row < c1.row && other.box.top >= c0.box.bottom - 2 &&
              other.box.bottom <= c1.box.top + 2 && (best == -1 || other.row < best))
            best = other.row;
      if (best != -1) d = best - c0.row;
      if (d > 1) c0.rowSpan = d;
    }
    TableGridCell& last = *group.back();
    if (last.matchesRow) continue;
    bool found = false;
    // A cell further down that covers the full width of the last one closes it off from below. The
    // span then ends at that cell's row, and the remaining count is not needed.
    for (const TableGridRow& row : gridRows)
      for (const TableGridCell& other : row.cells)
        if (other.row > last.row && other.box.left <= last.box.left && other.box.right >= last.box.right &&
            other.row - last.row <= d) {
          d = other.row - last.row;
          if (d > 1) last.rowSpan = d;
          found = true;
        }
    if (found) continue;
    // The grid rows from its own on, less those that cells below it take.
    const int32_t after = static_cast<int32_t>(gridRows.size()) - last.row;
    if (after <= 1) continue;
    int32_t span = after;
    // The same walk as for the last column, now downwards: each cell below that overlaps in width
    // takes one row and moves the limit to its bottom. From row 1 of 5 grid rows, one such cell
    // leaves 4 - 1 = 3.
    int32_t limit = last.box.bottom;
    for (int32_t pass = 0; pass < rowCount; ++pass)
      for (const TableGridRow& row : gridRows)
        for (const TableGridCell& other : row.cells)
          if (other.box.top >= limit - 3 && other.box.left < last.box.right && other.box.right > last.box.left) {
            limit = other.box.bottom;
            --span;
          }
    last.rowSpan = std::max(span, 1);
  }
}

// Needs the interiors that ConstructGrid found, since the text search runs inside them. The
// content box becomes the union of the text boxes found there, and a cell where the search fails
// or finds nothing keeps the box it had. FindTextBoxes clears its results at each search, so they
// are used up before the next cell.
int32_t OTableGridBuilder::AnalyseCellContents(TableInkImage& inkImage) {
  if (!grid) return 0;
  for (TableGridRow& row : grid->gridRows)
    for (TableGridCell& cell : row.cells) {
      if (inkImage.FindTextBoxes(cell.interior) != 0 || inkImage.textBoxes.empty()) continue;
      ORect content = inkImage.textBoxes.front();
      for (const ORect& r : inkImage.textBoxes) ORect::Union(content, r);
      cell.contentBox = content;
    }
  return 0;
}

}  // namespace ocr
