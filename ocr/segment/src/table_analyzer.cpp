/*
 * Decides whether a rectangle of a page holds a ruled table or a frame. A probe sets up a view,
 * runs Analyze and collects the outcome with TakeResult, which moves the table out and so comes
 * last. Analyze picks one connected piece of ink, extracts horizontal and then vertical rulings
 * from it, cleans both lists and either builds cells or looks for a frame. The two ruling lists
 * and their thicknesses are shared by the steps, and kind records how the analysis ended.
 */
#include "ocr/segment/table_analyzer.h"

#include <algorithm>
#include <cstdlib>

#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

bool Within(const ORect& inner, const ORect& outer) {
  return inner.top >= outer.top && inner.left >= outer.left && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Ties are settled by left. Levelling in Analyze and the gap search in PruneRulings compare only
// neighbours in the vector, so they need this order.
void SortByTop(std::vector<ORect>& rulings) {
  std::stable_sort(rulings.begin(), rulings.end(),
                   [](const ORect& a, const ORect& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
}

void SortByLeft(std::vector<ORect>& rulings) {
  std::stable_sort(rulings.begin(), rulings.end(),
                   [](const ORect& a, const ORect& b) { return a.left != b.left ? a.left < b.left : a.top < b.top; });
}

// Pieces of one ruling, end to end within 3 thicknesses, become one.
std::vector<ORect> JoinPieces(const std::vector<ORect>& rulings, int32_t t, bool horizontalRulings) {
  std::vector<std::vector<ORect>> groups;
  for (const ORect& l : rulings) {
    bool joined = false;
    // The search goes on after a match, so a piece that fits several groups is added to each.
    // Matching any one member is enough, which lets a long ruling grow piece by piece.
    for (auto& group : groups) {
      bool fits = false;
      for (const ORect& m : group) {
        // Compares the end of one piece with the start of the other, in either order. With t = 3,
        // a piece ending at 100 joins one starting at 109 but not at 110.
        if (horizontalRulings)
          fits = fits || (std::abs(m.top - l.top) <= 3 * t &&
                          (std::abs(m.left - l.right) <= 3 * t || std::abs(l.left - m.right) <= 3 * t));
        else
          fits = fits || (std::abs(m.left - l.left) <= 3 * t &&
                          (std::abs(m.top - l.bottom) <= 3 * t || std::abs(l.top - m.bottom) <= 3 * t));
      }
      if (fits) {
        group.push_back(l);
        joined = true;
      }
    }
    if (!joined) groups.push_back({l});
  }
  std::vector<ORect> out;
  for (const auto& group : groups) {
    ORect box = group.front();
    for (const ORect& m : group) ORect::Union(box, m);
    out.push_back(box);
  }
  return out;
}

// Whether the vertical ruling `r` runs along most of the space between two
// neighbouring horizontal rulings that cross it; those are as long as a
// ruling that outlives PruneRulings.
bool BoundsACell(const ORect& r, const std::vector<ORect>& h, int32_t longest, int32_t reach) {
  std::vector<int32_t> tops;
  for (const ORect& m : h)
    if (m.right - m.left > longest && m.left - reach <= r.left && r.right <= m.right + reach) tops.push_back(m.top);
  std::sort(tops.begin(), tops.end());
  for (size_t i = 0; i + 1 < tops.size(); ++i) {
    const int32_t gap = tops[i + 1] - tops[i];
    const int32_t along = std::min(r.bottom, tops[i + 1]) - std::max(r.top, tops[i]);
    // For tops 100 and 200, a ruling from 140 down past 200 covers 60 of the 100 and counts; one
    // from 160 covers 40 and does not. Equal tops enclose no space and are passed over.
    if (gap > 0 && 2 * along >= gap) return true;
  }
  return false;
}

// A vertical ruling that only touches the grid from outside (the stem of an
// arrow drawn against a box, its head) bounds no cell; kept, it would make a
// framed line of text a table whose cell cuts the line. With two vertical
// rulings left, the two horizontal ones that reach from one to the other
// close a box, and the pieces above or below it (an arrow's head, a side
// broken where an arrow meets it) go too.
void DropStubRulings(std::vector<ORect>& h, std::vector<ORect>& v, int32_t longest, int32_t reach) {
  if (h.size() < 2) return;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const ORect& r) { return !BoundsACell(r, h, longest, reach); }),
          v.end());
  if (v.size() != 2 || h.size() == 2) return;
  // These are the facing edges of the two verticals, whichever comes first in the list; a side of
  // the box must reach both, give or take reach.
  const int32_t left = std::min(v[0].right, v[1].right), right = std::max(v[0].left, v[1].left);
  std::vector<ORect> sides;
  for (const ORect& m : h)
    if (m.left - reach <= left && right <= m.right + reach) sides.push_back(m);
  if (sides.size() != 2) return;
  // The space between the lower edge of the upper side and the upper edge of the lower side is the
  // inside of the box.
  const int32_t top = std::min(sides[0].bottom, sides[1].bottom), bottom = std::max(sides[0].top, sides[1].top);
  for (const ORect& m : h)
    if (m.top > top && m.bottom < bottom) return;  // a ruling inside: cells, not a box
  h.swap(sides);
}

}  // namespace

// The common part of both probes once the rectangle is accepted: -1 refused
// (inside a known table), 0 nothing found, 1 a table, 2 a frame.
static int32_t RunProbe(TableProbeContext& task, std::vector<TableListEntry>& tables, const ORect& r, ORect& inner) {
  // A rectangle is refused when it lies wholly in one already probed with success, or when its top
  // left or bottom right corner falls in a found table. One that surrounds a table passes this
  // test.
  if (task.tableContainment) {
    for (const ORect& t : task.probedTables)
      if (Within(r, t)) return -1;
    for (const TableListEntry& e : tables)
      if (ORect::ContainsPoint(e.box, {r.left, r.top}) || ORect::ContainsPoint(e.box, {r.right, r.bottom})) return -1;
  }
  OPage* page = task.page;
  if (!page || !page->image || !page->image->HasPixels()) return 0;
  // Contrast is measured against the page background; a page not measured
  // yet would compare every pixel with black.
  if (page->background.kind == kColorUnset) ImageView::EstimateBackground(page, nullptr);
  ImageView view;
  ImageView::InitFromRect(r, page->image, view);
  view.background = page->background;
  view.threshold = page->contrastThreshold;
  ImageView::MeasureContrast(view);
  // Rulings drawn fainter than the print are ink at their own contrast.
  if (task.inkContrast > 0) view.threshold = std::min(view.threshold, task.inkContrast);
  OTableAnalyzer analyzer;
  // The returned bool is not used; the kind in the result also covers the early exits.
  analyzer.Analyze(page, &view);
  TableAnalysisResult result;
  analyzer.TakeResult(result);

  if (result.kind == kTableFound && result.table) {
    const ORectD a = result.table->firstBox;
    ORectD b = result.table->secondBox;
    // The entry's box must cover both boxes of the table, so b grows to take in a.
    b.top = std::min(b.top, a.top);
    b.left = std::min(b.left, a.left);
    b.right = std::max(b.right, a.right);
    b.bottom = std::max(b.bottom, a.bottom);
    // The table's edges are multiplied by dots per inch to get pixels: 1.5 at 200 gives 300. A
    // resolution below 1 counts as 72, and the added 0.5 rounds to the nearest pixel.
    const double hr = page->dpiX < 1 ? 72 : page->dpiX;
    const double vr = page->dpiY < 1 ? 72 : page->dpiY;
    TableListEntry entry;
    entry.box = ORect{static_cast<int32_t>(b.top * vr + 0.5), static_cast<int32_t>(b.left * hr + 0.5),
                      static_cast<int32_t>(b.right * hr + 0.5), static_cast<int32_t>(b.bottom * vr + 0.5)};
    entry.table = std::move(result.table);
    tables.push_back(std::move(entry));
    // Records the probed rectangle, not the table's box, so later components anywhere inside it
    // are refused.
    task.probedTables.push_back(r);
    return 1;
  }
  if (result.kind == kTableFrame) {
    inner = result.inner;
    return 2;
  }
  return 0;
}

// Passes r on to others when probing is off or nothing was found; refused rectangles, tables and
// frames are not passed on.
int32_t OTableAnalyzer::ProbeComponent(TableProbeContext& task, std::vector<ORect>& others,
                                       std::vector<TableListEntry>& tables, const ORect& r, ORect& inner,
                                       uint8_t endFlag) {
  if (!task.tableProbing) {
    others.push_back(r);
    return 0;
  }
  if (task.probeOnce) {
    if (task.probedRects.count(r)) return -1;
    // Only a call with endFlag 255 marks the rectangle as done; after any other value it can be
    // probed again.
    if (endFlag == 255) task.probedRects.insert(r);
  }
  const int32_t code = RunProbe(task, tables, r, inner);
  if (code == 0) others.push_back(r);
  return code;
}

// Unlike ProbeComponent, it marks the rectangle on the first call and has no list for leftovers,
// so nothing found is reported as -1, like a refusal.
int32_t OTableAnalyzer::ProbeFramedComponent(TableProbeContext& task, std::vector<TableListEntry>& tables,
                                             const ORect& r, ORect& inner) {
  if (!task.tableProbing) return -1;
  if (task.probeOnce) {
    if (task.probedRects.count(r)) return -1;
    task.probedRects.insert(r);
  }
  const int32_t code = RunProbe(task, tables, r, inner);
  return code == 0 ? -1 : code;
}

// Returns true once the ink has passed the size checks, even if no table comes of it; kind has to
// be read for the outcome.
bool OTableAnalyzer::Analyze(OPage* pageArg, ImageView* viewArg) {
  page = pageArg;
  view = viewArg;
  horizontal.rulings.clear();
  vertical.rulings.clear();
  kind = kTableNoSeed;
  if (!page || !page->image || !view) return false;
  const ORect b = view->rectangle;
  const int32_t resolution = page->dpiX > 0 ? page->dpiX : 72;

  // The seed: the first component near the top of the rectangle that is
  // large for it (the table's ruling, not a speck of text).
  const int64_t large = static_cast<int64_t>(b.right - b.left) * (b.bottom - b.top) / 275;
  bool seeded = false;
  // A solid blob (a dark box) met on one row is met again on the next ones.
  bool solidMet = false;
  // Looks at no more than 31 rows from the top and stops at the first large component.
  for (int32_t y = b.top, n = 0; n < 31 && y < b.bottom && !seeded; ++y, ++n) {
    for (int32_t x = b.left; x <= b.right; ++x) {
      // Pixels of the component just rejected are skipped, so it is not filled again from each of
      // its pixels. Only the latest one is remembered, since tableInk is cleared before every
      // fill.
      if (tableInk.ContainsPixel({x, y})) continue;
      tableInk.Clear();
      const int32_t rc = ImageView::FillComponent(*view, tableInk, resolution, nullptr, 0, 0, false, x, y, solidMet);
      if (tableInk.GetPixelCount() == 0) continue;
      if (rc == -1) solidMet = true;
      // Any nonzero code abandons the rest of this row; -1 also changes the flag handed to later
      // fills.
      if (rc != 0) break;
      if (tableInk.GetPixelCount() > large) {
        seeded = true;
        break;
      }
    }
  }
  if (!seeded) return false;

  const int64_t n = tableInk.GetPixelCount();
  const int64_t pageArea = static_cast<int64_t>(page->image->width) * page->image->height;
  if (n == 0) {
    kind = kTableNoPixels;
    return false;
  }
  if (pageArea > 0 && static_cast<double>(n) * 100.0 / static_cast<double>(pageArea) > 14.66) {
    kind = kTableTooMuchOfPage;
    return false;
  }
  if (n > 760000) {
    kind = kTableTooManyPixels;
    return false;
  }
  // Reachable for small rectangles: one spanning 100 by 100 accepts a seed of 40 pixels, which
  // ends here.
  if (n < 50) {
    kind = kTableTooFewPixels;
    return false;
  }

  // The set orders the ink by row and then column and removes duplicates, so each entry of rows is
  // one inked row from left to right. Rows without ink get no entry.
  std::set<std::pair<int32_t, int32_t>> sorted;  // (y, x)
  for (const OPoint& pt : tableInk.points) sorted.insert({pt.y, pt.x});
  std::vector<std::vector<OPoint>> rows;
  for (const auto& yx : sorted) {
    if (rows.empty() || rows.back().front().y != yx.first) rows.emplace_back();
    rows.back().push_back(OPoint{yx.second, yx.first});
  }

  horizontal.inkArea = tableInk;
  horizontal.page = page;
  const size_t before = tableInk.points.size();
  // Runs before the vertical side is given the ink, so that side works without the bands. A
  // changed point count shows that bands were removed, which later makes the ink count as ruled
  // whatever the other tests say.
  horizontal.RemoveSolidBands(tableInk.points, rows);
  const bool bands = tableInk.points.size() != before;
  horizontal.EstimateThickness(thicknessH);
  vertical.inkArea = tableInk;
  vertical.page = page;
  vertical.EstimateThickness(thicknessV);
  // Each direction is given the other's thickness, so both estimates come before either
  // extraction.
  horizontal.otherThickness = thicknessV;
  vertical.otherThickness = thicknessH;
  horizontal.ExtractLines();
  // The verticals take over the skew and centre of the horizontals, so both lists are straightened
  // by the same turn. This has to stand between the two extractions.
  vertical.skewAngle = horizontal.skewAngle;
  vertical.centreX = horizontal.centreX;
  vertical.centreY = horizontal.centreY;
  vertical.ExtractLines();

  SortByTop(horizontal.rulings);
  SortByLeft(vertical.rulings);
  JoinCollinearRulings();
  // Sorted again because joining returns the groups in order of their first piece, and a joined
  // box can start higher or further left than that piece.
  SortByTop(horizontal.rulings);
  SortByLeft(vertical.rulings);

  auto& h = horizontal.rulings;
  auto& v = vertical.rulings;
  // Short rulings go only after joining, so that pieces of a broken ruling are measured by their
  // joined length.
  h.erase(std::remove_if(h.begin(), h.end(), [](const ORect& r) { return r.right - r.left <= 10; }), h.end());
  v.erase(std::remove_if(v.begin(), v.end(), [](const ORect& r) { return r.bottom - r.top <= 12; }), v.end());
  for (size_t i = 0; i + 1 < h.size(); ++i) {
    const int32_t d = h[i + 1].top - h[i].top;
    // Brings pieces of a slightly stepped ruling to one height: with thickness 3, tops 100 and 110
    // both become 105 and both bottoms 108. The next pair then compares with the levelled top.
    if (d > 0 && d <= 4 * thicknessH) {
      const int32_t top = (h[i].top + h[i + 1].top) / 2;
      h[i].top = h[i + 1].top = top;
      h[i].bottom = h[i + 1].bottom = top + thicknessH;
    }
  }

  DropStubRulings(h, v, 21 * thicknessV, 2 * thicknessV);
  ruled = IsRuledTable();
  table = std::make_unique<RegionTable>();
  // Two rulings each way make a single box, which is left to DetectFrame unless bands were
  // removed. One horizontal over four or more verticals may be a table with an open bottom.
  if (h.size() == 2 && v.size() == 2)
    ruled = false;
  else if (h.size() == 1 && v.size() >= 4)
    ruled = CloseTableBottom();
  if (bands) ruled = true;

  if (ruled) {
    PruneRulings();
    // Pruning can leave too few rulings to enclose a cell, so the count is checked again before
    // any are built.
    if (h.size() < 2 || v.size() < 2) {
      kind = kTableInconsistent;
      return true;
    }
    std::vector<ORect> found;
    BuildCells(found, h, v);
    SeparateNestedCells(found);
    BuildTable(b, found);
    cells = gridBuilder.rectCopy;
    return true;
  }
  if (h.empty() || v.empty()) {
    kind = kTableNotRuled;
    return true;
  }
  DetectFrame();
  return true;
}

// Moves the table out, so a second call would hand over none.
void OTableAnalyzer::TakeResult(TableAnalysisResult& out) {
  out.table = std::move(table);
  out.inner = inner;
  out.kind = kind;
  out.points = tableInk.points;
  if (kind == kTableInconsistent && out.table) {
    for (const RegionTableRow& row : out.table->rows)
      for (const RegionTableCell& cell : row.cells)
        out.contentCorners.emplace_back(cell.secondBox.top, cell.secondBox.left);
    // Two or more cells turn the inconsistent result into the kind that carries their corners;
    // with fewer, it stays as it was.
    if (out.contentCorners.size() >= 2) out.kind = kTableInconsistentWithCells;
  }
}

void OTableAnalyzer::JoinCollinearRulings() {
  horizontal.rulings = JoinPieces(horizontal.rulings, thicknessH, true);
  vertical.rulings = JoinPieces(vertical.rulings, thicknessV, false);
}

bool OTableAnalyzer::IsRuledTable() const {
  const auto& h = horizontal.rulings;
  const auto& v = vertical.rulings;
  if (h.size() < 2 || v.size() < 2 || tableInk.points.empty()) return false;
  // The ink is straightened about the centre the rulings were.
  size_t on = 0;
  // Taken by value because the point is turned to match the straightened rulings, while tableInk
  // keeps its original positions.
  for (OPoint p : tableInk.points) {
    RotatePointAbout(p, horizontal.centreX, horizontal.centreY, horizontal.skewAngle);
    bool hit = false;
    for (const ORect& r : h)
      if (r.left <= p.x && p.x <= r.right && r.top - 5 * thicknessH <= p.y && p.y <= r.bottom + 5 * thicknessH) {
        hit = true;
        break;
      }
    for (size_t i = 0; i < v.size() && !hit; ++i)
      hit = v[i].left - 5 * thicknessV <= p.x && p.x <= v[i].right + 5 * thicknessV && v[i].top <= p.y &&
            p.y <= v[i].bottom;
    if (hit) ++on;
  }
  // A point at a crossing counts once. Of 1000 points, 600 must lie on rulings; much ink elsewhere
  // speaks against a table.
  return static_cast<double>(on) >= 0.6 * static_cast<double>(tableInk.points.size());
}

bool OTableAnalyzer::CloseTableBottom() {
  auto& v = vertical.rulings;
  auto& h = horizontal.rulings;
  if (h.size() != 1 || v.size() < 4) return false;
  int64_t sum = 0;
  int32_t largest = v[0].bottom;
  for (const ORect& r : v) {
    sum += r.bottom;
    largest = std::max(largest, r.bottom);
  }
  const auto mean = static_cast<int32_t>(sum / static_cast<int64_t>(v.size()));
  // Only the leftmost vertical is compared with the mean. Bottoms of 500, 502, 498 and 504 have
  // mean 501, so 500 passes and the new ruling ends at 504, the lowest.
  if (std::abs(v[0].bottom - mean) > 4) return false;
  h.push_back(ORect{largest - thicknessH, h[0].left, h[0].right, largest});
  return true;
}

void OTableAnalyzer::PruneRulings() {
  auto& h = horizontal.rulings;
  auto& v = vertical.rulings;
  const int32_t shortest = 21 * thicknessV;
  h.erase(std::remove_if(h.begin(), h.end(), [&](const ORect& r) { return r.right - r.left <= shortest; }), h.end());
  SortByTop(h);
  SortByLeft(v);
  if (h.size() < 2) return;
  int32_t gap = h[1].top - h[0].bottom;
  for (size_t i = 1; i + 1 < h.size(); ++i) {
    const int32_t g = h[i + 1].top - h[i].bottom;
    // Finds the smallest space between neighbouring rulings, starting from the first pair;
    // overlapping later pairs are ignored. Spaces of 47 and 37 give 37.
    if (g > 0 && g < gap) gap = g;
  }
  // A vertical shorter than the smallest space cannot span even the lowest row of cells.
  v.erase(std::remove_if(v.begin(), v.end(), [&](const ORect& r) { return r.bottom - r.top < gap; }), v.end());
}

}  // namespace ocr
