// Rows of a lattice table that the producer parted where no rule is drawn
// (LaTeX draws a column's sides anew for every source line, so the sides of
// a ruled box holding several lines meet end to end inside it). A line that
// fills only some of the columns there is no row of its own: it carries on
// the line above it (an explanation that wraps), or, first in its box, the
// line below it (text set beside the middle of another cell's lines). Only
// rows one line high are such source lines.
#include <algorithm>

#include "text_columns.h"

namespace layout {

using pagemodel::RECT;

// Named, so that its helpers stay apart from other files' in a unity build.
namespace continuation_rows {

using namespace ruling;

// No cell of the row holds more than one line: a source line of its own.
// A row whose cells hold several lines is a row the producer laid out
// itself (FOP's), and its empty cells are cells left empty.
bool OneLine(const TableGridRow& row, const std::vector<RECT>& words) {
  return std::all_of(row.cells.begin(), row.cells.end(), [&](const TableGridCell& c) {
    return LinesOver(WordsIn(c, words), 0, 0, true).size() <= 1;
  });
}

// No rule drawn under any cell of the row.
bool OpenBelow(const TableGridRow& row) {
  return std::all_of(row.cells.begin(), row.cells.end(),
                     [](const TableGridCell& c) { return c.bottomBorder.Height() <= 0; });
}

// Text in some of the row's cells and none in others.
bool Partial(const TableGridRow& row, const std::vector<RECT>& words) {
  int filled = 0;
  for (const TableGridCell& c : row.cells) filled += !WordsIn(c, words).empty();
  return filled > 0 && filled < static_cast<int>(row.cells.size());
}

// A cell stretched down over the one below it.
void Stretch(TableGridCell& cell, const TableGridCell& below) {
  cell.bottom = below.bottom;
  cell.bottomBorder = below.bottomBorder;
  cell.leftBorder.bottom = cell.rightBorder.bottom = below.bottom;
  cell.frame.bottom = below.frame.bottom;
  cell.frame.bottomBorder = below.frame.bottomBorder;
  cell.frame.leftBorder.bottom = cell.frame.rightBorder.bottom = below.frame.bottom;
}

}  // namespace continuation_rows

void JoinContinuationRows(std::vector<TableCandidate>* candidates, const std::vector<RECT>& words) {
  using namespace continuation_rows;
  for (TableCandidate& c : *candidates) {
    if (c.kind != kRulingAccepted || !c.grid || c.grid->rows.size() < 2) continue;
    TableGrid& grid = *c.grid;
    const std::size_t n = grid.rows.size(), columns = grid.rows.front().cells.size();
    if (std::any_of(grid.rows.begin(), grid.rows.end(),
                    [&](const TableGridRow& r) { return r.cells.size() != columns; }))
      continue;
    // joinUp[r]: row r joins the row above it.
    std::vector<bool> joinUp(n, false);
    std::vector<bool> oneLine(n);
    for (std::size_t r = 0; r < n; ++r) oneLine[r] = OneLine(grid.rows[r], words);
    for (std::size_t r = 0; r < n; ++r) {
      if (!oneLine[r] || !Partial(grid.rows[r], words)) continue;
      const bool openAbove = r > 0 && OpenBelow(grid.rows[r - 1]);
      if (openAbove && oneLine[r - 1])
        joinUp[r] = true;
      else if (!openAbove && r + 1 < n && OpenBelow(grid.rows[r]) && oneLine[r + 1])
        joinUp[r + 1] = true;
    }
    if (std::none_of(joinUp.begin(), joinUp.end(), [](bool b) { return b; })) continue;
    std::vector<TableGridRow> rows;
    for (std::size_t r = 0; r < n; ++r) {
      if (!joinUp[r] || rows.empty()) {
        rows.push_back(grid.rows[r]);
        continue;
      }
      TableGridRow& last = rows.back();
      for (std::size_t k = 0; k < columns; ++k) Stretch(last.cells[k], grid.rows[r].cells[k]);
      last.bottom = grid.rows[r].bottom;
    }
    grid.rows.swap(rows);
    RenumberRows(grid);
  }
}

}  // namespace layout
