// Tables whose cells are bordered only in part. Producers of per-cell
// borders (Apache FOP among them) draw each side of each cell on its own,
// often in its own colour and only where the document asks for it, so the
// grid the recogniser looks for (closed cells of one family of rulings) is
// never drawn whole. Here the sides that are drawn vote for a lattice of
// rows and columns: rulings that meet or sit side by side along a row, and
// all lie on and end at shared positions, give a table with a cell for
// every box of the lattice.
#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "ruling_util.h"

namespace layout {

using namespace ruling;

// Named, so that its helpers stay apart from other files' in a unity build.
namespace partial_borders {

// Thicker than this is a bar or a box, not a side of a cell.
constexpr int kThickest = 120;
// Pieces shorter than this are dots or ticks.
constexpr int kShortestSide = 100;
// Ends and positions this close are one (three points).
constexpr int kSnap = 60;
// The widest gap between two sides of one row of cells.
constexpr int kNeighbourGap = 2000;
// Share of pieces allowed to end off the lattice (a tick, an arrow head).
constexpr int kStrayPercent = 10;
// The drawn sides must cover this share of the lattice's inner and outer
// lines together: a few boxes that happen to touch are no table.
constexpr int kCoveredPercent = 25;

struct Side {
  int index = 0;  // in the input list
  bool horizontal = false;
  int at = 0;            // centre across the piece
  int from = 0, to = 0;  // along it
};

int Find(std::vector<int>& parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

// Two sides belong to one table when they meet, or when they lie side by
// side along a row with at most a cell's width between them: cells
// bordered on one side only need not touch their neighbours.
bool Related(const Side& a, const Side& b) {
  auto box = [](const Side& s) {
    return s.horizontal ? pagemodel::RECT{s.from, s.at, s.to, s.at} : pagemodel::RECT{s.at, s.from, s.at, s.to};
  };
  const pagemodel::RECT p = box(a), q = box(b);
  const int gapX = std::max(p.left, q.left) - std::min(p.right, q.right);
  const int gapY = std::max(p.top, q.top) - std::min(p.bottom, q.bottom);
  if (gapX <= kSnap && gapY <= kSnap) return true;
  return gapY <= kSnap && gapX <= kNeighbourGap;
}

// Positions from values: runs of values each within kSnap of the previous
// become one position, their mean.
std::vector<int> Positions(std::vector<int> values) {
  std::sort(values.begin(), values.end());
  std::vector<int> out;
  std::size_t start = 0;
  for (std::size_t i = 1; i <= values.size(); ++i)
    if (i == values.size() || values[i] - values[i - 1] > kSnap) {
      const long long sum = std::accumulate(values.begin() + static_cast<std::ptrdiff_t>(start),
                                            values.begin() + static_cast<std::ptrdiff_t>(i), 0LL);
      out.push_back(static_cast<int>(sum / static_cast<long long>(i - start)));
      start = i;
    }
  return out;
}

// The position v snaps to, or -1.
int Slot(const std::vector<int>& positions, int v) {
  for (std::size_t i = 0; i < positions.size(); ++i)
    if (std::abs(positions[i] - v) <= kSnap) return static_cast<int>(i);
  return -1;
}

// One cell border: the drawn piece on that edge, or an undrawn line of no
// thickness that only places the cell.
RulingLine Border(const std::vector<RulingLine>& lines, const std::vector<Side>& sides, bool horizontal, int at,
                  int from, int to) {
  RulingLine b;
  int thick = 0;
  for (const Side& s : sides)
    if (s.horizontal == horizontal && std::abs(s.at - at) <= kSnap && s.from <= from + kSnap && s.to >= to - kSnap) {
      b = lines[static_cast<std::size_t>(s.index)];
      thick = horizontal ? b.Height() : b.Width();
      break;
    }
  if (horizontal) {
    b.top = at - thick / 2;
    b.bottom = b.top + thick;
    b.left = from;
    b.right = to;
  } else {
    b.left = at - thick / 2;
    b.right = b.left + thick;
    b.top = from;
    b.bottom = to;
  }
  return b;
}

// The top and bottom of a row that only its column edges draw, or false:
// sides down at three places or more, the cluster's and any others, that
// start and end together, one of them drawn twice over, as neighbouring
// cells that each draw their own sides draw the edge they share (a table's
// one row left at the foot of a page). Boxes that merely stand side by side
// share no edge.
bool EdgeDrawnRow(const std::vector<Side>& sides, const std::vector<Side>& all, int* top, int* bottom) {
  for (const Side& a : sides) {
    if (a.horizontal) continue;
    std::vector<int> places;
    bool twice = false;
    for (const Side& b : all)
      if (!b.horizontal && std::abs(b.from - a.from) <= kSnap && std::abs(b.to - a.to) <= kSnap) {
        twice = twice || std::any_of(places.begin(), places.end(), [&](int at) { return std::abs(at - b.at) <= kSnap; });
        places.push_back(b.at);
      }
    if (twice && Positions(places).size() >= 3) {
      *top = a.from;
      *bottom = a.to;
      return true;
    }
  }
  return false;
}

// The table of one cluster of sides, or none.
bool LatticeTable(const std::vector<RulingLine>& lines, const std::vector<Side>& all, const std::vector<int>& members,
                  TableCandidate* out) {
  std::vector<Side> sides;
  std::vector<int> rows, columns;
  for (int m : members) {
    const Side& s = all[static_cast<std::size_t>(m)];
    sides.push_back(s);
    (s.horizontal ? rows : columns).push_back(s.at);
  }
  // A position is made by a drawn side, or by two pieces of one line that
  // meet end to end (the edge between two cells whose shared side is not
  // drawn); a lone end merely has to meet one.
  for (const Side& a : sides)
    for (const Side& b : sides)
      if (a.horizontal == b.horizontal && std::abs(a.at - b.at) <= kSnap && std::abs(a.to - b.from) <= kSnap)
        (a.horizontal ? columns : rows).push_back((a.to + b.from) / 2);
  // One row: its top and bottom come from the column edges, and a side
  // along either starts and ends where a column does.
  int top = 0, bottom = 0;
  const bool oneRow = Positions(rows).size() < 3 && EdgeDrawnRow(sides, all, &top, &bottom);
  if (oneRow) {
    // An edge of the row stands apart from the others where the cells
    // between draw no side (a cell with no border at all): it is the row's
    // all the same when it starts and ends with the row.
    for (const Side& s : all)
      if (!s.horizontal && std::abs(s.from - top) <= kSnap && std::abs(s.to - bottom) <= kSnap &&
          std::none_of(sides.begin(), sides.end(), [&](const Side& m) { return m.index == s.index; })) {
        sides.push_back(s);
        columns.push_back(s.at);
      }
    rows = {top, bottom};
    for (const Side& s : sides) {
      if (!s.horizontal) continue;
      if (std::abs(s.at - top) > kSnap && std::abs(s.at - bottom) > kSnap) return false;
      columns.push_back(s.from);
      columns.push_back(s.to);
    }
  }
  const std::vector<int> ys = Positions(rows), xs = Positions(columns);
  if (ys.size() < (oneRow ? 2u : 3u) || xs.size() < 3) return false;
  int stray = 0;
  long long drawn = 0;
  for (const Side& s : sides) {
    const std::vector<int>& along = s.horizontal ? xs : ys;
    if (Slot(along, s.from) < 0 || Slot(along, s.to) < 0)
      ++stray;
    else
      drawn += s.to - s.from;
  }
  if (stray * 100 > kStrayPercent * static_cast<int>(sides.size())) return false;
  const long long width = xs.back() - xs.front(), height = ys.back() - ys.front();
  const long long lattice = width * static_cast<long long>(ys.size()) + height * static_cast<long long>(xs.size());
  if (lattice <= 0 || drawn * 100 < kCoveredPercent * lattice) return false;

  auto grid = std::make_unique<TableGrid>();
  for (std::size_t r = 0; r + 1 < ys.size(); ++r)
    for (std::size_t c = 0; c + 1 < xs.size(); ++c) {
      RulingCell f;
      f.left = xs[c];
      f.right = xs[c + 1];
      f.top = ys[r];
      f.bottom = ys[r + 1];
      f.leftBorder = Border(lines, sides, false, f.left, f.top, f.bottom);
      f.rightBorder = Border(lines, sides, false, f.right, f.top, f.bottom);
      f.topBorder = Border(lines, sides, true, f.top, f.left, f.right);
      f.bottomBorder = Border(lines, sides, true, f.bottom, f.left, f.right);
      grid->frames.push_back(f);
      PlaceGridCell(grid.get(), f, kSnap);
    }
  for (std::size_t c = 0; c + 1 < xs.size(); ++c) grid->columnBands.push_back(GridBand{xs[c], xs[c + 1] - xs[c]});
  for (std::size_t r = 0; r + 1 < ys.size(); ++r) grid->rowBands.push_back(GridBand{ys[r], ys[r + 1] - ys[r]});
  for (TableGridRow& row : grid->rows)
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      row.cells[c].column = static_cast<int>(c);
      row.cells[c].row = static_cast<int>(&row - grid->rows.data());
    }
  out->kind = kRulingAccepted;
  out->left = grid->left;
  out->top = grid->top;
  out->right = grid->right;
  out->bottom = grid->bottom;
  out->grid = std::move(grid);
  for (const Side& s : sides) {
    const RulingLine& l = lines[static_cast<std::size_t>(s.index)];
    out->usedSegments.insert(out->usedSegments.end(), l.sources.begin(), l.sources.end());
  }
  return true;
}

}  // namespace partial_borders

std::vector<TableCandidate> FindPartialBorderTables(const std::vector<RulingLine>& lines) {
  using namespace partial_borders;
  using partial_borders::Side;
  std::vector<Side> sides;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const RulingLine& l = lines[i];
    if (IsWhite(l) || l.Width() <= 0 || l.Height() < 0) continue;
    Side s;
    s.index = static_cast<int>(i);
    s.horizontal = l.Width() >= l.Height();
    const int thick = s.horizontal ? l.Height() : l.Width();
    const int length = s.horizontal ? l.Width() : l.Height();
    if (thick > kThickest || length < kShortestSide || length < 3 * thick) continue;
    s.at = s.horizontal ? (l.top + l.bottom) / 2 : (l.left + l.right) / 2;
    s.from = s.horizontal ? l.left : l.top;
    s.to = s.horizontal ? l.right : l.bottom;
    sides.push_back(s);
  }
  std::vector<int> parent(sides.size());
  std::iota(parent.begin(), parent.end(), 0);
  for (std::size_t i = 0; i < sides.size(); ++i)
    for (std::size_t j = i + 1; j < sides.size(); ++j)
      if (Related(sides[i], sides[j]))
        parent[static_cast<std::size_t>(Find(parent, static_cast<int>(i)))] = Find(parent, static_cast<int>(j));
  std::vector<std::vector<int>> clusters(sides.size());
  for (std::size_t i = 0; i < sides.size(); ++i)
    clusters[static_cast<std::size_t>(Find(parent, static_cast<int>(i)))].push_back(static_cast<int>(i));
  std::vector<TableCandidate> tables;
  for (const std::vector<int>& members : clusters) {
    if (members.size() < 4) continue;
    TableCandidate c;
    if (!LatticeTable(lines, sides, members, &c)) continue;
    std::vector<int> used = c.usedSegments;
    std::sort(used.begin(), used.end());
    for (const RulingLine& l : lines)
      for (int s : l.sources)
        if (!std::binary_search(used.begin(), used.end(), s)) c.outsideSegments.push_back(s);
    tables.push_back(std::move(c));
  }
  return tables;
}

}  // namespace layout
