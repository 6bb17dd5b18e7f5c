// Rulings a page implies without drawing them: the edges of shaded cells
// that sit side by side, and the open sides of a table ruled under every
// row and between its columns but not at its left and right.
#include <algorithm>
#include <cstdlib>

#include "ruling_util.h"

namespace layout {

using namespace ruling;
using pagemodel::RECT;

namespace {

// Ends and edges this close count as one (about a point and a half).
constexpr int kSameEdge = 30;
// A drawn line is thinner than this, a shaded cell is larger both ways.
constexpr int kRuleThickness = 115;
constexpr int kSmallestCell = 150;
// The implied edge of a shaded cell: half a point, centred on the edge.
constexpr int kEdgeThickness = 10;
// A plain row between two shaded rows is at most this many times their height.
constexpr int kPlainRowShare = 2;

bool Near(int a, int b) { return std::abs(a - b) <= kSameEdge; }

bool IsHorizontal(const RulingLine& l) { return l.Width() > l.Height() && l.Height() < kRuleThickness; }
bool IsVertical(const RulingLine& l) { return l.Height() > l.Width() && l.Width() < kRuleThickness; }

RulingLine Edge(int top, int left, int right, int bottom, const ShadedBox& box) {
  RulingLine l;
  l.top = top;
  l.left = left;
  l.right = right;
  l.bottom = bottom;
  l.red = static_cast<int>(box.colour & 0xFF);
  l.green = static_cast<int>((box.colour >> 8) & 0xFF);
  l.blue = static_cast<int>((box.colour >> 16) & 0xFF);
  return l;
}

// Two neighbouring cells share an edge: it becomes one ruling, of the
// colour of the cell that gave it first.
void AddEdge(std::vector<RulingLine>& edges, const RulingLine& e, bool horizontal) {
  for (RulingLine& o : edges) {
    const bool along = horizontal ? o.top == e.top && o.bottom == e.bottom : o.left == e.left && o.right == e.right;
    const bool touch = horizontal ? o.left <= e.right && e.left <= o.right : o.top <= e.bottom && e.top <= o.bottom;
    if (along && touch) {
      Unite(o, e);
      return;
    }
  }
  edges.push_back(e);
}

// A drawn vertical rule beside the rows from top to bottom: the table's frame.
bool Framed(const std::vector<RulingLine>& lines, int top, int bottom) {
  return std::any_of(lines.begin(), lines.end(), [&](const RulingLine& v) {
    return IsVertical(v) && v.top <= top + kSameEdge && v.bottom >= bottom - kSameEdge;
  });
}

// Another shaded cell's edge lies across the column edge e between top and bottom.
bool Crossed(const std::vector<RulingLine>& edges, const RulingLine& e, int top, int bottom) {
  return std::any_of(edges.begin(), edges.end(), [&](const RulingLine& o) {
    return &o != &e && IsHorizontal(o) && o.left <= e.left && o.right >= e.right && o.top > top + kSameEdge &&
           o.bottom < bottom - kSameEdge;
  });
}

bool SideBySide(const pagemodel::RECT& a, const RECT& b) {
  return Near(a.top, b.top) && Near(a.bottom, b.bottom) &&
         (std::abs(a.right - b.left) <= 2 || std::abs(b.right - a.left) <= 2);
}

bool Stacked(const pagemodel::RECT& a, const RECT& b) {
  return Near(a.left, b.left) && Near(a.right, b.right) &&
         (std::abs(a.bottom - b.top) <= 2 || std::abs(b.bottom - a.top) <= 2);
}

// A vertical inside (left, right) that runs from the upper rule to the lower.
bool Bridged(const std::vector<RulingLine>& lines, const RulingLine& upper, const RulingLine& lower) {
  return std::any_of(lines.begin(), lines.end(), [&](const RulingLine& v) {
    return IsVertical(v) && v.left > upper.left + kSameEdge && v.right < upper.right - kSameEdge &&
           v.top <= upper.bottom + kSameEdge && v.bottom >= lower.top - kSameEdge;
  });
}

bool HasSide(const std::vector<RulingLine>& lines, int x, int top, int bottom) {
  return std::any_of(lines.begin(), lines.end(), [&](const RulingLine& v) {
    return IsVertical(v) && v.left - kSameEdge <= x && x <= v.right + kSameEdge && v.top <= top + kSameEdge &&
           v.bottom >= bottom - kSameEdge;
  });
}

// The horizontal rules, top to bottom; rules drawn in pieces, one per
// cell, count by their whole extent.
std::vector<RulingLine> WholeRules(const std::vector<RulingLine>& lines) {
  std::vector<RulingLine> pieces;
  for (const RulingLine& l : lines)
    if (IsHorizontal(l)) pieces.push_back(l);
  std::stable_sort(pieces.begin(), pieces.end(), [](const RulingLine& a, const RulingLine& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  std::vector<RulingLine> rules;
  for (const RulingLine& l : pieces) {
    if (!rules.empty() && std::abs(rules.back().top - l.top) <= 2 && l.left <= rules.back().right + kSameEdge &&
        l.left >= rules.back().left)
      rules.back().right = std::max(rules.back().right, l.right);
    else
      rules.push_back(l);
  }
  return rules;
}

// The vertical rules, left to right, pieces that meet end to end joined.
std::vector<RulingLine> WholeColumns(const std::vector<RulingLine>& lines) {
  std::vector<RulingLine> pieces;
  for (const RulingLine& l : lines)
    if (IsVertical(l)) pieces.push_back(l);
  std::stable_sort(pieces.begin(), pieces.end(), [](const RulingLine& a, const RulingLine& b) {
    return a.left != b.left ? a.left < b.left : a.top < b.top;
  });
  std::vector<RulingLine> columns;
  for (const RulingLine& l : pieces) {
    if (!columns.empty() && std::abs(columns.back().left - l.left) <= 2 && l.top <= columns.back().bottom + 2 &&
        l.top >= columns.back().top)
      columns.back().bottom = std::max(columns.back().bottom, l.bottom);
    else
      columns.push_back(l);
  }
  return columns;
}

}  // namespace

void AddShadedCellEdges(const std::vector<ShadedBox>& boxes, std::vector<RulingLine>* lines) {
  std::vector<RulingLine> edges;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const pagemodel::RECT& a = boxes[i].box;
    if (a.right - a.left <= kSmallestCell || a.bottom - a.top <= kSmallestCell) continue;
    // A shaded box alone is a panel or a framed listing, not a cell.
    const bool inGrid = std::any_of(boxes.begin(), boxes.end(), [&](const ShadedBox& o) {
      return &o != &boxes[i] && (SideBySide(a, o.box) || Stacked(a, o.box));
    });
    if (!inGrid) continue;
    const int h = kEdgeThickness / 2;
    AddEdge(edges, Edge(a.top - h, a.left, a.right, a.top + h, boxes[i]), true);
    AddEdge(edges, Edge(a.bottom - h, a.left, a.right, a.bottom + h, boxes[i]), true);
    AddEdge(edges, Edge(a.top, a.left - h, a.left + h, a.bottom, boxes[i]), false);
    AddEdge(edges, Edge(a.top, a.right - h, a.right + h, a.bottom, boxes[i]), false);
  }
  // Rows shaded in turn inside a frame: a column edge runs on through the
  // plain row between two shaded ones.
  std::stable_sort(edges.begin(), edges.end(), [](const RulingLine& a, const RulingLine& b) {
    return a.left != b.left ? a.left < b.left : a.top < b.top;
  });
  std::vector<RulingLine> joined;
  for (const RulingLine& e : edges) {
    if (!joined.empty() && IsVertical(e) && IsVertical(joined.back()) && joined.back().left == e.left &&
        e.top - joined.back().bottom <= kPlainRowShare * std::max(e.Height(), joined.back().Height()) &&
        Framed(*lines, joined.back().bottom, e.top))
      Unite(joined.back(), e);
    else
      joined.push_back(e);
  }
  // And on to the frame's top or bottom rule across a plain first or last
  // row, that rule taken whole where it is drawn per cell.
  const std::vector<RulingLine> rules = WholeRules(*lines);
  for (RulingLine& e : joined) {
    if (!IsVertical(e)) continue;
    const int reach = kPlainRowShare * e.Height();
    for (const RulingLine& h : rules) {
      if (!IsHorizontal(h) || h.left > e.left || h.right < e.right) continue;
      if (h.top >= e.bottom && h.top - e.bottom <= reach && Framed(*lines, e.bottom, h.top) &&
          !Crossed(joined, e, e.bottom, h.top))
        e.bottom = h.bottom;
      if (h.bottom <= e.top && e.top - h.bottom <= reach && Framed(*lines, h.bottom, e.top) &&
          !Crossed(joined, e, h.bottom, e.top))
        e.top = h.top;
    }
  }
  lines->insert(lines->end(), joined.begin(), joined.end());
}

void CloseOpenBottom(std::vector<RulingLine>* lines) {
  const std::vector<RulingLine> rules = WholeRules(*lines);
  const std::vector<RulingLine> columns = WholeColumns(*lines);
  std::vector<RulingLine> bottoms;
  for (std::size_t i = 1; i < rules.size(); ++i) {
    const RulingLine& last = rules[i];
    for (const RulingLine& v : columns) {
      if (!IsVertical(v) || v.left <= last.left + kSameEdge || v.right >= last.right - kSameEdge ||
          v.bottom <= last.bottom + kSameEdge)
        continue;
      // The column rule comes down from a rule of the same extent above...
      const bool fromAbove = std::any_of(rules.begin(), rules.begin() + i, [&](const RulingLine& r) {
        return Near(r.left, last.left) && Near(r.right, last.right) && v.top <= r.bottom + kSameEdge &&
               v.top >= r.top - kSameEdge;
      });
      // ...and ends below the last one with no rule under the row it bounds.
      const bool closed = std::any_of(rules.begin() + i + 1, rules.end(), [&](const RulingLine& r) {
        return r.left <= v.left && r.right >= v.right && r.top < v.bottom + kSameEdge;
      });
      if (!fromAbove || closed) continue;
      RulingLine bottom = last;
      bottom.sources.clear();
      bottom.top = v.bottom - std::max(1, last.Height());
      bottom.bottom = v.bottom;
      bottoms.push_back(bottom);
      break;
    }
  }
  lines->insert(lines->end(), bottoms.begin(), bottoms.end());
}

void CloseOpenSides(std::vector<RulingLine>* lines) {
  const std::vector<RulingLine> rules = WholeRules(*lines);
  std::vector<bool> taken(rules.size(), false);
  std::vector<RulingLine> sides;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (taken[i]) continue;
    // The rules below this one with the same ends, while a column rule
    // joins each to the next: one table's rows.
    std::vector<std::size_t> run{i};
    for (std::size_t j = i + 1; j < rules.size(); ++j) {
      if (taken[j] || !Near(rules[j].left, rules[i].left) || !Near(rules[j].right, rules[i].right)) continue;
      if (!Bridged(*lines, rules[run.back()], rules[j])) break;
      run.push_back(j);
    }
    if (run.size() < 3) continue;
    for (std::size_t k : run) taken[k] = true;
    const RulingLine& first = rules[run.front()];
    const RulingLine& last = rules[run.back()];
    const int thickness = std::max(1, first.Height());
    for (int x : {first.left, first.right}) {
      if (HasSide(*lines, x, first.top, last.bottom)) continue;
      RulingLine side = first;
      side.sources.clear();
      side.top = first.top;
      side.bottom = last.bottom;
      side.left = x == first.left ? x : x - thickness;
      side.right = side.left + thickness;
      sides.push_back(side);
    }
  }
  lines->insert(lines->end(), sides.begin(), sides.end());
}

}  // namespace layout
