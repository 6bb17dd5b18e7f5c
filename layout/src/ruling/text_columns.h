// Lines of words and the columns they fill, for the tables that are found by
// their text rather than by a closed grid of rules (a table ruled only under
// its header, a table's part carried over to the next page).
#pragma once

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "../pass_util.h"
#include "ruling_util.h"

namespace layout {
namespace ruling {

using pagemodel::RECT;

// Words on one line: their middles this close, up and down, in hundredths of
// the taller one's height.
constexpr int kSameLine = 35;

struct TextLine {
  RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  std::vector<RECT> words;  // left to right
  bool sticksOut = false;   // a word crosses the stretch the lines were taken over
};

inline int Height(const RECT& r) { return r.bottom - r.top; }
inline int Middle(const RECT& r) { return (r.top + r.bottom) / 2; }

// The words of a cell, those whose middle lies in it.
inline std::vector<RECT> WordsIn(const TableGridCell& cell, const std::vector<RECT>& words) {
  std::vector<RECT> in;
  for (const RECT& w : words) {
    const int x = (w.left + w.right) / 2, y = Middle(w);
    if (x > cell.left && x < cell.right && y > cell.top && y < cell.bottom) in.push_back(w);
  }
  return in;
}

// The words as lines, top down. Only words over [left, right] (and those
// reaching into it) are taken unless all is set; a word that crosses either
// end, or lies beyond it, marks its line as sticking out.
inline std::vector<TextLine> LinesOver(const std::vector<RECT>& words, int left, int right, bool all = false) {
  std::vector<RECT> near;
  for (const RECT& w : words)
    if (all || (w.right > left && w.left < right)) near.push_back(w);
  std::sort(near.begin(), near.end(), [](const RECT& a, const RECT& b) { return Middle(a) < Middle(b); });
  std::vector<TextLine> lines;
  for (const RECT& w : near) {
    if (lines.empty() ||
        (Middle(w) - Middle(lines.back().box)) * 100 > kSameLine * std::max(Height(w), Height(lines.back().box)))
      lines.emplace_back();
    TextLine& l = lines.back();
    l.box = internal::Union(l.box, w);
    l.words.push_back(w);
    if (w.left < left || w.right > right) l.sticksOut = true;
  }
  for (TextLine& l : lines)
    std::sort(l.words.begin(), l.words.end(), [](const RECT& a, const RECT& b) { return a.left < b.left; });
  return lines;
}

inline int MedianHeight(const TextLine& line) {
  std::vector<int> h;
  for (const RECT& w : line.words) h.push_back(Height(w));
  std::nth_element(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(h.size() / 2), h.end());
  return h[h.size() / 2];
}

// The middle height of the words wholly inside the grid; 0 when none is.
inline int MedianWordHeight(const TableGrid& grid, const std::vector<RECT>& words) {
  std::vector<int> h;
  for (const RECT& w : words)
    if (w.left >= grid.left && w.right <= grid.right && w.top >= grid.top && w.bottom <= grid.bottom)
      h.push_back(Height(w));
  if (h.empty()) return 0;
  std::nth_element(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(h.size() / 2), h.end());
  return h[h.size() / 2];
}

// The column (between edges) a word lies in, or -1 when it crosses an edge.
inline int ColumnOf(const RECT& w, const std::vector<int>& edges) {
  for (std::size_t c = 0; c + 1 < edges.size(); ++c)
    if (w.left >= edges[c] && w.right <= edges[c + 1]) return static_cast<int>(c);
  return -1;
}

inline std::vector<bool> Occupied(const TextLine& line, const std::vector<int>& edges) {
  std::vector<bool> in(edges.size() - 1, false);
  for (const RECT& w : line.words) {
    const int c = ColumnOf(w, edges);
    if (c >= 0) in[static_cast<std::size_t>(c)] = true;
  }
  return in;
}

inline int CountTrue(const std::vector<bool>& v) { return static_cast<int>(std::count(v.begin(), v.end(), true)); }

// A column rule as a border from top to bottom.
inline RulingLine Down(const RulingLine& rule, int top, int bottom) {
  RulingLine l = rule;
  l.top = top;
  l.bottom = bottom;
  l.sources.clear();
  return l;
}

// A row rule as a border from left to right.
inline RulingLine Across(const RulingLine& rule, int left, int right) {
  RulingLine l = rule;
  l.left = left;
  l.right = right;
  l.sources.clear();
  return l;
}

// The grid of a table found by its text: a cell for every row between
// consecutive rows and every column between consecutive edges. A row or
// column edge with a drawn rule (rowRules, columnRules: one per edge, null
// where none) takes it as its border; the others get borders of no
// thickness. pad is the tolerance for placing cells into rows.
inline std::unique_ptr<TableGrid> LatticeGrid(const std::vector<int>& rows, const std::vector<int>& edges,
                                              const std::vector<const RulingLine*>& rowRules,
                                              const std::vector<const RulingLine*>& columnRules, int pad) {
  auto grid = std::make_unique<TableGrid>();
  for (std::size_t r = 0; r + 1 < rows.size(); ++r)
    for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
      RulingCell f;
      f.left = edges[k], f.right = edges[k + 1], f.top = rows[r], f.bottom = rows[r + 1];
      f.leftBorder = MakeLine(f.top, f.left, f.left, f.bottom, 0);
      f.rightBorder = MakeLine(f.top, f.right, f.right, f.bottom, 0);
      if (columnRules[k]) f.leftBorder = Down(*columnRules[k], f.top, f.bottom);
      if (columnRules[k + 1]) f.rightBorder = Down(*columnRules[k + 1], f.top, f.bottom);
      f.topBorder = rowRules[r] ? Across(*rowRules[r], f.left, f.right) : MakeLine(f.top, f.left, f.right, f.top, 0);
      f.bottomBorder = rowRules[r + 1] ? Across(*rowRules[r + 1], f.left, f.right)
                                       : MakeLine(f.bottom, f.left, f.right, f.bottom, 0);
      grid->frames.push_back(f);
      PlaceGridCell(grid.get(), f, pad);
    }
  return grid;
}

// A kind-1 candidate of a grid whose own rules (used) are the sources of the
// given rulings; every other ruling's sources are outside it.
inline TableCandidate LatticeCandidate(std::unique_ptr<TableGrid> grid, const std::vector<const RulingLine*>& own,
                                       const std::vector<RulingLine>& lines) {
  TableCandidate c;
  c.kind = kRulingAccepted;
  c.left = grid->left, c.top = grid->top, c.right = grid->right, c.bottom = grid->bottom;
  c.grid = std::move(grid);
  for (const RulingLine* l : own)
    if (l)
      for (int s : l->sources)
        if (std::find(c.usedSegments.begin(), c.usedSegments.end(), s) == c.usedSegments.end())
          c.usedSegments.push_back(s);
  for (const RulingLine& l : lines)
    for (int s : l.sources)
      if (std::find(c.usedSegments.begin(), c.usedSegments.end(), s) == c.usedSegments.end())
        c.outsideSegments.push_back(s);
  return c;
}

}  // namespace ruling
}  // namespace layout
