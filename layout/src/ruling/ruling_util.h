// Small helpers the passes of the ruling-line table recogniser share.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "layout/ruling_tables.h"

namespace layout {
namespace ruling {

// Reading order: top, then left. Stable, so that equal rulings keep the
// order they came in and every run gives the same answer.
inline void SortReading(std::vector<RulingLine>& lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const RulingLine& a, const RulingLine& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
}

// Column order: left, then top.
inline void SortColumn(std::vector<RulingLine>& lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const RulingLine& a, const RulingLine& b) {
    return a.left != b.left ? a.left < b.left : a.top < b.top;
  });
}

inline void AppendSources(RulingLine& to, const RulingLine& from) {
  to.sources.insert(to.sources.end(), from.sources.begin(), from.sources.end());
}

inline void AppendNewSources(RulingLine& to, const RulingLine& from) {
  for (int s : from.sources)
    if (std::find(to.sources.begin(), to.sources.end(), s) == to.sources.end()) to.sources.push_back(s);
}

inline void Unite(RulingLine& a, const RulingLine& b) {
  a.left = std::min(a.left, b.left);
  a.top = std::min(a.top, b.top);
  a.right = std::max(a.right, b.right);
  a.bottom = std::max(a.bottom, b.bottom);
}

// b joins a: the union of both rectangles, b's sources appended.
inline void Merge(RulingLine& a, const RulingLine& b) {
  Unite(a, b);
  AppendSources(a, b);
}

// The same, appending only the sources a does not hold yet.
inline void MergeWithoutRepeats(RulingLine& a, const RulingLine& b) {
  Unite(a, b);
  AppendNewSources(a, b);
}

inline int Thickness(const RulingLine& l, bool horizontal) { return horizontal ? l.Height() : l.Width(); }

inline bool IsBlack(const RulingLine& l) { return l.red == 0 && l.green == 0 && l.blue == 0; }
inline bool IsWhite(const RulingLine& l) { return l.red == 255 && l.green == 255 && l.blue == 255; }

inline RulingLine MakeLine(int top, int left, int right, int bottom, int grey) {
  RulingLine l;
  l.top = top;
  l.left = left;
  l.right = right;
  l.bottom = bottom;
  l.red = l.green = l.blue = grey;
  return l;
}

template <typename T, typename Pred>
void EraseIf(std::vector<T>& v, Pred pred) {
  v.erase(std::remove_if(v.begin(), v.end(), pred), v.end());
}

// Keeps the first of each value, in order.
inline void RemoveRepeats(std::vector<int>& values) {
  std::unordered_set<int> seen;
  std::vector<int> kept;
  kept.reserve(values.size());
  for (int v : values)
    if (seen.insert(v).second) kept.push_back(v);
  values.swap(kept);
}

// After rows of a grid were joined or parted: every cell's row index, the
// grid's frames (row by row) and its row bands, from the rows as they are.
inline void RenumberRows(TableGrid& grid) {
  grid.frames.clear();
  grid.rowBands.clear();
  for (std::size_t r = 0; r < grid.rows.size(); ++r) {
    TableGridRow& row = grid.rows[r];
    for (TableGridCell& cell : row.cells) {
      cell.row = static_cast<int>(r);
      grid.frames.push_back(cell.frame);
    }
    grid.rowBands.push_back(GridBand{row.top, row.bottom - row.top});
  }
}

}  // namespace ruling
}  // namespace layout
