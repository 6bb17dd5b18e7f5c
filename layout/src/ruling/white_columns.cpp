// Columns of a ruled table that the producer drew no side between (a table
// framed outside, or ruled only between some of its columns): the text of
// such a column stands apart from its neighbour's by a clear white gap that
// runs down every row. Left in one cell, a row's cells would read as one.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "text_columns.h"

namespace layout {

using pagemodel::RECT;

// Named, so that its helpers stay apart from other files' in a unity build.
namespace white_columns {

using namespace ruling;

// All in hundredths of the text height.
// A gap between columns: wider than a few word spaces (a space is about a
// third of the height) and than the stretch of a justified line.
constexpr int kWhiteGap = 200;
// A row's cells stand on one baseline, to this much: a mark raised beside a
// word is no cell of its own.
constexpr int kSameBaseline = 10;
// Cells in one column share their sides to this much.
constexpr int kSameSide = 10;

// Whether a cell's lines on the two sides of a gap are one row of the
// table: one line at most on each side, or one line on one side standing on
// the first line of the other, a text wrapping beside a short one. More
// lines on both sides are rows the rules did not part.
bool OneRowBeside(const std::vector<TextLine>& a, const std::vector<TextLine>& b, int height) {
  if (a.size() <= 1 && b.size() <= 1) return true;
  if (std::min(a.size(), b.size()) != 1) return false;
  const TextLine& single = a.size() == 1 ? a.front() : b.front();
  const TextLine& first = a.size() == 1 ? b.front() : a.front();
  return std::abs(single.box.bottom - first.box.bottom) * 100 <= kSameBaseline * height;
}

// The x where the column of cells (one per row, index k of each) parts in
// two at a white gap; INT_MIN when it does not. The gap is empty in every
// row; some row has words on both sides of it on one baseline, read
// across; and no cell holds lines under each other on both sides: those
// are rows the rules did not part, and parting their columns alone would
// read each column's rows before the next column's.
int WhiteGap(const TableGrid& grid, std::size_t k, const std::vector<RECT>& words, int height) {
  std::vector<std::vector<RECT>> cells;
  std::vector<std::pair<int, int>> ink;
  for (const TableGridRow& row : grid.rows) {
    const TableGridCell& cell = row.cells[k];
    cells.push_back(WordsIn(cell, words));
    for (const RECT& w : cells.back()) {
      // A word that reaches out of its cell is not the cell's own text.
      if (w.left < cell.left || w.right > cell.right) return INT_MIN;
      ink.emplace_back(w.left, w.right);
    }
  }
  std::sort(ink.begin(), ink.end());
  int reach = INT_MIN;
  for (const auto& [left, right] : ink) {
    if (reach != INT_MIN && (left - reach) * 100 >= kWhiteGap * height) {
      const int x = (reach + left) / 2;
      bool across = false, oneLine = true;
      for (const std::vector<RECT>& c : cells) {
        std::vector<RECT> before, after;
        for (const RECT& w : c) (w.right <= x ? before : after).push_back(w);
        for (const RECT& a : before)
          for (const RECT& b : after) across = across || std::abs(a.bottom - b.bottom) * 100 <= kSameBaseline * height;
        oneLine = oneLine && OneRowBeside(LinesOver(before, 0, 0, true), LinesOver(after, 0, 0, true), height);
      }
      if (across && oneLine) return x;
    }
    reach = std::max(reach, right);
  }
  return INT_MIN;
}

// The cell cut at x: the part on the given side, its new side a border of
// no thickness.
TableGridCell Part(const TableGridCell& cell, int x, bool left) {
  TableGridCell part = cell;
  (left ? part.right : part.left) = x;
  RulingCell& f = part.frame;
  (left ? f.right : f.left) = x;
  const RulingLine cut = MakeLine(cell.top, x, x, cell.bottom, 0);
  (left ? part.rightBorder : part.leftBorder) = cut;
  (left ? f.rightBorder : f.leftBorder) = cut;
  part.topBorder = Across(cell.topBorder, part.left, part.right);
  part.bottomBorder = Across(cell.bottomBorder, part.left, part.right);
  f.topBorder = Across(f.topBorder, part.left, part.right);
  f.bottomBorder = Across(f.bottomBorder, part.left, part.right);
  return part;
}

// Whether every row has as many cells as the first, each under the first
// row's cell of its place: a plain grid, whose columns can part.
bool PlainColumns(const TableGrid& grid, int slack) {
  const std::vector<TableGridCell>& first = grid.rows.front().cells;
  for (const TableGridRow& row : grid.rows) {
    if (row.cells.size() != first.size()) return false;
    for (std::size_t k = 0; k < first.size(); ++k)
      if (std::abs(row.cells[k].left - first[k].left) > slack || std::abs(row.cells[k].right - first[k].right) > slack)
        return false;
  }
  return true;
}

}  // namespace white_columns

void SplitColumnsAtWhiteGaps(std::vector<TableCandidate>* candidates, const std::vector<RECT>& words) {
  using namespace white_columns;
  for (TableCandidate& c : *candidates) {
    if (c.kind != kRulingAccepted || !c.grid || c.useAlternative || c.grid->rows.empty()) continue;
    TableGrid& grid = *c.grid;
    const int height = MedianWordHeight(grid, words);
    if (height <= 0 || !PlainColumns(grid, kSameSide * height / 100)) continue;
    // Each column parts as often as it has gaps; its parts are asked again.
    for (std::size_t k = 0; k < grid.rows.front().cells.size();) {
      const int x = WhiteGap(grid, k, words, height);
      if (x == INT_MIN) {
        ++k;
        continue;
      }
      for (TableGridRow& row : grid.rows) {
        const TableGridCell whole = row.cells[k];
        row.cells[k] = Part(whole, x, true);
        row.cells.insert(row.cells.begin() + static_cast<std::ptrdiff_t>(k) + 1, Part(whole, x, false));
        // The cell's frame parts with it.
        for (std::size_t f = 0; f < grid.frames.size(); ++f) {
          const RulingCell& frame = grid.frames[f];
          if (frame.left != whole.frame.left || frame.right != whole.frame.right || frame.top != whole.frame.top ||
              frame.bottom != whole.frame.bottom)
            continue;
          grid.frames[f] = row.cells[k].frame;
          grid.frames.insert(grid.frames.begin() + static_cast<std::ptrdiff_t>(f) + 1, row.cells[k + 1].frame);
          break;
        }
      }
    }
  }
}

}  // namespace layout
