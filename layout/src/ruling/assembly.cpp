// Grids and candidates of a region: the grid builder judges each table, and
// the rule segments its borders consume, the ones it dropped and the ones
// lying well outside it are listed for the caller. A table with merged
// cells also gets a span grid with one cell per grid position.
#include <climits>
#include <unordered_map>

#include "ruling_util.h"

namespace layout {

using namespace ruling;

namespace {

constexpr int kOutsideMargin = 150;
constexpr int kSmallestDroppedArea = 1000;
constexpr int kSpanRowTolerance = 105;

// Serves two levels of grouping: a band of cells fills frames and leaves bands empty, while a
// group of bands does the reverse.
struct CellBand {
  int top = 0, bottom = 0;
  std::vector<RulingCell> frames;
  std::vector<std::size_t> bands;  // for a group: its bands
};

// The first ruling of lines holding each source number.
std::unordered_map<int, std::size_t> FirstHolders(const std::vector<RulingLine>& lines) {
  std::unordered_map<int, std::size_t> first;
  // A number held by several rulings stays with the lowest index, because emplace does not replace
  // an existing entry.
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (int s : lines[i].sources) first.emplace(s, i);
  return first;
}

}  // namespace

// Splits the nested cells into separate tables by vertical position alone. Cells overlapping in
// height form bands, then bands that overlap or touch form groups, and each group becomes one list
// in out. Cells side by side therefore share a list however far apart they are.
void RulingTableRecognizer::GroupNestedCells(std::vector<std::vector<RulingCell>>* out,
                                             std::vector<RulingCell>& split) {
  // Sorting by top lets each cell be matched against bands that start no lower than it does. It
  // reorders the caller's list too, which BuildRegionTable uses as it stands when there are fewer
  // than two groups.
  std::stable_sort(split.begin(), split.end(), [](const RulingCell& a, const RulingCell& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  std::vector<CellBand> bands;
  for (const RulingCell& f : split) {
    auto band = std::find_if(bands.begin(), bands.end(),
                             [&f](const CellBand& b) { return b.top <= f.top && f.top < b.bottom; });
    // The bottom edge is exclusive here but inclusive for groups. Cells from 0 to 100 and from 100
    // to 200 make two bands, which then join in one group.
    if (band == bands.end()) {
      bands.push_back(CellBand{f.top, f.bottom, {f}, {}});
      continue;
    }
    band->top = std::min(band->top, f.top);
    band->bottom = std::max(band->bottom, f.bottom);
    band->frames.push_back(f);
  }
  std::vector<CellBand> groups;
  for (std::size_t b = 0; b < bands.size(); ++b) {
    auto group = bands.size() == 1 ? groups.end() : std::find_if(groups.begin(), groups.end(), [&](const CellBand& g) {
      return g.top <= bands[b].top && bands[b].top <= g.bottom;
    });
    if (group == groups.end()) {
      groups.push_back(CellBand{bands[b].top, bands[b].bottom, {}, {b}});
      continue;
    }
    group->top = std::min(group->top, bands[b].top);
    group->bottom = std::max(group->bottom, bands[b].bottom);
    group->bands.push_back(b);
  }
  for (const CellBand& g : groups) {
    std::vector<RulingCell> frames;
    for (std::size_t b : g.bands) frames.insert(frames.end(), bands[b].frames.begin(), bands[b].frames.end());
    out->push_back(std::move(frames));
  }
}

// Judges the cells now in frames_ and leaves the verdict in status_ and the grid in currentGrid_,
// where CollectUsedSegments and BuildRegionTable pick them up.
void RulingTableRecognizer::BuildCellGrid() {
  if (frames_.size() <= 1) {
    status_ = kRulingGaveUp;
    return;
  }
  TableCellGrid builder;
  builder.Build(frames_, scale_);
  status_ = builder.kind();
  currentGrid_ = builder.TakeGrid();
  // Border rulings and outside segments are gathered only for an accepted grid.
  if (status_ != kRulingAccepted || !currentGrid_) return;
  std::vector<RulingLine> rulings;
  CollectGridRulings(*currentGrid_, &rulings);
  CollectOutsideSegments(*currentGrid_, rulings);
  ++acceptedCount_;
}

// Traces the borders of the grid back to the rulings in lines_ through their source numbers. A
// ruling enters out once for each of its numbers found, so it may appear several times; that does
// not change the number of colours counted at the end.
void RulingTableRecognizer::CollectGridRulings(TableGrid& grid, std::vector<RulingLine>* out) const {
  std::vector<int> numbers;
  for (const TableGridRow& row : grid.rows)
    for (const TableGridCell& c : row.cells)
      for (const RulingLine* b : {&c.topBorder, &c.leftBorder, &c.rightBorder, &c.bottomBorder})
        numbers.insert(numbers.end(), b->sources.begin(), b->sources.end());
  RemoveRepeats(numbers);
  const auto first = FirstHolders(lines_);
  for (int n : numbers) {
    const auto found = first.find(n);
    if (found != first.end()) out->push_back(lines_[found->second]);
  }
  std::vector<ColourGroup> groups;
  GroupByColour(&groups, *out);
  grid.borderColourCount = static_cast<int>(groups.size());
}

void RulingTableRecognizer::CollectOutsideSegments(const TableGrid& grid, const std::vector<RulingLine>& rulings) {
  // The value -1 marks a side not set yet, so the first cell supplies the starting extent instead
  // of being compared with it.
  int top = -1, left = -1, right = -1, bottom = -1;
  for (const TableGridRow& row : grid.rows)
    for (const TableGridCell& c : row.cells) {
      top = top == -1 ? c.topBorder.top : std::min(top, c.topBorder.top);
      left = left == -1 ? c.leftBorder.left : std::min(left, c.leftBorder.left);
      right = right == -1 ? c.rightBorder.right : std::max(right, c.rightBorder.right);
      bottom = bottom == -1 ? c.bottomBorder.bottom : std::max(bottom, c.bottomBorder.bottom);
    }
  for (const RulingLine& r : rulings) {
    // One side reaching too far is enough to list a ruling. With the table's right edge at 5000, a
    // ruling ending at 5150 is still near and one ending at 5151 is outside.
    if (r.top >= top - kOutsideMargin && r.left >= left - kOutsideMargin && r.right <= right + kOutsideMargin &&
        r.bottom <= bottom + kOutsideMargin)
      continue;
    outsideSegments_.insert(outsideSegments_.end(), r.sources.begin(), r.sources.end());
  }
}

// Relies on BuildCellGrid having just set status_ and currentGrid_; for a table that was not
// accepted no border numbers are added.
void RulingTableRecognizer::CollectUsedSegments() {
  if (status_ == kRulingAccepted && currentGrid_)
    for (const TableGridRow& row : currentGrid_->rows)
      for (const TableGridCell& c : row.cells)
        for (const RulingLine* b : {&c.rightBorder, &c.leftBorder, &c.bottomBorder, &c.topBorder})
          usedSegments_.insert(usedSegments_.end(), b->sources.begin(), b->sources.end());
  // Neighbouring cells can name the same segment, and unique removes only adjacent repeats, so the
  // numbers are sorted first.
  std::sort(usedSegments_.begin(), usedSegments_.end());
  usedSegments_.erase(std::unique(usedSegments_.begin(), usedSegments_.end()), usedSegments_.end());
}

bool RulingTableRecognizer::HasSpannedCells(const TableGrid& grid) {
  for (const TableGridRow& row : grid.rows)
    for (const TableGridCell& c : row.cells)
      if (c.rowSpan > 1 || c.columnSpan > 1) return true;
  return false;
}

// Moves dropped segments of little area over to the used ones. A number is looked up only as the
// first source of a ruling; one that is not found there leaves the dropped list without joining
// the other.
void RulingTableRecognizer::SplitDroppedSegments(TableCandidate& candidate) const {
  std::unordered_map<int, std::size_t> firstByFirstSource;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (!lines_[i].sources.empty()) firstByFirstSource.emplace(lines_[i].sources.front(), i);
  std::vector<int> kept;
  for (int n : candidate.droppedSegments) {
    const auto found = firstByFirstSource.find(n);
    if (found == firstByFirstSource.end()) continue;
    // The product is formed in long long so that large rulings cannot overflow. A ruling of 200 by
    // 4 covers 800 and counts as used, while 200 by 5 reaches 1000 and stays dropped.
    const RulingLine& l = lines_[found->second];
    if (static_cast<long long>(l.Width()) * l.Height() >= kSmallestDroppedArea)
      kept.push_back(n);
    else
      candidate.usedSegments.push_back(n);
  }
  candidate.droppedSegments.swap(kept);
}

// Cells are matched by their stored row and column, not by their index in the vectors, which can
// differ once cells are merged. No match gives 0.
int RulingTableRecognizer::GetCellSpan(const TableGrid& grid, int row, int column, bool rowSpan) {
  for (const TableGridRow& r : grid.rows)
    for (const TableGridCell& c : r.cells)
      if (c.row == row && c.column == column) return rowSpan ? c.rowSpan : c.columnSpan;
  return 0;
}

// Rebuilds the table as if no cells were merged: the distinct border positions become full-length
// rulings, each pair of neighbours in both directions bounds one cell, and the original spans are
// then written onto the cells where they start.
void RulingTableRecognizer::BuildSpanGrid(TableGrid* out, const TableGrid& grid) {
  std::vector<RulingLine> hs, vs;
  for (std::size_t r = 0; r < grid.rows.size(); ++r) {
    const auto& cells = grid.rows[r].cells;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      hs.push_back(cells[k].topBorder);
      vs.push_back(cells[k].leftBorder);
      // Inner edges are already supplied by the next cell's left or the next row's top, so right
      // and bottom borders are taken only at the end.
      if (k + 1 == cells.size()) vs.push_back(cells[k].rightBorder);
      if (r + 1 == grid.rows.size()) hs.push_back(cells[k].bottomBorder);
    }
  }
  // Equality is exact here; the first ruling at a position stands for the others there.
  auto firstOfEach = [](std::vector<RulingLine>& lines, bool byTop) {
    std::vector<RulingLine> kept;
    for (RulingLine& l : lines)
      if (std::none_of(kept.begin(), kept.end(),
                       [&](const RulingLine& k) { return byTop ? k.top == l.top : k.left == l.left; }))
        kept.push_back(std::move(l));
    lines.swap(kept);
  };
  firstOfEach(hs, true);
  firstOfEach(vs, false);
  SortReading(hs);
  SortColumn(vs);
  AlignVerticalRulings(vs);
  // A border beside a merged cell covers only part of the table, so every ruling is stretched to
  // the full extent before cells are cut.
  for (RulingLine& h : hs) {
    h.left = std::min(h.left, grid.left);
    h.right = std::max(h.right, grid.right);
  }
  for (RulingLine& v : vs) {
    v.top = std::min(v.top, grid.top);
    v.bottom = std::max(v.bottom, grid.bottom);
  }

  std::vector<RulingCell> frames;
  // Comparing i + 1 with the size keeps empty lists from wrapping below zero. Four horizontals and
  // three verticals give 3 by 2, or 6 cells.
  for (std::size_t i = 0; i + 1 < hs.size(); ++i)
    for (std::size_t j = 0; j + 1 < vs.size(); ++j) {
      const RulingLine &u = hs[i], &d = hs[i + 1], &l = vs[j], &r = vs[j + 1];
      RulingCell f;
      f.top = u.top;
      f.left = l.left;
      f.right = r.left;
      // The cell ends where the next ruling begins, so neighbouring cells share an edge without
      // gap or overlap.
      f.bottom = d.top;
      f.leftBorder = l;
      f.leftBorder.top = u.top;
      f.leftBorder.bottom = d.top;
      f.topBorder = u;
      f.topBorder.left = l.left;
      f.topBorder.right = r.left;
      f.rightBorder = r;
      f.rightBorder.top = u.top;
      f.rightBorder.bottom = d.top;
      f.bottomBorder = d;
      f.bottomBorder.left = l.left;
      f.bottomBorder.right = r.left;
      frames.push_back(std::move(f));
    }
  for (const RulingCell& f : frames) PlaceGridCell(out, f, kSpanRowTolerance);

  std::vector<std::pair<int, int>> anchors, covered;
  auto holds = [](const std::vector<std::pair<int, int>>& list, int r, int c) {
    return std::find(list.begin(), list.end(), std::make_pair(r, c)) != list.end();
  };
  for (const TableGridRow& row : grid.rows)
    for (const TableGridCell& c : row.cells) {
      if (c.rowSpan <= 1 && c.columnSpan <= 1) continue;
      // A cell at row 1, column 0 spanning 2 by 2 is the anchor (1, 0) and covers (1, 1), (2, 0)
      // and (2, 1).
      anchors.emplace_back(c.row, c.column);
      for (int r = 0; r < c.rowSpan; ++r)
        for (int k = 0; k < c.columnSpan; ++k) {
          if (r == 0 && k == 0) continue;
          const int ar = c.row + r, ac = c.column + k;
          // A span may reach past the rows or columns that were built, so positions outside them
          // are passed over.
          if (ar < 0 || ac < 0 || static_cast<std::size_t>(ar) >= out->rows.size()) continue;
          const auto& cells = out->rows[static_cast<std::size_t>(ar)].cells;
          if (static_cast<std::size_t>(ac) >= cells.size()) continue;
          const TableGridCell& a = cells[static_cast<std::size_t>(ac)];
          if (a.rowSpan == 1 && a.columnSpan == 1) covered.emplace_back(ar, ac);
        }
    }
  // The frames are moved only now because PlaceGridCell had to read them first.
  out->frames = std::move(frames);
  for (std::size_t j = 0; j < out->rows.size(); ++j) {
    auto& cells = out->rows[j].cells;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      TableGridCell& c = cells[k];
      c.column = static_cast<int>(k);
      c.row = static_cast<int>(j);
      // A position covered by another cell's span keeps its 1 by 1 size even if it is an anchor
      // itself.
      if (!holds(covered, c.row, c.column) && holds(anchors, c.row, c.column)) {
        c.rowSpan = GetCellSpan(grid, c.row, c.column, true);
        c.columnSpan = GetCellSpan(grid, c.row, c.column, false);
      }
    }
  }
}

}  // namespace layout
