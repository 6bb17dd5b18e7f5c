// A column set beside a ruled table without rules of its own (a note to
// each row, a last column the producer left unframed): its text stands in
// the table's rows, a line or a few to each row, and nowhere above or below
// the table. Read apart from the table it would come after all the rows, or
// before them; taken in as a column of the table, each row reads whole.
#include <algorithm>
#include <climits>

#include "text_columns.h"

namespace layout {

using pagemodel::RECT;

// Named, so that its helpers stay apart from other files' in a unity build.
namespace unruled_columns {

using namespace ruling;

// All in hundredths of the text height.
// The column starts this close to the table's side: further off, text is a
// margin note or another column of the page.
constexpr int kNearSide = 300;
// Its words follow each other across gaps narrower than this (a word space
// is a third of the height); a wider one ends the column.
constexpr int kColumnGap = 150;
// A word stands in a row when it lies within it to this much.
constexpr int kRowSlack = 20;
// Text level with the column just above or below the table, this close,
// goes on past the table: the column is the page's, not the table's.
constexpr int kRunsOn = 150;
// The column's text lies this far inside its cells.
constexpr int kPad = 20;

// The words of the column beside the grid's right side (mirrored: its left
// side), their span across; false when there is none that fills every row.
bool ColumnBeside(const TableGrid& grid, const std::vector<RECT>& words, int height, int* nearEdge, int* farEdge) {
  std::vector<RECT> beside;
  for (const RECT& w : words)
    if (w.left >= grid.right && Middle(w) > grid.top && Middle(w) < grid.bottom) beside.push_back(w);
  std::sort(beside.begin(), beside.end(), [](const RECT& a, const RECT& b) { return a.left < b.left; });
  if (beside.empty() || (beside.front().left - grid.right) * 100 > kNearSide * height) return false;
  std::vector<RECT> column;
  int reach = beside.front().left;
  for (const RECT& w : beside) {
    if ((w.left - reach) * 100 > kColumnGap * height) break;
    column.push_back(w);
    reach = std::max(reach, w.right);
  }
  const int slack = kRowSlack * height / 100;
  std::vector<bool> filled(grid.rows.size(), false);
  for (const RECT& w : column) {
    std::size_t r = 0;
    while (r < grid.rows.size() && !(w.top >= grid.rows[r].top - slack && w.bottom <= grid.rows[r].bottom + slack)) ++r;
    if (r == grid.rows.size()) return false;
    filled[r] = true;
  }
  if (std::count(filled.begin(), filled.end(), false) > 0) return false;
  const int near = kRunsOn * height / 100;
  for (const RECT& w : words) {
    if (w.right <= column.front().left || w.left >= reach) continue;
    if ((w.bottom <= grid.top && grid.top - w.bottom < near) || (w.top >= grid.bottom && w.top - grid.bottom < near))
      return false;
  }
  *nearEdge = grid.right;
  *farEdge = reach + kPad * height / 100;
  return true;
}

RECT Mirror(const RECT& r) { return RECT{-r.right, r.top, -r.left, r.bottom}; }

TableGrid Mirror(const TableGrid& g) {
  TableGrid m;
  m.left = -g.right, m.right = -g.left, m.top = g.top, m.bottom = g.bottom;
  for (const TableGridRow& r : g.rows) {
    TableGridRow row;
    row.left = -r.right, row.right = -r.left, row.top = r.top, row.bottom = r.bottom;
    m.rows.push_back(row);
  }
  return m;
}

// The new cell of each row, from the row's side to the column's far edge;
// its border on the table's side is the row's own there, the others none.
void AddColumn(TableGrid* grid, int nearEdge, int farEdge, bool right) {
  const int left = std::min(nearEdge, farEdge), rightEdge = std::max(nearEdge, farEdge);
  std::vector<RulingCell> cells;
  for (const TableGridRow& row : grid->rows) {
    if (row.cells.empty()) continue;
    const TableGridCell& side = right ? row.cells.back() : row.cells.front();
    RulingCell f;
    f.left = left, f.right = rightEdge, f.top = row.top, f.bottom = row.bottom;
    f.leftBorder = right ? side.rightBorder : MakeLine(f.top, f.left, f.left, f.bottom, 0);
    f.rightBorder = right ? MakeLine(f.top, f.right, f.right, f.bottom, 0) : side.leftBorder;
    f.topBorder = MakeLine(f.top, f.left, f.right, f.top, 0);
    f.bottomBorder = MakeLine(f.bottom, f.left, f.right, f.bottom, 0);
    cells.push_back(f);
  }
  for (const RulingCell& f : cells) {
    grid->frames.push_back(f);
    PlaceGridCell(grid, f, 1);
  }
}

}  // namespace unruled_columns

void AddUnruledColumns(std::vector<TableCandidate>* candidates, const std::vector<RECT>& words) {
  using namespace unruled_columns;
  for (TableCandidate& c : *candidates) {
    // A grid of merged cells keeps the columns it has.
    if (c.kind != kRulingAccepted || !c.grid || c.useAlternative || c.grid->rows.size() < 2) continue;
    TableGrid& grid = *c.grid;
    const int height = MedianWordHeight(grid, words);
    if (height <= 0) continue;
    std::vector<RECT> mirrored;
    for (const RECT& w : words) mirrored.push_back(Mirror(w));
    for (bool right : {true, false}) {
      int nearEdge = 0, farEdge = 0;
      if (right ? !ColumnBeside(grid, words, height, &nearEdge, &farEdge)
                : !ColumnBeside(Mirror(grid), mirrored, height, &nearEdge, &farEdge))
        continue;
      if (!right) nearEdge = -nearEdge, farEdge = -farEdge;
      AddColumn(&grid, nearEdge, farEdge, right);
    }
    c.left = grid.left, c.right = grid.right;
  }
}

}  // namespace layout
