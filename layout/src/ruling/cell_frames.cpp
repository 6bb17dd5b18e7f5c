// The cell frames of one table region: the region's rulings cleaned once
// more, their meeting points found, and every meeting point with a complete
// lower-right neighbour made a frame. Frames inside other frames are set
// apart for the nested tables.
#include <climits>

#include "ruling_util.h"

namespace layout {

using namespace ruling;

namespace {

// Two corners must be more than this apart in both directions to bound a cell.
constexpr int kFrameGap = 128;
constexpr int kFrameLimit = 70;
constexpr int kEdgeBand = 10;

}  // namespace

// Cleans the rulings in place, builds the cells from them, and adds one candidate for each table
// found. The members frames_, splitFrames_, status_, currentGrid_ and the segment lists carry the
// work between the steps, so the order of calls matters.
void RulingTableRecognizer::BuildRegionTable(TableRegion& region) {
  std::vector<RulingLine>& h = region.horizontals;
  std::vector<RulingLine>& v = region.verticals;
  MergeCoincidentRulings(h, v);
  FilterRulingsByColour(h, true);
  FilterRulingsByColour(v, false);
  std::vector<ColourGroup> groups;
  GroupByColour(&groups, v);
  SortColourGroups(groups);
  DropThickRulings(h, v);
  MergeSecondColourVerticals(groups, v);
  MergeDoubleHorizontals(h);
  BuildRulingCells(&frames_, h, v);
  SeparateNestedCells(frames_);
  // SeparateNestedCells leaves the remaining cells ordered by area when it has set some apart, so
  // reading order is restored here.
  std::stable_sort(frames_.begin(), frames_.end(), [](const RulingCell& a, const RulingCell& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });

  // The main table, then the nested ones.
  std::vector<std::vector<RulingCell>> lists{frames_};
  if (!splitFrames_.empty()) {
    std::vector<std::vector<RulingCell>> groupsOfFrames;
    // Fewer than two groups means the nested cells are one table, and they are added as a single
    // list.
    GroupNestedCells(&groupsOfFrames, splitFrames_);
    if (groupsOfFrames.size() < 2)
      lists.push_back(splitFrames_);
    else
      for (auto& g : groupsOfFrames) lists.push_back(std::move(g));
    splitFrames_.clear();
  }
  for (auto& list : lists) {
    // BuildCellGrid reads its cells from frames_, so each list takes its turn there. A list of one
    // cell or none produces no candidate.
    frames_ = std::move(list);
    if (frames_.size() <= 1) continue;
    BuildCellGrid();
    CollectUsedSegments();
    TableCandidate c;
    c.kind = status_;
    c.usedSegments = usedSegments_;
    c.droppedSegments = droppedSegments_;
    c.top = region.top;
    c.left = region.left;
    c.right = region.right;
    c.bottom = region.bottom;
    c.horizontals = h;
    c.verticals = v;
    // The span grid is built from currentGrid_ and must come before the grid is moved into the
    // candidate below.
    if (currentGrid_ && HasSpannedCells(*currentGrid_)) {
      c.useAlternative = true;
      c.alternativeGrid = std::make_unique<TableGrid>();
      BuildSpanGrid(c.alternativeGrid.get(), *currentGrid_);
    }
    c.grid = std::move(currentGrid_);
    c.outsideSegments = outsideSegments_;
    // This needs both segment lists already in the candidate, as it shifts numbers from one to the
    // other.
    SplitDroppedSegments(c);
    candidates_.push_back(std::move(c));
    // The next table of the region must not inherit these numbers.
    usedSegments_.clear();
    droppedSegments_.clear();
  }
}

// Joins pieces of the same ruling by comparing each one with the last one kept. Verticals are
// sorted here, whereas horizontals are taken in the order they arrive.
void RulingTableRecognizer::MergeCoincidentRulings(std::vector<RulingLine>& h, std::vector<RulingLine>& v) {
  auto merge = [](RulingLine& p, const RulingLine& q) { Merge(p, q); };
  SortReading(v);
  SortColumn(v);
  std::vector<RulingLine> out;
  for (RulingLine& q : v) {
    if (out.empty()) {
      out.push_back(std::move(q));
      continue;
    }
    // The tests run from clear cases to the remainder. Pieces that reach here within 15 of each
    // other are joined unless the new one sticks out sideways or starts more than 16 below: with p
    // ending at 500, a piece inside its sides starting at 510 joins and one starting at 520 stays
    // apart.
    RulingLine& p = out.back();
    if (q.left - p.left > 15)
      out.push_back(std::move(q));
    else if (p.top == q.top && p.right == q.right)
      merge(p, q);
    else if (p.top < q.top && q.bottom < p.bottom)
      merge(p, q);
    else if (std::abs(p.left - q.left) <= 4 && std::abs(p.right - q.right) <= 4 && std::abs(q.bottom - p.top) <= 4)
      merge(p, q);
    else if (q.left < p.left || p.right < q.right || q.top - p.bottom > 16)
      out.push_back(std::move(q));
    else
      merge(p, q);
  }
  v.swap(out);
  out.clear();
  for (RulingLine& q : h) {
    if (out.empty()) {
      out.push_back(std::move(q));
      continue;
    }
    RulingLine& p = out.back();
    // A horizontal of width 29 or less that does not merge is dropped, except for the first, which
    // is kept at any length.
    const bool longEnough = q.Width() > 29;
    if (q.top - p.top <= 40) {
      if (p.left == q.left)
        merge(p, q);
      else if (p.top >= q.top && p.left >= q.left && q.right >= p.right && q.bottom >= p.bottom)
        merge(p, q);
      else if (longEnough)
        out.push_back(std::move(q));
    } else if (longEnough) {
      out.push_back(std::move(q));
    }
  }
  h.swap(out);
}

// Acts only on exactly two colours. The verticals are then replaced by the groups' own copies,
// less those of the second colour that look too wide to be rulings.
void RulingTableRecognizer::MergeSecondColourVerticals(const std::vector<ColourGroup>& groups,
                                                       std::vector<RulingLine>& v) {
  if (groups.size() == 2) {
    std::vector<int> t;
    CollectThicknesses(groups[0].lines, &t, false);
    // The leading colour sets the scale. With a mean width of 15, a second-colour ruling wider
    // than 180 goes if it comes from a single source.
    const int mean = MeanValue(t);
    std::vector<RulingLine> out = groups[0].lines;
    for (const RulingLine& l : groups[1].lines)
      if (!(l.Width() > 12 * mean && l.sources.size() == 1)) out.push_back(l);
    v.swap(out);
    // What remains must be clearly upright: 100 high by 40 wide is 2.5 and goes, 120 by 40 is 3
    // and stays. Zero width has no ratio, so there the height alone decides.
    EraseIf(v, [](const RulingLine& l) {
      if (l.Width() == 0) return l.Height() <= 0;
      return static_cast<double>(l.Height()) / l.Width() < 2.7;
    });
  }
  // The second colour was appended behind the first, so the list has to be put back in order.
  SortReading(v);
  SortColumn(v);
}

void RulingTableRecognizer::MergeDoubleHorizontals(std::vector<RulingLine>& h) {
  std::vector<RulingLine> out;
  for (RulingLine& q : h) {
    if (out.empty()) {
      out.push_back(std::move(q));
      continue;
    }
    // Two cases merge: a piece of like thickness ending exactly where the kept one begins, and the
    // second stroke of a double line. Strokes at 100 to 110 and 130 to 140 with matching ends lie
    // 20 apart, within 29, and become one.
    RulingLine& p = out.back();
    if (std::abs(q.top - p.top) <= 40 && std::abs(q.Height() - p.Height()) <= 2 && q.right == p.left)
      Merge(p, q);
    else if (std::abs(q.top - p.bottom) <= 29 && std::abs(q.left - p.left) <= 29 && std::abs(q.right - p.right) <= 29)
      Merge(p, q);
    else
      out.push_back(std::move(q));
  }
  h.swap(out);
}

// An empty list gives -1 on all four sides, which callers would take for real positions, so they
// must pass rulings.
TableRegion RulingTableRecognizer::GetRulingExtent(const std::vector<RulingLine>& lines) {
  TableRegion e;
  e.top = e.left = e.right = e.bottom = -1;
  for (const RulingLine& l : lines) {
    e.left = e.left == -1 ? l.left : std::min(e.left, l.left);
    e.top = e.top == -1 ? l.top : std::min(e.top, l.top);
    e.right = e.right == -1 ? l.right : std::max(e.right, l.right);
    e.bottom = e.bottom == -1 ? l.bottom : std::max(e.bottom, l.bottom);
  }
  return e;
}

// Adds a missing outer ruling on any side where rulings of the other direction run more than 150
// past it. With the topmost horizontal at 1000 and verticals starting at 800, a horizontal is
// added at 800.
void RulingTableRecognizer::CompleteOuterBorder(std::vector<RulingLine>& h, std::vector<RulingLine>& v, int tH,
                                                int tV) {
  TableRegion p = GetRulingExtent(h), q = GetRulingExtent(v);
  if (p.top - q.top > 150) {
    // New rulings go to the front or back so that the lists stay in order, and the extent is
    // measured again because the next sides are drawn to it.
    h.insert(h.begin(), MakeLine(q.top, p.left, p.right, q.top + tH, 255));
    p = GetRulingExtent(h);
  }
  if (q.left - p.left > 150) {
    v.insert(v.begin(), MakeLine(p.top, p.left, p.left + tV, q.bottom, 255));
    q = GetRulingExtent(v);
  }
  if (p.right - q.right > 150) {
    v.push_back(MakeLine(p.top, p.right - tV, p.right, q.bottom, 255));
    q = GetRulingExtent(v);
  }
  if (q.bottom - p.bottom > 150) h.push_back(MakeLine(q.bottom - tH, p.left, p.right, q.bottom, 255));
}

// Evens out the ends of the first and last rulings, always outwards: left ends at 500 and 650 both
// become 500, while ends 100 or less apart are left alone.
void RulingTableRecognizer::AlignOuterRulingEnds(std::vector<RulingLine>& h, std::vector<RulingLine>& v) {
  if (h.empty() || v.empty()) return;
  const TableRegion p = GetRulingExtent(h), q = GetRulingExtent(v);
  if (p.top - q.top < 150) {
    RulingLine &f = h.front(), &l = h.back();
    if (std::abs(f.left - l.left) > 100) f.left = l.left = std::min(f.left, l.left);
    if (std::abs(f.right - l.right) > 100) f.right = l.right = std::max(f.right, l.right);
  }
  if (p.right - q.right < 150) {
    RulingLine &f = v.front(), &l = v.back();
    if (std::abs(f.top - l.top) > 100) f.top = l.top = std::min(f.top, l.top);
    if (std::abs(f.bottom - l.bottom) > 100) f.bottom = l.bottom = std::max(f.bottom, l.bottom);
  }
  if (std::abs(v.front().top - q.top) > 150) v.front().top = q.top;
  if (std::abs(v.back().top - q.top) > 150) v.back().top = q.top;
}

// Replaces several verticals along the left or right edge by one that runs the full height. The
// list must be ordered from left to right, because an edge with a single ruling keeps v.front() or
// v.back().
void RulingTableRecognizer::MergeEdgeVerticals(std::vector<RulingLine>&, std::vector<RulingLine>& v) {
  if (v.empty()) return;
  const TableRegion q = GetRulingExtent(v);
  std::vector<RulingLine> leftEdge, rightEdge, inner;
  for (const RulingLine& l : v) {
    if (std::abs(l.left - q.left) <= kEdgeBand)
      leftEdge.push_back(l);
    else if (std::abs(l.right - q.right) <= kEdgeBand)
      rightEdge.push_back(l);
    else
      inner.push_back(l);
  }
  if (leftEdge.size() <= 1 && rightEdge.size() <= 1) return;
  std::vector<RulingLine> out;
  out.push_back(leftEdge.size() >= 2 ? MakeLine(q.top, q.left, q.left + kEdgeBand, q.bottom, 0) : v.front());
  out.insert(out.end(), inner.begin(), inner.end());
  out.push_back(rightEdge.size() >= 2 ? MakeLine(q.top, q.right - kEdgeBand, q.right, q.bottom, 0) : v.back());
  v.swap(out);
}

// Finds where horizontals and verticals meet, then takes each meeting as an upper-left corner and
// looks for the nearest lower-right one that completes a rectangle. The outer border is completed
// first, so that open edges can bound cells too.
void RulingTableRecognizer::BuildRulingCells(std::vector<RulingCell>* frames, std::vector<RulingLine>& h,
                                             std::vector<RulingLine>& v) {
  std::vector<int> hThick, vThick;
  CollectThicknesses(h, &hThick, true);
  CollectThicknesses(v, &vThick, false);
  const int tH = MeanValue(hThick);
  int tV = MeanValue(vThick);
  if (h.size() > 2 && v.size() > 2) {
    CompleteOuterBorder(h, v, tH, tV);
    // The verticals present before count twice.
    CollectThicknesses(v, &vThick, false);
    tV = MeanValue(vThick);
    AlignOuterRulingEnds(h, v);
  }
  MergeEdgeVerticals(h, v);
  frames->clear();

  struct Meeting {
    int x = -1, y = -1, row = -1, column = -1;
  };
  const std::size_t rows = h.size(), columns = v.size();
  // One slot per pair of rulings; a row of -1 means that the two do not meet.
  std::vector<Meeting> table(rows * columns);
  std::vector<Meeting> meetings;
  // A mean thickness of 40 gives a reach of 140, one of 100 gives 200.
  const int reach = std::max(2 * tV, 140);
  for (std::size_t i = 0; i < rows; ++i) {
    const RulingLine& hi = h[i];
    if (hi.right - hi.left <= frameLength3_) continue;
    for (std::size_t j = 0; j < columns; ++j) {
      const RulingLine& vj = v[j];
      // The allowances let rulings that stop slightly short of each other still count as meeting.
      if (vj.right >= hi.left - frameLength1_ && vj.top <= hi.bottom + 2 * frameLength2_ + 4 &&
          vj.right <= hi.right + reach && vj.bottom >= hi.top - 21 && vj.bottom - vj.top > frameLength4_) {
        Meeting m{(vj.left + vj.right) / 2, (hi.top + hi.bottom) / 2, static_cast<int>(i), static_cast<int>(j)};
        table[i * columns + j] = m;
        meetings.push_back(m);
      }
    }
  }
  auto at = [&](std::size_t i, std::size_t j) -> const Meeting& { return table[i * columns + j]; };
  for (const Meeting& q : meetings) {
    const std::size_t i = static_cast<std::size_t>(q.row), j = static_cast<std::size_t>(q.column);
    bool found = false;
    for (std::size_t i2 = i + 1; i2 < rows && !found; ++i2) {
      // Rows that the left vertical does not meet are passed over, so a cell may extend across
      // several of them.
      if (at(i2, j).row < 0) continue;
      for (std::size_t k = j + 1; k < columns; ++k) {
        const Meeting& c = at(i2, k);
        // The upper-right and lower-right corners must both exist. If the middle of three
        // verticals does not meet the upper horizontal, the cell runs on to the third.
        if (c.row < 0 || at(i, k).row < 0) continue;
        if (c.x - q.x <= kFrameGap || c.y - q.y <= kFrameGap) continue;
        RulingCell f;
        f.top = q.y;
        f.left = q.x;
        f.right = c.x;
        f.bottom = c.y;
        // Borders are copies trimmed to the cell; the rulings themselves stay whole for the cells
        // that follow.
        f.leftBorder = v[j];
        f.leftBorder.top = f.top;
        f.leftBorder.bottom = f.bottom;
        f.topBorder = h[i];
        f.topBorder.left = f.left;
        f.topBorder.right = f.right;
        f.rightBorder = v[k];
        f.rightBorder.top = f.top;
        f.rightBorder.bottom = f.bottom;
        f.bottomBorder = h[i2];
        f.bottomBorder.left = f.left;
        f.bottomBorder.right = f.right;
        frames->push_back(std::move(f));
        found = true;
        break;
      }
    }
  }
  DropNarrowCells(*frames);
}

void RulingTableRecognizer::DropNarrowCells(std::vector<RulingCell>& frames) const {
  EraseIf(frames,
          [](const RulingCell& f) { return f.bottom - f.top <= kFrameLimit || f.right - f.left <= kFrameLimit; });
}

// Sets apart each cell that lies wholly within another, edges included. Two equal cells each count
// as inside the other, so both are set apart.
void RulingTableRecognizer::SeparateNestedCells(std::vector<RulingCell>& frames) {
  std::vector<std::pair<std::size_t, long long>> byArea;
  for (std::size_t i = 0; i < frames.size(); ++i)
    byArea.emplace_back(i,
                        static_cast<long long>(frames[i].bottom - frames[i].top) * (frames[i].right - frames[i].left));
  std::stable_sort(byArea.begin(), byArea.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  std::vector<RulingCell> nested, kept;
  for (const auto& [i, area] : byArea) {
    // Every cell is tested against the full list, which is why frames is replaced only after the
    // loop.
    const RulingCell& f = frames[i];
    bool inside = false;
    for (std::size_t g = 0; g < frames.size() && !inside; ++g) {
      const RulingCell& o = frames[g];
      inside = g != i && o.left <= f.left && o.top <= f.top && o.right >= f.right && o.bottom >= f.bottom;
    }
    (inside ? nested : kept).push_back(f);
  }
  // Without nested cells, both lists and their order stay as they were.
  if (nested.empty()) return;
  splitFrames_.swap(nested);
  frames.swap(kept);
}

}  // namespace layout
