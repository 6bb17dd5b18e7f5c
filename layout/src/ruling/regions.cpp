// The page cut into table regions along lines no ruling crosses, then per
// region the clean-up of rulings that cannot bound a cell and the test for
// a table's regular ruling pitch.
#include <climits>

#include "ruling_util.h"

namespace layout {

using namespace ruling;

namespace {

// Cuts the page into regions at gaps between rulings, and tests each region for rows and columns
// spaced widely enough for a table. SplitRegions cuts each rectangle and then each resulting piece
// once more, using columnCuts_ and rowCuts_ as scratch lists that each search refills. Regions
// with enough rulings collect in regions_, with their own copies of the rulings. BuildRegionTables
// then thins and joins those copies and either builds a table or records a rejected candidate. The
// cut searches walk neighbouring rulings, so horizontals_ and verticals_ must already be sorted.
constexpr int kColumnCutSpacing = 15;
constexpr int kRowCutSpacing = 8;
constexpr double kSmallestRowPitch = 170;
constexpr double kSmallestColumnPitch = 162;
// A column rule lies this far inside the ends of the rules it joins.
constexpr int kColumnRuleInset = 30;

// A ruling that touches the edge is outside. Neighbouring regions share the line of their cut, so
// a ruling can belong to one of them at most.
bool StrictlyInside(const RulingLine& l, const TableRegion& r) {
  return l.left > r.left && l.top > r.top && l.right < r.right && l.bottom < r.bottom;
}

bool SameCut(const RulingLine& a, const RulingLine& b) {
  return a.top == b.top && a.left == b.left && a.right == b.right && a.bottom == b.bottom;
}

void RemoveRepeatedCuts(std::vector<RulingLine>& cuts) {
  std::vector<RulingLine> kept;
  for (RulingLine& c : cuts)
    if (std::none_of(kept.begin(), kept.end(), [&](const RulingLine& k) { return SameCut(k, c); }))
      kept.push_back(std::move(c));
  cuts.swap(kept);
}

// Mind the order of the arguments: right comes before bottom. FindColumnCuts and FindRowCuts take
// their four numbers in the same order.
TableRegion Rect(int top, int left, int right, int bottom) {
  TableRegion r;
  r.top = top;
  r.left = left;
  r.right = right;
  r.bottom = bottom;
  return r;
}

void AppendSourcesOf(std::vector<int>& to, const std::vector<RulingLine>& lines) {
  for (const RulingLine& l : lines) to.insert(to.end(), l.sources.begin(), l.sources.end());
}

}  // namespace

// Copies are handed out in the order of horizontals_, which FindRowCuts relies on when it pairs
// neighbours.
int RulingTableRecognizer::CollectHorizontalsInside(std::vector<RulingLine>* out, const TableRegion& rect) const {
  out->clear();
  for (const RulingLine& h : horizontals_)
    if (StrictlyInside(h, rect)) out->push_back(h);
  return static_cast<int>(out->size());
}

int RulingTableRecognizer::CollectVerticalsInside(std::vector<RulingLine>* out, const TableRegion& rect) const {
  out->clear();
  for (const RulingLine& v : verticals_)
    if (StrictlyInside(v, rect)) out->push_back(v);
  return static_cast<int>(out->size());
}

void RulingTableRecognizer::FindColumnCuts(int a, int b, int c, int d) {
  columnCuts_.clear();
  std::vector<const RulingLine*> vs;
  for (const RulingLine& v : verticals_)
    if (v.top > a && v.bottom < d) vs.push_back(&v);
  if (vs.empty()) return;
  std::vector<RulingLine> hs;
  if (CollectHorizontalsInside(&hs, Rect(a, b, c, d)) == 0) return;
  for (std::size_t i = 0; i + 1 < vs.size(); ++i) {
    const RulingLine &v = *vs[i], &w = *vs[i + 1];
    const int x = (v.right + w.left) / 2;
    // A horizontal blocks the cut even if it only ends at x. Verticals ending at 5010 and starting
    // at 5590 give x = 5300, which a horizontal from 4000 to 5400 blocks but one ending at 5000
    // does not.
    if (std::any_of(hs.begin(), hs.end(), [x](const RulingLine& h) { return h.left <= x && x <= h.right; })) continue;
    if (!(b < x && x < c)) continue;
    if (x == v.left || v.left == w.left || w.left - v.left <= kColumnCutSpacing) continue;
    // The cut has no width and spans the full height of the rectangle; SplitRegionAtCuts depends
    // on both.
    RulingLine cut = MakeLine(a, x, x, d, -1);
    columnCuts_.push_back(cut);
  }
  RemoveRepeatedCuts(columnCuts_);
}

void RulingTableRecognizer::FindRowCuts(int a, int b, int c, int d) {
  rowCuts_.clear();
  std::vector<RulingLine> hs, vs;
  if (CollectHorizontalsInside(&hs, Rect(a, b, c, d)) == 0) return;
  if (CollectVerticalsInside(&vs, Rect(a, b, c, d)) == 0) return;
  for (std::size_t i = 0; i + 1 < hs.size(); ++i) {
    const RulingLine &h = hs[i], &k = hs[i + 1];
    if (k.top - h.top <= kRowCutSpacing) continue;
    // Any vertical within the rectangle's width blocks the cut, even one
    // reaching beyond the rectangle.
    auto crossing = [&](int y) {
      std::vector<const RulingLine*> found;
      for (const RulingLine& v : verticals_)
        if (b <= v.left && v.right <= c && v.top <= y && y <= v.bottom && v.left >= 0 && v.right > 0)
          found.push_back(&v);
      return found;
    };
    // The first try is the middle of the gap, measured from the bottom of the upper ruling to the
    // top of the lower one.
    int y = (k.top + h.bottom) / 2;
    const auto blocking = crossing(y);
    if (!blocking.empty()) {
      // A table left open below (or above) has column rules reaching into
      // the gap; the gap still parts two tables where a line passes clear
      // of them, just past their ends. A side of the table reaching into
      // the gap joins its rows instead.
      const bool columnRules = std::all_of(blocking.begin(), blocking.end(), [&](const RulingLine* v) {
        // The vertical must lie inside the ends of both horizontals. Where both run from 1000 to
        // 5000, its left must be above 1030 and its right below 4970; a vertical at the edge rules
        // the cut out.
        return v->left > h.left + kColumnRuleInset && v->right < h.right - kColumnRuleInset &&
               v->left > k.left + kColumnRuleInset && v->right < k.right - kColumnRuleInset;
      });
      if (!columnRules) continue;
      int below = INT_MIN, above = INT_MAX;
      for (const RulingLine* v : blocking) {
        below = std::max(below, v->bottom + 1);
        above = std::min(above, v->top - 1);
      }
      // The new position is checked again because another vertical may start there. With the gap
      // from 1010 to 1400 and column rules ending at 1250, the middle, 1205, is blocked, and the
      // cut moves to 1251 if nothing crosses it. The upper side is tried only when this fails.
      if (below < k.top && crossing(below).empty())
        y = below;
      else if (above > h.bottom && crossing(above).empty())
        y = above;
      else
        continue;
    }
    if (!(a < y && y < d) || y == h.top || h.top == k.top) continue;
    rowCuts_.push_back(MakeLine(y, b, c, y, -1));
  }
  RemoveRepeatedCuts(rowCuts_);
}

// Serves both kinds of cut, as each piece runs from the top left of one cut to the bottom right of
// the next. Column cuts at 300 and 700 in a rectangle from 0 to 1000 give 0 to 300, 300 to 700 and
// 700 to 1000. Cuts must be in ascending order. Without cuts nothing is added, and the caller has
// to keep the rectangle itself.
void RulingTableRecognizer::SplitRegionAtCuts(std::vector<TableRegion>* out, const TableRegion& rect,
                                              const std::vector<RulingLine>& cuts) {
  if (cuts.empty()) return;
  auto add = [out](const TableRegion& piece) {
    // Pieces without width or height are skipped, such as one between cuts that are out of order.
    if (piece.left < piece.right && piece.top < piece.bottom) out->push_back(piece);
  };
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const int top = i == 0 ? rect.top : cuts[i - 1].top;
    const int left = i == 0 ? rect.left : cuts[i - 1].left;
    add(Rect(top, left, cuts[i].right, cuts[i].bottom));
  }
  add(Rect(cuts.back().top, cuts.back().left, rect.right, rect.bottom));
}

void RulingTableRecognizer::SplitRegions(const std::vector<TableRegion>& rects, bool columnsFirst) {
  // One cut of a rectangle: the first kind of cut that exists, else the
  // rectangle whole.
  auto cut = [this, columnsFirst](const TableRegion& r, std::vector<TableRegion>* out) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      // True on the first attempt when columns go first, and on the second when rows do.
      const bool columns = (attempt == 0) == columnsFirst;
      if (columns) {
        FindColumnCuts(r.top, r.left, r.right, r.bottom);
        if (!columnCuts_.empty()) return SplitRegionAtCuts(out, r, columnCuts_);
      } else {
        FindRowCuts(r.top, r.left, r.right, r.bottom);
        if (!rowCuts_.empty()) return SplitRegionAtCuts(out, r, rowCuts_);
      }
    }
    out->push_back(r);
  };
  for (const TableRegion& rect : rects) {
    std::vector<TableRegion> level1, leaves;
    cut(rect, &level1);
    // Two levels are the limit: a page cut into columns can have each column cut into rows, but
    // the resulting pieces are not cut further.
    for (const TableRegion& r : level1) cut(r, &leaves);
    for (const TableRegion& leaf : leaves) {
      if (leaf.right - leaf.left <= 1) continue;
      TableRegion region = Rect(leaf.top, leaf.left, leaf.right, leaf.bottom);
      CollectHorizontalsInside(&region.horizontals, leaf);
      CollectVerticalsInside(&region.verticals, leaf);
      // A single cell needs two rulings each way. Regions with fewer are not kept, but their
      // sources are noted as dropped.
      if (region.horizontals.size() >= 2 && region.verticals.size() >= 2) {
        regions_.push_back(std::move(region));
      } else {
        AppendSourcesOf(droppedSegments_, region.horizontals);
        AppendSourcesOf(droppedSegments_, region.verticals);
      }
    }
  }
}

void RulingTableRecognizer::SplitRegionsColumnsFirst(const std::vector<TableRegion>& rects) {
  SplitRegions(rects, true);
}

void RulingTableRecognizer::SplitRegionsRowsFirst(const std::vector<TableRegion>& rects) { SplitRegions(rects, false); }

// The rulings are copied as they stand after the thinning and joining done so far, not as they
// were first collected.
void RulingTableRecognizer::AddRejectedRegion(const TableRegion& region) {
  TableCandidate c;
  c.kind = kRulingRejectedRegion;
  c.top = region.top;
  c.left = region.left;
  c.right = region.right;
  c.bottom = region.bottom;
  c.horizontals = region.horizontals;
  c.verticals = region.verticals;
  candidates_.push_back(std::move(c));
}

void RulingTableRecognizer::BuildRegionTables(std::vector<TableRegion>& regions) {
  for (TableRegion& region : regions) {
    // The horizontals are thinned first, and the verticals are then judged by those that remain.
    // If no horizontal is left, the verticals all go too, and the region is rejected below.
    DropHorizontalsAboveVerticals(region.horizontals, region.verticals);
    DropVerticalsAboveHorizontals(region.horizontals, region.verticals);
    DropShortHorizontals(region.horizontals, region.verticals);
    if (region.horizontals.empty() || region.verticals.empty()) {
      AddRejectedRegion(region);
      continue;
    }
    JoinCollinearPieces(region.horizontals, region.verticals);
    // The second pass measures the mean thicknesses anew on the joined lists, so its tolerance can
    // differ from the first.
    JoinCollinearPieces(region.horizontals, region.verticals);
    // A pitch of 0, returned when no step is large enough to count, fails here as well. Row steps
    // of 200 pass, but column steps of 150 reject the region.
    if (GetRulingPitch(region.horizontals, true) >= kSmallestRowPitch &&
        GetRulingPitch(region.verticals, false) >= kSmallestColumnPitch)
      BuildRegionTable(region);
    else
      AddRejectedRegion(region);
  }
}

void RulingTableRecognizer::DropHorizontalsAboveVerticals(std::vector<RulingLine>& h,
                                                          const std::vector<RulingLine>& v) {
  // A horizontal stays if some vertical starts above it or at most 10 below its bottom. With a
  // bottom at 500, a vertical starting at 510 keeps it, while verticals that all start at 520 do
  // not.
  EraseIf(h, [&v](const RulingLine& l) {
    return std::none_of(v.begin(), v.end(), [&l](const RulingLine& w) { return w.top <= l.bottom + 10; });
  });
}

void RulingTableRecognizer::DropVerticalsAboveHorizontals(const std::vector<RulingLine>& h,
                                                          std::vector<RulingLine>& v) {
  // The limit is strict here: for a vertical ending at 500, a horizontal with its top at 509 keeps
  // it and one at 510 does not.
  EraseIf(v, [&h](const RulingLine& l) {
    return std::none_of(h.begin(), h.end(), [&l](const RulingLine& g) { return l.bottom > g.top - 10; });
  });
}

void RulingTableRecognizer::DropShortHorizontals(std::vector<RulingLine>& h, const std::vector<RulingLine>& v) {
  const double pitch = GetRulingPitch(v, false);
  // With a column pitch of 600, a horizontal of 300 goes and one of 301 stays. A pitch of 0
  // removes only those without width.
  EraseIf(h, [pitch](const RulingLine& l) { return !(l.Width() > pitch * 0.5); });
  SortReading(h);
}

namespace {

void Join(RulingLine& p, const RulingLine& q) {
  Unite(p, q);
  // The lower value of each channel is taken, so the joined colour may be one that neither piece
  // had: pure red with pure blue gives black.
  p.red = std::min(p.red, q.red);
  p.green = std::min(p.green, q.green);
  p.blue = std::min(p.blue, q.blue);
  AppendSources(p, q);
}

}  // namespace

void RulingTableRecognizer::JoinCollinearPieces(std::vector<RulingLine>& h, std::vector<RulingLine>& v) {
  std::vector<int> t;
  CollectThicknesses(h, &t, true);
  // Both means are taken before either list changes. Each direction is joined across gaps measured
  // by the thickness of the other, since a crossing rule can interrupt a line by about its own
  // thickness.
  const int tH = MeanValue(t);
  t.clear();
  CollectThicknesses(v, &t, false);
  const int tV = MeanValue(t);
  std::vector<RulingLine> out;
  for (RulingLine& q : h) {
    // With verticals 15 thick on average, gaps below 30 are closed. Overlapping pieces have a
    // negative gap and join too, but the tops must be equal. As the joined piece stays last in the
    // list, one pass can join a whole chain.
    if (!out.empty() && out.back().top == q.top && q.left - out.back().right < 2 * tV && q.left > out.back().left)
      Join(out.back(), q);
    else
      out.push_back(std::move(q));
  }
  h.swap(out);
  out.clear();
  for (RulingLine& q : v) {
    if (!out.empty() && out.back().left == q.left && q.top - out.back().bottom < 2 * tH)
      Join(out.back(), q);
    else
      out.push_back(std::move(q));
  }
  v.swap(out);
}

}  // namespace layout
