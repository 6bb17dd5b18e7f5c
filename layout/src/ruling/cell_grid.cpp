// The cell-grid builder: the frames of one table become rows of cells with
// column and row indexes, column and row bands and spans, and the grid is
// judged well formed (kind 1) or not (kind 2). Frames sharing a ruling share
// its coordinate, so rows and columns are found by equality after two
// tolerance steps.
#include <climits>
#include <cmath>

#include "ruling_util.h"

namespace layout {

using namespace ruling;

namespace {

// Lefts, and likewise tops, that lie no further than this beyond the next lower one start no
// position of their own: 100 and 160 make one position, 100 and 161 make two.
constexpr int kMergeDistance = 60;
// Bands smaller than this are erased in ValidateGrid, after the spans have been worked out: 120
// stays, 119 goes.
constexpr int kSmallestBand = 120;

// Widens a row's or grid's box to take in a cell. With empty set the box is copied from the cell,
// so the values it held before its first cell have no influence on the minima and maxima.
void Grow(int& left, int& top, int& right, int& bottom, const TableGridCell& c, bool empty) {
  if (empty) {
    left = c.left;
    top = c.top;
    right = c.right;
    bottom = c.bottom;
    return;
  }
  left = std::min(left, c.left);
  top = std::min(top, c.top);
  right = std::max(right, c.right);
  bottom = std::max(bottom, c.bottom);
}

// Replaces x coordinate from by to: the left when it equals from, else the
// right.
template <typename T>
void ReplaceX(T& r, int from, int to) {
  // Only one side moves per call, so a box whose left matches keeps its right even if that equals
  // from as well.
  if (r.left == from)
    r.left = to;
  else if (r.right == from)
    r.right = to;
}

}  // namespace

// Files one frame into the first row whose top is closer than tolerance, or into a new row. Rows
// are inserted by top and cells by left, so later steps can read columns from left to right and
// rows from top to bottom without sorting.
void PlaceGridCell(TableGrid* grid, const RulingCell& frame, int tolerance) {
  TableGridCell cell;
  cell.left = frame.left;
  cell.top = frame.top;
  cell.right = frame.right;
  cell.bottom = frame.bottom;
  cell.frame = frame;
  cell.leftBorder = frame.leftBorder;
  cell.topBorder = frame.topBorder;
  cell.rightBorder = frame.rightBorder;
  cell.bottomBorder = frame.bottomBorder;
  auto row = std::find_if(grid->rows.begin(), grid->rows.end(),
                          [&](const TableGridRow& r) { return std::abs(r.top - cell.top) < tolerance; });
  if (row == grid->rows.end()) {
    const auto before =
        std::find_if(grid->rows.begin(), grid->rows.end(), [&](const TableGridRow& r) { return r.top > cell.top; });
    // The new row goes before the first row with a greater top. The insert can move the other
    // rows, so row is taken from its result.
    row = grid->rows.insert(before, TableGridRow{});
  }
  // Must be read before the insert below, which leaves the row non-empty. Both Grow calls depend
  // on it.
  const bool rowEmpty = row->cells.empty();
  const auto at =
      std::find_if(row->cells.begin(), row->cells.end(), [&](const TableGridCell& c) { return c.left > cell.left; });
  row->cells.insert(at, cell);
  Grow(row->left, row->top, row->right, row->bottom, cell, rowEmpty);
  // True just for the first cell of the whole grid: a single row that held nothing until now.
  const bool gridEmpty = grid->rows.size() == 1 && rowEmpty;
  Grow(grid->left, grid->top, grid->right, grid->bottom, cell, gridEmpty);
}

// Runs the whole build: placing, column and row indexes, spans, then the checks. The result is
// left in kind_ and also returned. At least two frames are needed for acceptance, however well the
// grid fits.
bool TableCellGrid::Build(const std::vector<RulingCell>& frames, double scale) {
  frames_ = frames;
  // A zero or negative scale counts as 1, which also keeps the division below valid.
  scale_ = scale > 0 ? scale : 1.0;
  // Rounds to the nearest whole number: scale 1 gives 105, scale 2 gives 52.28 and so 52.
  rowTolerance_ = static_cast<int>(std::floor(104.56 / scale_ + 0.5));
  columnBands_.clear();
  rowBands_.clear();
  irregularRows_.clear();
  PlaceCells();
  auto& rows = grid_->rows;
  // Grow left each row's bottom at its lowest cell. Here it becomes the highest cell bottom, so a
  // cell reaching down into later rows does not stretch its row: bottoms 300 and 700 give 300.
  for (TableGridRow& row : rows) {
    int bottom = INT_MAX;
    for (const TableGridCell& c : row.cells) bottom = std::min(bottom, c.bottom);
    if (!row.cells.empty()) row.bottom = bottom;
  }
  // Set before the checks so that each early return leaves the grid marked as rejected.
  kind_ = kRulingRejectedGrid;
  // A row holding a cell of row span 1 has to end exactly where the next row begins, with no
  // tolerance. Rows made up solely of spanning cells are exempt, and the last row has no successor
  // to meet.
  for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
    const bool singleRowCell =
        std::any_of(rows[r].cells.begin(), rows[r].cells.end(), [](const TableGridCell& c) { return c.rowSpan == 1; });
    if (singleRowCell && rows[r].bottom != rows[r + 1].top) return false;
  }
  // A grid with more rows than row positions has rows no band describes.
  if (rows.size() > rowBands_.size()) return false;
  // Rows take over the extents of their bands by index. This has to come before ValidateGrid,
  // which erases small bands and so shifts the indexes.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    rows[r].top = rowBands_[r].position;
    rows[r].bottom = rowBands_[r].position + rowBands_[r].size;
  }
  const bool valid = ValidateGrid();
  kind_ = valid && frames_.size() >= 2 ? kRulingAccepted : kRulingRejectedGrid;
  return kind_ == kRulingAccepted;
}

// Rebuilds grid_ from frames_. The order matters: columns need placed rows, and the spans need
// both sets of bands and the fitsColumn and fitsRow marks set along with them.
void TableCellGrid::PlaceCells() {
  grid_ = std::make_unique<TableGrid>();
  working_ = frames_;
  for (const RulingCell& f : working_) PlaceGridCell(grid_.get(), f, rowTolerance_);
  // First guess for the row index, the place in the row list. ComputeRows may replace it with the
  // index of a row position.
  for (std::size_t r = 0; r < grid_->rows.size(); ++r)
    for (TableGridCell& c : grid_->rows[r].cells) c.row = static_cast<int>(r);
  ComputeColumns();
  ComputeRows();
  // One cell without an index ends the work here: the spans stay as they were created and the grid
  // gets no copy of the bands.
  for (const TableGridRow& row : grid_->rows)
    for (const TableGridCell& c : row.cells)
      if (c.column == -1 || c.row == -1) return;
  ComputeColumnSpans();
  ComputeRowSpans();
  // The grid gets its copies here, before ValidateGrid erases small bands from the members, so the
  // copies keep the full lists.
  grid_->frames = working_;
  grid_->columnBands = columnBands_;
  grid_->rowBands = rowBands_;
}

// Finds the distinct column positions from the frames' lefts, gives cells their column index and
// derives a width for each column. A row with as many cells as there are positions is regular and
// numbered in order; the others go to irregularRows_ and are matched by left.
void TableCellGrid::ComputeColumns() {
  std::vector<int> sorted;
  for (const RulingCell& f : frames_) sorted.push_back(f.left);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (sorted.empty()) return;
  std::vector<int> positions{sorted.front()};
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const int c = sorted[i - 1], d = sorted[i];
    if (d - c > kMergeDistance) {
      positions.push_back(d);
      continue;
    }
    // The higher coordinate is folded into the lower one throughout the grid: with lefts 100 and
    // 150, each 150 in rows, cells and borders becomes 100. Later steps compare by equality and
    // need this.
    for (TableGridRow& row : grid_->rows) {
      ReplaceX(row, d, c);
      for (TableGridCell& cell : row.cells) {
        ReplaceX(cell, d, c);
        for (RulingLine* b : {&cell.leftBorder, &cell.topBorder, &cell.rightBorder, &cell.bottomBorder})
          ReplaceX(*b, d, c);
      }
    }
  }
  const std::size_t n = positions.size();
  // Points into grid_->rows, which is not resized in this method, so the pointer stays valid.
  const TableGridRow* lastRegular = nullptr;
  for (std::size_t r = 0; r < grid_->rows.size(); ++r) {
    TableGridRow& row = grid_->rows[r];
    if (row.cells.size() == n) {
      for (std::size_t k = 0; k < n; ++k) row.cells[k].column = static_cast<int>(k);
      lastRegular = &row;
    } else {
      irregularRows_.push_back(static_cast<int>(r));
    }
  }
  columnBands_.clear();
  for (std::size_t i = 0; i < n; ++i) {
    // A width of -1 means not found yet. The last regular row supplies the widths; without one,
    // the narrowest frame starting at the position does, since wider ones may span several
    // columns.
    GridBand band{positions[i], -1};
    if (lastRegular) {
      band.size = lastRegular->cells[i].right - lastRegular->cells[i].left;
    } else {
      for (const RulingCell& f : frames_)
        if (f.left == positions[i] && (band.size == -1 || f.right - f.left < band.size)) band.size = f.right - f.left;
    }
    columnBands_.push_back(band);
  }
  if (n >= 2) {
    // The reference is the first gap between neighbouring bands, or a smaller positive one found
    // further on.
    int reference = columnBands_[1].position - (columnBands_[0].position + columnBands_[0].size);
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const int gap = columnBands_[i + 1].position - (columnBands_[i].position + columnBands_[i].size);
      if (gap > 0 && gap < reference) reference = gap;
    }
    // A band running past the start of the next is cut to end one reference gap before it. With
    // bands at 0 (size 100), 110 (size 150) and 220, the reference is 10 and the second band
    // shrinks to 220 - 110 - 10 = 100.
    for (std::size_t i = 0; i + 1 < n; ++i)
      if (columnBands_[i].position + columnBands_[i].size > columnBands_[i + 1].position)
        columnBands_[i].size = columnBands_[i + 1].position - columnBands_[i].position - reference;
  }
  // Marks cells that match a band in both start and width. The column span step takes these as
  // covering one column and leaves their span alone. Widths must be final by now.
  for (TableGridRow& row : grid_->rows)
    for (TableGridCell& c : row.cells)
      for (const GridBand& b : columnBands_)
        if (c.left == b.position && c.right - c.left == b.size) c.fitsColumn = 1;
  for (int r : irregularRows_)
    for (TableGridCell& c : grid_->rows[static_cast<std::size_t>(r)].cells) {
      // Stays -1 when no band starts at the cell's left, which makes PlaceCells stop before the
      // spans.
      c.column = -1;
      for (std::size_t i = 0; i < n; ++i)
        if (columnBands_[i].position == c.left) {
          c.column = static_cast<int>(i);
          break;
        }
    }
}

// Finds the row positions from the frames' tops and builds bands from them. Unlike the lefts,
// merged tops are not written back to the cells.
void TableCellGrid::ComputeRows() {
  std::vector<int> sorted;
  for (const RulingCell& f : frames_) sorted.push_back(f.top);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (sorted.empty()) return;
  std::vector<int> positions{sorted.front()};
  for (std::size_t i = 1; i < sorted.size(); ++i)
    if (sorted[i] - sorted[i - 1] > kMergeDistance) positions.push_back(sorted[i]);
  const std::size_t n = positions.size();
  for (TableGridRow& row : grid_->rows) {
    if (row.cells.size() == n) continue;
    // A top that equals no position leaves the cell with the index PlaceCells gave it.
    for (TableGridCell& c : row.cells)
      for (std::size_t i = 0; i < n; ++i)
        if (positions[i] == c.top) {
          c.row = static_cast<int>(i);
          break;
        }
  }
  rowBands_.clear();
  // Row bands leave no gaps: each runs to the next position and the last to the grid's bottom.
  // Tops 0, 300 and 700 with bottom 1000 give sizes 300, 400 and 300.
  for (std::size_t i = 0; i < n; ++i)
    rowBands_.push_back(GridBand{positions[i], (i + 1 < n ? positions[i + 1] : grid_->bottom) - positions[i]});
  auto& rows = grid_->rows;
  for (std::size_t j = 0; j < rows.size(); ++j)
    for (TableGridCell& c : rows[j].cells) {
      const bool fits = std::any_of(rowBands_.begin(), rowBands_.end(), [&](const GridBand& b) {
        return c.top == b.position && c.bottom - c.top == b.size;
      });
      if (!fits) continue;
      // A cell in a later row ending at the same bottom shows that this cell reaches down beside
      // that row, so it is not marked as fitting one row even though it matches a band.
      bool sharedBottom = false;
      for (std::size_t later = j + 1; later < rows.size() && !sharedBottom; ++later)
        for (const TableGridCell& o : rows[later].cells)
          if (o.bottom == c.bottom) {
            sharedBottom = true;
            break;
          }
      if (!sharedBottom) c.fitsRow = 1;
    }
}

// Sets column spans in irregular rows only; regular rows have one cell per column. Each cell is
// measured against the next cell in its row, and the last one against the bands and the cells to
// its right.
void TableCellGrid::ComputeColumnSpans() {
  const int bands = static_cast<int>(columnBands_.size());
  const std::size_t rowBandCount = rowBands_.size();
  auto& rows = grid_->rows;
  auto bandEnd = [this](int k) {
    return columnBands_[static_cast<std::size_t>(k)].position + columnBands_[static_cast<std::size_t>(k)].size;
  };
  for (int r : irregularRows_) {
    auto& cells = rows[static_cast<std::size_t>(r)].cells;
    if (cells.size() == 1) {
      TableGridCell& c = cells.front();
      if (c.fitsColumn) continue;
      if (c.column >= bands) {
        c.columnSpan = 1;
        continue;
      }
      // Starts one too large, so a right edge that ends no band is rejected later: column 1 of 4
      // bands gives 4, and 1 + 4 exceeds 4. If the right edge ends band 2, the span is 1 + 2 - 1 =
      // 2.
      int span = bands - c.column + 1;
      for (int k = c.column; k < bands; ++k)
        if (bandEnd(k) == c.right) {
          span = 1 + k - c.column;
          break;
        }
      c.columnSpan = span;
      continue;
    }
    for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
      TableGridCell& p = cells[i];
      const TableGridCell& c = cells[i + 1];
      const int d = c.column - p.column;
      if (d <= 1) continue;
      // The cell reaches up to its neighbour's column unless some row has a cell lying wholly in
      // the space between the two. With columns 0 and 3 and such a cell in column 2, the span
      // drops from 3 to 2.
      int span = d;
      for (int k = p.column + 1; k < c.column && span == d; ++k)
        for (const TableGridRow& other : rows)
          for (const TableGridCell& o : other.cells)
            if (o.column == k && o.left >= p.right && o.right <= c.left) span = k - p.column;
      p.columnSpan = span;
    }
    TableGridCell& last = cells.back();
    if (last.column < 0 || last.column >= bands || last.fitsColumn) continue;
    // The first band starting at or beyond the cell's right ends the span: column 1 and first band
    // 3 give 2.
    int first = -1;
    for (int k = 0; k < bands; ++k)
      if (columnBands_[static_cast<std::size_t>(k)].position >= last.right) {
        first = k;
        break;
      }
    if (first >= 0) {
      last.columnSpan = first - last.column;
      continue;
    }
    // No band starts at its right: the bands to the end, less those that
    // cells to its right take.
    int edge = last.right, found = 0;
    // Steps from cell to cell to the right among those that overlap this one vertically. With 5
    // bands, column 2 and one cell found, the span is 5 - 2 - 1 = 2. The limit on repetitions ends
    // the walk even if a cell has no width.
    for (int rep = 0; rep < bands; ++rep) {
      const TableGridCell* next = nullptr;
      for (std::size_t gr = 0; gr < rows.size() && gr < rowBandCount && !next; ++gr)
        for (const TableGridCell& o : rows[gr].cells)
          if (o.left >= edge && o.top < last.bottom && last.top < o.bottom) {
            next = &o;
            break;
          }
      if (!next) break;
      edge = next->right;
      ++found;
    }
    last.columnSpan = bands - last.column - found;
  }
}

// The same idea downwards, but for every column. Cells are gathered by column index from top to
// bottom, as the rows are ordered, and those marked fitsRow keep their span.
void TableCellGrid::ComputeRowSpans() {
  const int bands = static_cast<int>(rowBands_.size());
  auto& rows = grid_->rows;
  for (std::size_t x = 0; x < columnBands_.size(); ++x) {
    std::vector<TableGridCell*> column;
    for (TableGridRow& row : rows)
      for (TableGridCell& c : row.cells)
        if (c.column == static_cast<int>(x)) column.push_back(&c);
    if (column.empty()) continue;
    if (column.size() == 1) {
      TableGridCell& c = *column.front();
      if (c.fitsRow) continue;
      if (c.row >= bands) {
        c.rowSpan = 1;
        continue;
      }
      // Again one too large unless a band's end is found, here with one unit of slack. With bands
      // ending at 300 and 700, a cell from row 0 with bottom 701 spans 2.
      int span = bands - c.row + 1;
      for (int k = c.row; k < bands; ++k) {
        const GridBand& b = rowBands_[static_cast<std::size_t>(k)];
        if (b.position + b.size + 1 >= c.bottom) {
          span = 1 + k - c.row;
          break;
        }
      }
      c.rowSpan = span;
      continue;
    }
    for (std::size_t i = 0; i + 1 < column.size(); ++i) {
      TableGridCell& p = *column[i];
      const TableGridCell& c = *column[i + 1];
      int d = c.row - p.row;
      if (d <= 1 || p.fitsRow) continue;
      const int whole = d;
      // Shortens the span to the first row that has a cell lying between the two vertically.
      for (int k = p.row + 1; k < c.row && d == whole; ++k)
        for (const TableGridRow& other : rows)
          for (const TableGridCell& o : other.cells)
            if (o.row == k && o.top >= p.bottom && o.bottom <= c.top) d = k - p.row;
      if (d > 1) p.rowSpan = d;
    }
    TableGridCell& c = *column.back();
    if (c.fitsRow) continue;
    bool covering = false;
    int d = INT_MAX;
    // A lower cell at least as wide as this one on both sides blocks it, so the nearest such cell
    // limits the span. Finding one also skips the count below.
    for (std::size_t gr = static_cast<std::size_t>(std::max(c.row, 0)) + 1; gr < rows.size(); ++gr)
      for (const TableGridCell& l : rows[gr].cells) {
        if (l.left > c.left || l.right < c.right) continue;
        const int e = l.row - c.row;
        if (e > d) continue;
        covering = true;
        if (e > 1) c.rowSpan = e;
        d = e;
      }
    if (covering || static_cast<int>(rows.size()) - c.row <= 1) continue;
    int edge = c.bottom, found = 0;
    for (int rep = 0; rep < bands; ++rep) {
      const TableGridCell* next = nullptr;
      for (std::size_t gr = 0; gr < rows.size() && static_cast<int>(gr) < bands && !next; ++gr)
        for (const TableGridCell& o : rows[gr].cells)
          if (o.top >= edge && o.left < c.right && c.left < o.right) {
            next = &o;
            break;
          }
      if (!next) break;
      edge = next->bottom;
      ++found;
    }
    // The rows down to the end, less the cells met underneath: 4 rows, row 1 and one cell found
    // give 2.
    c.rowSpan = static_cast<int>(rows.size()) - c.row - found;
  }
}

// Checks that the cells tile the bands that remain after small ones are erased. Cells keep indexes
// and spans counted on the full lists, so a dropped band can make the sums disagree.
bool TableCellGrid::ValidateGrid() {
  auto keepWide = [](std::vector<GridBand>& bands) {
    EraseIf(bands, [](const GridBand& b) { return b.size < kSmallestBand; });
  };
  keepWide(columnBands_);
  keepWide(rowBands_);
  const int columns = static_cast<int>(columnBands_.size()), rowCount = static_cast<int>(rowBands_.size());
  // One column is enough if there are two or more rows, and the reverse; a single cell is not a
  // grid.
  if (columns < 2 && rowCount < 2) return false;
  // Adds up the column spans per row, counting a cell in each row it spans. Each sum must equal
  // the column count: a hole leaves it short, an overlap makes it too large.
  std::vector<int> covered(static_cast<std::size_t>(rowCount), 0);
  const auto& rows = grid_->rows;
  for (const TableGridRow& row : rows)
    for (const TableGridCell& c : row.cells) {
      if (c.row >= rowCount) break;
      for (int r = c.row; r < c.row + c.rowSpan && r < rowCount; ++r)
        if (r >= 0) covered[static_cast<std::size_t>(r)] += c.columnSpan;
    }
  for (int n : covered)
    if (n != columns) return false;
  // Rejects a second row that starts further left than the first. A difference at the right edge
  // alone passes.
  if (rows.size() >= 2 && (rows[1].left != rows[0].left || rows[1].right != rows[0].right) &&
      rows[1].left < rows[0].left)
    return false;
  // The sums above stop at the last row, so a row span running past the end shows up only here.
  for (const TableGridRow& row : rows)
    for (const TableGridCell& c : row.cells)
      if (c.column + c.columnSpan > columns || c.row + c.rowSpan > rowCount) return false;
  return true;
}

}  // namespace layout
