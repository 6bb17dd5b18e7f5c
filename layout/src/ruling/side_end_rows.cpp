// Rows of a ruled table that no rule parts but the sides of their own cells
// do. A producer that borders each cell on its own (Apache FOP among them)
// draws a cell's side only as tall as the cell, and leaves out the sides a
// cell asks not to have: the rows between two rules then come out as one,
// although a side drawn down one of them starts and ends with it. Where such
// a side ends inside a row of the grid, between two of its lines of text, a
// row of the table ends.
#include <algorithm>
#include <cstdlib>

#include "text_columns.h"

namespace layout {

using pagemodel::RECT;

// Named, so that its helpers stay apart from other files' in a unity build.
namespace side_end_rows {

using namespace ruling;

// A side stands on a cell's edge, and two pieces of one side meet, to this
// much (three points); an end this close to a row's edge is that edge.
constexpr int kSnap = 60;
// Thicker than this is a bar, not a side of a cell.
constexpr int kThickest = 120;

bool IsSide(const RulingLine& l) {
  return !l.sources.empty() && !IsWhite(l) && l.Width() <= kThickest && l.Height() > 3 * std::max(1, l.Width());
}

int Centre(const RulingLine& l) { return (l.left + l.right) / 2; }

// Whether another side on the same line carries on past the end at y (up
// when above): pieces of one side that meet end to end part nothing.
bool CarriesOn(const std::vector<RulingLine>& lines, const RulingLine& side, int y, bool above) {
  return std::any_of(lines.begin(), lines.end(), [&](const RulingLine& o) {
    if (&o == &side || !IsSide(o) || std::abs(Centre(o) - Centre(side)) > kSnap) return false;
    return above ? o.top < y - kSnap && o.bottom >= y - kSnap : o.bottom > y + kSnap && o.top <= y + kSnap;
  });
}

// The ends of cell sides inside the row that fall between its lines of
// text, with text above and below: top down, each once.
std::vector<int> SideEnds(const TableGridRow& row, const std::vector<RulingLine>& lines, const std::vector<RECT>& words) {
  std::vector<RECT> text;
  for (const TableGridCell& cell : row.cells) {
    const std::vector<RECT> in = WordsIn(cell, words);
    text.insert(text.end(), in.begin(), in.end());
  }
  std::vector<int> ends;
  for (const RulingLine& side : lines) {
    if (!IsSide(side) || side.bottom <= row.top || side.top >= row.bottom) continue;
    const int x = Centre(side);
    const bool onEdge = std::any_of(row.cells.begin(), row.cells.end(), [&](const TableGridCell& c) {
      return std::abs(x - c.left) <= kSnap || std::abs(x - c.right) <= kSnap;
    });
    if (!onEdge) continue;
    for (const bool top : {true, false}) {
      const int y = top ? side.top : side.bottom;
      if (y <= row.top + kSnap || y >= row.bottom - kSnap || CarriesOn(lines, side, y, top)) continue;
      bool crossed = false, over = false, under = false;
      for (const RECT& w : text) {
        crossed = crossed || (w.top < y && w.bottom > y);
        over = over || w.bottom <= y;
        under = under || w.top >= y;
      }
      if (!crossed && over && under) ends.push_back(y);
    }
  }
  std::sort(ends.begin(), ends.end());
  std::vector<int> once;
  for (int y : ends)
    if (once.empty() || y - once.back() > kSnap) once.push_back(y);
  return once;
}

// The part of a cell between two cuts (or its own top and bottom, where a
// cut is 0); an edge it gains is a border of no thickness.
TableGridCell Slice(const TableGridCell& cell, int cutAbove, int cutBelow) {
  TableGridCell part = cell;
  RulingCell& f = part.frame;
  const int top = cutAbove ? cutAbove : cell.top, bottom = cutBelow ? cutBelow : cell.bottom;
  part.top = f.top = top;
  part.bottom = f.bottom = bottom;
  if (cutAbove) part.topBorder = f.topBorder = MakeLine(top, cell.left, cell.right, top, 0);
  if (cutBelow) part.bottomBorder = f.bottomBorder = MakeLine(bottom, cell.left, cell.right, bottom, 0);
  part.leftBorder = Down(cell.leftBorder, top, bottom);
  part.rightBorder = Down(cell.rightBorder, top, bottom);
  f.leftBorder = Down(f.leftBorder, top, bottom);
  f.rightBorder = Down(f.rightBorder, top, bottom);
  return part;
}

}  // namespace side_end_rows

void SplitRowsAtSideEnds(std::vector<TableCandidate>* candidates, const std::vector<RulingLine>& lines,
                         const std::vector<RECT>& words) {
  using namespace side_end_rows;
  for (TableCandidate& c : *candidates) {
    if (c.kind != kRulingAccepted || !c.grid || c.useAlternative || c.grid->rows.empty()) continue;
    TableGrid& grid = *c.grid;
    std::vector<TableGridRow> rows;
    bool split = false;
    for (const TableGridRow& row : grid.rows) {
      const std::vector<int> ends = SideEnds(row, lines, words);
      if (ends.empty()) {
        rows.push_back(row);
        continue;
      }
      split = true;
      // 0 stands for the row's own top and bottom.
      std::vector<int> cuts{0};
      cuts.insert(cuts.end(), ends.begin(), ends.end());
      cuts.push_back(0);
      for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        TableGridRow part = row;
        if (cuts[k]) part.top = cuts[k];
        if (cuts[k + 1]) part.bottom = cuts[k + 1];
        for (TableGridCell& cell : part.cells) cell = Slice(cell, cuts[k], cuts[k + 1]);
        rows.push_back(std::move(part));
      }
    }
    if (!split) continue;
    grid.rows.swap(rows);
    RenumberRows(grid);
  }
}

}  // namespace layout
