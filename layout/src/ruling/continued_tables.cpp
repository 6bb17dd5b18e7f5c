// The part of a table that a page break carried over: it sits at the top of
// the page and keeps to the columns of the table that closed the page before,
// but often lacks the rules its first part was found by (no header rule, no
// rule under its one row). The columns it must keep to are what tells it
// from the page's prose: a line of running text crosses them.
#include <algorithm>
#include <climits>

#include "layout/continued_tables.h"
#include "text_columns.h"

namespace layout {

// Named, so that its helpers stay apart from other files' in a unity build.
namespace continued_tables {

using namespace ruling;

// All in hundredths of the text height.
// Words may stick out past the table's outer edges by this much.
constexpr int kOverhang = 100;
// Each line starts this close below the one before; a gap this much wider
// than the first one between the part's lines starts something else.
constexpr int kLineGap = 100;
constexpr int kWiderGap = 30;
// A rule this close above the first line or below the last is the part's
// own; a column rule lies this close to the edge it stands for.
constexpr int kRuleReach = 100;
// A rule between rows, or closing the part, spans this share of its width.
constexpr int kRuleSpan = 50;
// Lines before the part: a running head, standing further above it than
// its own lines stand apart.
constexpr std::size_t kMostHeadLines = 1;

bool Fits(const TextLine& l, const std::vector<int>& edges) {
  return !l.sticksOut &&
         std::all_of(l.words.begin(), l.words.end(), [&](const RECT& w) { return ColumnOf(w, edges) >= 0; });
}

bool IsHorizontal(const RulingLine& l) { return l.Width() > l.Height(); }

// The horizontal rule between y0 and y1 that spans the part's width.
const RulingLine* RuleBetween(const std::vector<RulingLine>& lines, int y0, int y1, int left, int right) {
  for (const RulingLine& l : lines)
    if (IsHorizontal(l) && !IsWhite(l) && l.top >= y0 && l.bottom <= y1 &&
        (std::min(l.right, right) - std::max(l.left, left)) * 100 >= kRuleSpan * (right - left))
      return &l;
  return nullptr;
}

}  // namespace continued_tables

std::vector<TableCandidate> FindContinuedTable(const PageEndTable& before, const std::vector<RulingLine>& lines,
                                               const std::vector<RECT>& words) {
  using namespace continued_tables;
  std::vector<TableCandidate> tables;
  if (words.empty() || before.edges.size() < 3) return tables;
  std::vector<int> heights;
  for (const RECT& w : words) heights.push_back(Height(w));
  std::nth_element(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2), heights.end());
  const int pageText = std::max(1, heights[heights.size() / 2]);
  const int overhang = kOverhang * pageText / 100;
  std::vector<int> edges = before.edges;
  edges.front() -= overhang;
  edges.back() += overhang;
  const std::vector<TextLine> all = LinesOver(words, edges.front(), edges.back(), true);
  std::size_t first = 0;
  while (first < all.size() && first < kMostHeadLines && !Fits(all[first], edges)) ++first;
  if (first == all.size() || !Fits(all[first], edges)) return tables;
  const std::vector<bool> opening = Occupied(all[first], edges);
  if (!opening[0] || CountTrue(opening) < 2) return tables;
  const int h = MedianHeight(all[first]);
  // A running head stands apart from the rows; a line just above them is
  // the end of something else (a paragraph), which the part cannot follow.
  if (first > 0 && (all[first].box.top - all[first - 1].box.bottom) * 100 <= kLineGap * h) return tables;
  const int left = before.edges.front(), right = before.edges.back();

  // The part's lines, and the rule above each (between it and the line before).
  std::vector<const TextLine*> body{&all[first]};
  std::vector<const RulingLine*> ruleAbove{nullptr};
  int usualGap = -1;
  for (std::size_t k = first + 1; k < all.size(); ++k) {
    const TextLine& l = all[k];
    const int gap = l.box.top - body.back()->box.bottom;
    if (!Fits(l, edges) || gap * 100 > kLineGap * h) break;
    const RulingLine* between = RuleBetween(lines, body.back()->box.bottom - h / 5, l.box.top + h / 5, left, right);
    if (!between && usualGap >= 0 && (gap - usualGap) * 100 > kWiderGap * h) break;
    if (!between && usualGap < 0) usualGap = gap;
    // A line that starts no row goes on with the row above; a row needs two
    // columns filled, or it is no row of this table.
    const std::vector<bool> in = Occupied(l, edges);
    if ((between || in[0]) && CountTrue(in) < 2) break;
    body.push_back(&l);
    ruleAbove.push_back(between);
  }

  const int pad = h / 5;
  const int reach = kRuleReach * h / 100;
  const RulingLine* topRule = RuleBetween(lines, body.front()->box.top - reach, body.front()->box.top, left, right);
  const RulingLine* bottomRule = RuleBetween(lines, body.back()->box.bottom, body.back()->box.bottom + reach, left, right);
  auto middle = [](const RulingLine& l) { return (l.top + l.bottom) / 2; };
  std::vector<int> rows{topRule ? middle(*topRule) : body.front()->box.top - pad};
  std::vector<const RulingLine*> rowRules{topRule};
  for (std::size_t k = 1; k < body.size(); ++k) {
    if (ruleAbove[k]) {
      rows.push_back(middle(*ruleAbove[k]));
      rowRules.push_back(ruleAbove[k]);
    } else if (Occupied(*body[k], edges)[0]) {
      rows.push_back((body[k - 1]->box.bottom + body[k]->box.top) / 2);
      rowRules.push_back(nullptr);
    }
  }
  rows.push_back(bottomRule ? middle(*bottomRule) : body.back()->box.bottom + pad);
  rowRules.push_back(bottomRule);

  // A column rule that runs down the part in the room between two columns'
  // words, or beside the outer ones, is that edge's border.
  const std::size_t columns = edges.size() - 1;
  std::vector<int> lowest(columns, INT_MAX), highest(columns, INT_MIN);
  for (const TextLine* l : body)
    for (const RECT& w : l->words) {
      const std::size_t c = static_cast<std::size_t>(ColumnOf(w, edges));
      lowest[c] = std::min(lowest[c], w.left);
      highest[c] = std::max(highest[c], w.right);
    }
  std::vector<int> cellEdges = edges;
  cellEdges.front() = std::min(before.edges.front(), lowest.front()) - pad;
  cellEdges.back() = std::max(before.edges.back(), highest.back()) + pad;
  std::vector<const RulingLine*> columnRules(edges.size(), nullptr);
  for (const RulingLine& l : lines) {
    if (IsHorizontal(l) || l.top > rows.front() + reach || l.bottom < rows.back() - reach) continue;
    for (std::size_t e = 0; e < edges.size(); ++e) {
      const int roomLeft = e == 0 ? INT_MIN : highest[e - 1];
      const int roomRight = e == columns ? INT_MAX : lowest[e];
      const int x = (l.left + l.right) / 2;
      if (l.left >= roomLeft && l.right <= roomRight && std::abs(x - before.edges[e]) <= reach) {
        columnRules[e] = &l;
        cellEdges[e] = x;
      }
    }
  }
  auto grid = LatticeGrid(rows, cellEdges, rowRules, columnRules, pad);
  std::vector<const RulingLine*> own = columnRules;
  own.insert(own.end(), rowRules.begin(), rowRules.end());
  tables.push_back(LatticeCandidate(std::move(grid), own, lines));
  return tables;
}

}  // namespace layout
