// Tables ruled only under their header (groff tbl, LaTeX booktabs, many
// reports): a rule with a heading line just above it and lines below it whose
// words leave the same gaps from line to line. The gaps are the columns'
// edges; a line that starts in the first column starts a row, one that leaves
// the first column empty goes on with the row above (a wrapped cell). Every
// distance is measured in the height of the text, so a table set small is
// judged as one set large. A paragraph under a rule leaves no gap common to
// all its lines; a heading that spans the gaps is no header.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "text_columns.h"

namespace layout {

using pagemodel::RECT;

// Named, so that its helpers stay apart from other files' in a unity build.
namespace header_rules {

using namespace ruling;

// All in hundredths of the text height.
// A header rule is thin, and at least this long.
constexpr int kThickestRule = 30;
constexpr int kShortestRule = 600;
// Pieces of one rule meet or leave a gap this small.
constexpr int kPieceGap = 50;
// Words may stick out past the rule's ends by this much.
constexpr int kOverhang = 100;
// The header's last line ends this close above the rule; the first body
// line starts this close below it, each further line this close below the
// one before.
constexpr int kHeaderReach = 120;
constexpr int kLineGap = 100;
// A body line this much further below the one before than the first two
// rows stand apart starts something else.
constexpr int kWiderGap = 30;
// Heading lines stand closer together; a heading has at most three lines:
// the one just above the rule and this many above it.
constexpr int kHeaderGap = 50;
constexpr std::size_t kMostHeaderLines = 2;
// A column's edge is a gap this wide in every line.
constexpr int kNarrowestGap = 80;
constexpr int kFewestRows = 2;

// The thin horizontal rulings, pieces that meet along a row joined.
std::vector<RulingLine> HorizontalRules(const std::vector<RulingLine>& lines, int textHeight) {
  std::vector<RulingLine> rules;
  for (const RulingLine& l : lines)
    if (l.Height() * 100 <= kThickestRule * textHeight && l.Width() > l.Height() && !ruling::IsWhite(l))
      rules.push_back(l);
  ruling::SortReading(rules);
  std::vector<RulingLine> joined;
  for (const RulingLine& l : rules) {
    RulingLine* last = joined.empty() ? nullptr : &joined.back();
    if (last && std::abs(l.top - last->top) * 100 <= kThickestRule * textHeight &&
        (l.left - last->right) * 100 <= kPieceGap * textHeight && l.right >= last->left)
      ruling::Merge(*last, l);
    else
      joined.push_back(l);
  }
  return joined;
}

// The stretches at least minGap wide that no word of the lines covers, in
// order; the columns lie between them.
std::vector<std::pair<int, int>> ColumnGaps(const std::vector<const TextLine*>& lines, int minGap, int* left, int* right) {
  std::vector<std::pair<int, int>> spans;
  for (const TextLine* l : lines)
    for (const RECT& w : l->words) spans.emplace_back(w.left, w.right);
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<int, int>> gaps;
  int reach = spans.front().second;
  for (const auto& s : spans) {
    if (s.first - reach >= minGap) gaps.emplace_back(reach, s.first);
    reach = std::max(reach, s.second);
  }
  *left = spans.front().first;
  *right = reach;
  return gaps;
}

struct Layout {
  std::vector<const TextLine*> header, body;
  std::vector<int> edges;                 // the columns' edges, outer ones included
  std::vector<std::pair<int, int>> gaps;  // the stretches between columns
};

// Judges header and body lines as a table: two or more columns, every
// column headed or filled in half the lines, a heading that starts in two
// columns or more, and two rows or more.
bool Judge(Layout& t, int textHeight) {
  std::vector<const TextLine*> all = t.header;
  all.insert(all.end(), t.body.begin(), t.body.end());
  int left = 0, right = 0;
  t.gaps = ColumnGaps(all, kNarrowestGap * textHeight / 100, &left, &right);
  t.edges = {left};
  for (const auto& g : t.gaps) t.edges.push_back((g.first + g.second) / 2);
  t.edges.push_back(right);
  const std::size_t columns = t.edges.size() - 1;
  if (columns < 2) return false;
  // The heading starts in two columns or more; a line under that start
  // fills two or more too ("most others" under "x86/ARM") or goes on with
  // cells of the heading (a wrapped heading cell) without a first column.
  for (const TextLine* l : t.header) {
    const std::vector<bool> in = Occupied(*l, t.edges);
    if (CountTrue(in) < 2 && (l == t.header.front() || in[0])) return false;
  }
  std::vector<int> filled(columns, 0);
  std::vector<bool> headed(columns, false);
  for (const TextLine* l : t.header) {
    const std::vector<bool> in = Occupied(*l, t.edges);
    for (std::size_t c = 0; c < columns; ++c) headed[c] = headed[c] || in[c];
  }
  int rows = 0;
  for (const TextLine* l : t.body) {
    const std::vector<bool> in = Occupied(*l, t.edges);
    rows += in[0] || rows == 0;
    for (std::size_t c = 0; c < columns; ++c) filled[c] += in[c];
  }
  for (std::size_t c = 0; c < columns; ++c)
    if (!headed[c] && filled[c] * 2 < static_cast<int>(t.body.size())) return false;
  return rows >= kFewestRows;
}

}  // namespace header_rules

std::vector<TableCandidate> FindHeaderRuleTables(const std::vector<RulingLine>& lines, const std::vector<RECT>& words) {
  using namespace header_rules;
  std::vector<TableCandidate> tables;
  if (words.empty()) return tables;
  // The rules are told from bars by the page's usual text height.
  std::vector<int> heights;
  for (const RECT& w : words) heights.push_back(Height(w));
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  const int pageText = std::max(1, heights[heights.size() / 2]);
  const std::vector<RulingLine> rules = HorizontalRules(lines, pageText);
  std::vector<RECT> made;
  for (const RulingLine& rule : rules) {
    if (rule.Width() * 100 < kShortestRule * pageText) continue;
    // A rule in or at the edge of a table made already is that table's.
    const int near = pageText / 2;
    const bool inMade = std::any_of(made.begin(), made.end(), [&](const RECT& r) {
      return rule.bottom >= r.top - near && rule.top <= r.bottom + near && rule.left < r.right && rule.right > r.left;
    });
    if (inMade) continue;
    const int overhang = kOverhang * pageText / 100;
    const std::vector<TextLine> all = LinesOver(words, rule.left - overhang, rule.right + overhang);
    // The heading: the nearest line above the rule.
    auto below = std::find_if(all.begin(), all.end(), [&](const TextLine& l) { return Middle(l.box) > rule.top; });
    if (below == all.begin()) continue;
    const TextLine& head = *(below - 1);
    const int h = MedianHeight(head);
    if (head.sticksOut || (rule.top - head.box.bottom) * 100 > kHeaderReach * h) continue;
    // Another rule of the same extent between two lines ends the table there.
    auto ruleBetween = [&](int from, int to) -> const RulingLine* {
      auto r = std::upper_bound(rules.begin(), rules.end(), from, [](int y, const RulingLine& l) { return y < l.top; });
      for (; r != rules.end() && r->top < to; ++r)
        if (&*r != &rule && r->bottom < to && r->left < rule.right && r->right > rule.left &&
            2 * (std::min(r->right, rule.right) - std::max(r->left, rule.left)) > rule.Width())
          return &*r;
      return nullptr;
    };
    Layout t;
    t.header.push_back(&head);
    const RulingLine* bottomRule = nullptr;
    // A rule between two body lines, with the next line close under it,
    // parts two rows (tables ruled under every row); whether it ends the
    // table instead is left to the columns: the lines after it must keep
    // the table's gaps. A second rule right under this one, with no line
    // between, opens something else (a framed listing under a page head).
    std::vector<const RulingLine*> ruleAbove;  // per body line
    int from = rule.bottom, usualGap = -1;
    for (auto it = below; it != all.end(); ++it) {
      const RulingLine* between = ruleBetween(from, Middle(it->box));
      if (between && t.body.empty()) break;
      const int gap = it->box.top - (between ? between->bottom : from);
      if (it->sticksOut || gap * 100 > kLineGap * h) {
        if (between && (between->top - from) * 100 <= kLineGap * h) bottomRule = between;
        break;
      }
      // A gap wider than the rows' own is a paragraph's.
      if (!between && usualGap >= 0 && (gap - usualGap) * 100 > kWiderGap * h) break;
      if (!between && usualGap < 0 && !t.body.empty()) usualGap = gap;
      t.body.push_back(&*it);
      ruleAbove.push_back(between);
      from = it->box.bottom;
    }
    if (!bottomRule && !t.body.empty()) bottomRule = ruleBetween(from, from + h);
    // Heading lines above the first one ("x86/ARM" over "most others"):
    // close above it, up to a rule over the header.
    std::vector<const TextLine*> upper;
    const RulingLine* topRule = nullptr;
    for (auto it = all.rend() - (below - all.begin()) + 1; it != all.rend() && upper.size() < kMostHeaderLines; ++it) {
      const int top = upper.empty() ? head.box.top : upper.back()->box.top;
      if ((topRule = ruleBetween(Middle(it->box), top))) break;
      if (it->sticksOut || (top - it->box.bottom) * 100 > kHeaderGap * h) break;
      upper.push_back(&*it);
    }
    // Two readings: the body through the rules between its rows, and when
    // that is no table, the body up to the first of them (a table ruled
    // under its header whose last rule has text close under it).
    const std::vector<const TextLine*> through = t.body;
    const std::size_t firstInner =
        static_cast<std::size_t>(std::find_if(ruleAbove.begin() + (ruleAbove.empty() ? 0 : 1), ruleAbove.end(),
                                              [](const RulingLine* l) { return l != nullptr; }) -
                                 ruleAbove.begin());
    const RulingLine* const overHeader = topRule;
    const RulingLine* const underBody = bottomRule;
    for (int reading = 0; reading < 2; ++reading) {
      if (reading == 1 && firstInner == through.size()) break;
      t.body.assign(through.begin(),
                    through.begin() + static_cast<std::ptrdiff_t>(reading ? firstInner : through.size()));
      topRule = overHeader;
      bottomRule = reading ? ruleAbove[firstInner] : underBody;
      // The most heading lines, and then the most body lines, that read as
      // a table: lines that run on below it (the next paragraph) close its
      // gaps, and so does a line above that is no heading (a paragraph's last).
      const std::vector<const TextLine*> body = t.body;
      bool found = false;
      for (std::size_t up = upper.size() + 1; up-- > 0 && !found;) {
        t.header.assign(upper.rend() - static_cast<std::ptrdiff_t>(up), upper.rend());
        t.header.push_back(&head);
        t.body = body;
        while (static_cast<int>(t.body.size()) >= kFewestRows && !(found = Judge(t, h))) t.body.pop_back();
        if (found && up < upper.size()) topRule = nullptr;
      }
      if (!found) continue;
      if (t.body.size() < body.size()) bottomRule = ruleAbove[t.body.size()];
      if (!topRule) topRule = ruleBetween(t.header.front()->box.top - h, t.header.front()->box.top);
      // Ruled rows are told from lines of text ruled apart by their cells:
      // two rows or more below the heading fill two columns or more.
      const bool ruledRows =
          std::any_of(ruleAbove.begin() + 1, ruleAbove.begin() + static_cast<std::ptrdiff_t>(t.body.size()),
                      [](const RulingLine* l) { return l != nullptr; });
      if (ruledRows && std::count_if(t.body.begin(), t.body.end(),
                                     [&](const TextLine* l) { return CountTrue(Occupied(*l, t.edges)) >= 2; }) < 2)
        continue;
      // Rows: the heading, then one per line that starts in the first column
      // (the others go on with a wrapped cell) or under a rule between body
      // lines. Each row edge keeps its rule.
      const int pad = h / 5;
      auto middle = [](const RulingLine& l) { return (l.top + l.bottom) / 2; };
      std::vector<int> rows{t.header.front()->box.top - pad, middle(rule)};
      std::vector<const RulingLine*> rowRules{topRule, &rule};
      int lastBottom = t.body.front()->box.bottom;
      for (std::size_t k = 1; k < t.body.size(); ++k) {
        if (ruleAbove[k]) {
          rows.push_back(middle(*ruleAbove[k]));
          rowRules.push_back(ruleAbove[k]);
        } else if (Occupied(*t.body[k], t.edges)[0]) {
          rows.push_back((lastBottom + t.body[k]->box.top) / 2);
          rowRules.push_back(nullptr);
        }
        lastBottom = t.body[k]->box.bottom;
      }
      rows.push_back(bottomRule ? middle(*bottomRule) : lastBottom + pad);
      rowRules.push_back(bottomRule);
      if (topRule) rows.front() = middle(*topRule);
      std::vector<int> edges = t.edges;
      edges.front() = std::min(edges.front(), rule.left) - pad;
      edges.back() = std::max(edges.back(), rule.right) + pad;
      // A column rule drawn in a gap is that column's edge and border.
      std::vector<const RulingLine*> columnRules(edges.size(), nullptr);
      for (const RulingLine& l : lines)
        if (l.Height() > l.Width() && l.top < rows.back() && l.bottom > rows.front())
          for (std::size_t e = 1; e + 1 < edges.size(); ++e)
            if (l.left >= t.gaps[e - 1].first && l.right <= t.gaps[e - 1].second) {
              columnRules[e] = &l;
              edges[e] = (l.left + l.right) / 2;
            }
      // Rows and columns both ruled are a grid, the recogniser's to take or
      // refuse (a cell holding two columns of words, say).
      if (ruledRows &&
          std::any_of(columnRules.begin() + 1, columnRules.end() - 1, [](const RulingLine* l) { return l != nullptr; }))
        continue;
      auto grid = LatticeGrid(rows, edges, rowRules, columnRules, pad);
      const RECT box{grid->left, grid->top, grid->right, grid->bottom};
      if (std::any_of(made.begin(), made.end(), [&](const RECT& r) {
            return r.left < box.right && box.left < r.right && r.top < box.bottom && box.top < r.bottom;
          }))
        continue;
      made.push_back(box);
      std::vector<const RulingLine*> own = columnRules;
      own.insert(own.end(), rowRules.begin(), rowRules.end());
      TableCandidate c = LatticeCandidate(std::move(grid), own, lines);
      tables.push_back(std::move(c));
      break;
    }
  }
  return tables;
}

}  // namespace layout
