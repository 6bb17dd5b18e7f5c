#include "ocr/model/reading_order.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ocr/model/page.h"
#include "ocr/model/region_table.h"

namespace ocr {
namespace {

double PageWidthInches(const OPage& page) { return page.image ? page.image->width / double(page.GetDpiX()) : 0.0; }
double PageHeightInches(const OPage& page) { return page.image ? page.image->height / double(page.GetDpiY()) : 0.0; }

bool Degenerate(const PageRegion& r) {
  return std::fabs(r.box.right - r.box.left) < 0.0001 || std::fabs(r.box.bottom - r.box.top) < 0.0001;
}

int32_t LineCount(const PageRegion& r) { return static_cast<int32_t>(r.lines.size()); }

// A column this much narrower than the block beside it is a column of
// labels, numbers or short notes, not a column of running text.
constexpr double kBesideWidthShare = 0.25;
// The widest gap, in line heights, between such a column and its block.
constexpr double kBesideGapLines = 3.0;

double Height(const ORectD& r) { return r.bottom - r.top; }

// Another one-line text region stands beside the one-line region `x` on
// the same line: the two share nearly all their height. Lines of two
// columns that merely overlap a little are no such pair.
bool SharesLineBeside(const PageRegion& x) {
  constexpr double kSharedHeight = 0.75;  // of the lower of the two
  for (const PageRegion* p : x.page->regions) {
    if (p == &x || p->kind != kRegionText || LineCount(*p) != 1) continue;
    if (!(p->box.right < x.box.left || x.box.right < p->box.left)) continue;
    const double shared = std::min(p->box.bottom, x.box.bottom) - std::max(p->box.top, x.box.top);
    if (shared >= kSharedHeight * std::min(Height(p->box), Height(x.box))) return true;
  }
  return false;
}

bool HoldsText(const TextLine& line) {
  if (!ORectD::IsValid(line.box)) return false;
  for (const CharRecord& c : line.characters)
    if (c.kind == kCharRecognised) return true;
  return false;
}

}  // namespace

void ComputeSortTolerances(ReadingOrderParams& params, const OPage& page) {
  const double w = PageWidthInches(page);
  const double h = PageHeightInches(page);
  params.leftTolerance = w * 0.02;
  params.rightTolerance = w * 0.02;
  params.lineTolerance = h * 0.01;
  params.gapTolerance = h * 0.1;
  double sum = 0;
  int32_t n = 0;
  for (const PageRegion* r : page.regions) {
    for (const TextStyle& s : r->styles) {
      sum += s.size;
      ++n;
    }
  }
  params.meanFontSize = n ? sum / n : 0.0;
  params.blockingHeight = params.meanFontSize / 144.0;
}

bool RegionPrecedes(const PageRegion& a, const PageRegion& b) {
  auto n = [](const PageRegion& r) { return r.kind == kRegionPicture ? 1 : LineCount(r); };
  const double dx = a.box.left - b.box.left;
  const double dy = a.box.top - b.box.top;
  const double minW = std::min(a.box.right - a.box.left, b.box.right - b.box.left);
  const double minH = std::min(a.box.bottom - a.box.top, b.box.bottom - b.box.top);
  double key = dy;
  if (n(a) > 1 && n(b) > 1) {
    if (std::fabs(dx) >= 0.2 * minW) {
      if (a.box.left <= b.box.left && b.box.left > a.box.right) return true;
      if (a.box.left > b.box.left && a.box.left > b.box.right) return false;
    }
  } else if (n(a) > 1 || n(b) > 1) {
    // A line or picture beside a block, in the column left or right of it,
    // belongs to its own column: ordered by the tops, a column's heading or
    // figure would split the other column from its own text.
    const PageRegion& line = n(a) > 1 ? b : a;
    const PageRegion& block = n(a) > 1 ? a : b;
    if (line.box.top < block.box.bottom && line.box.bottom > block.box.top) {
      if (a.box.right < b.box.left) return true;
      if (b.box.right < a.box.left) return false;
    }
  } else {
    if (std::fabs(a.box.bottom - b.box.bottom) < 0.2 * minH || (dy > -0.000001 && dy < 0.000001)) key = dx;
  }
  return key < 0;
}

void SortRegionList(OPage& page) {
  // The predicate is not a strict weak ordering for every set of boxes, so
  // std::sort could misbehave; region lists are short, and an insertion sort
  // terminates whatever the predicate answers.
  auto& list = page.regions;
  for (size_t i = 1; i < list.size(); ++i) {
    PageRegion* moving = list[i];
    size_t j = i;
    while (j > 0 && RegionPrecedes(*moving, *list[j - 1])) {
      list[j] = list[j - 1];
      --j;
    }
    list[j] = moving;
  }
}

PageRegion* TopmostRegion(const OPage& page) {
  PageRegion* best = nullptr;
  for (PageRegion* r : page.regions)
    if (!best || r->box.top < best->box.top) best = r;
  return best;
}

PageRegion* BottommostRegion(const OPage& page) {
  PageRegion* best = nullptr;
  for (PageRegion* r : page.regions)
    if (!best || r->box.top > best->box.top) best = r;
  return best;
}

bool IsHeaderLine(const PageRegion& x, const ReadingOrderParams& params) {
  if (!x.page) return false;
  const PageRegion* t = TopmostRegion(*x.page);
  if (!t) return false;
  if (t != &x && !(std::fabs(t->box.top - x.box.top) < params.lineTolerance)) return false;
  if (LineCount(x) != 1 || x.styles.empty()) return false;
  // A top line in pieces (a running head's left and right parts) is a head
  // whatever its size: stacked onto the text below, one piece would take
  // that text in before the other piece is read.
  if (SharesLineBeside(x)) return true;
  for (const TextStyle& s : x.styles)
    if (!(s.size < 0.9 * params.meanFontSize)) return false;
  return true;
}

bool IsFooterLine(const PageRegion& x, const ReadingOrderParams& params) {
  if (!x.page) return false;
  const PageRegion* l = BottommostRegion(*x.page);
  if (!l) return false;
  if (l == &x) {
    if (LineCount(x) != 1) return false;
    if (!x.page->image || !x.page->image->HasPixels()) return true;
    const double h = PageHeightInches(*x.page);
    return x.box.top > h - h / 6;
  }
  return std::fabs(l->box.top - x.box.top) < params.lineTolerance && LineCount(x) == 1;
}

bool SameEdgeRole(const PageRegion& s, const ReadingOrderParams& params, const PageRegion& r) {
  return IsHeaderLine(s, params) == IsHeaderLine(r, params) && IsFooterLine(s, params) == IsFooterLine(r, params);
}

bool IsGapFree(const ReadingOrderParams& params, const PageRegion& s, const PageRegion& r) {
  if (!s.page) return true;
  const ORectD u{std::min(s.box.top, r.box.top), std::min(s.box.left, r.box.left), std::max(s.box.right, r.box.right),
                 std::max(s.box.bottom, r.box.bottom)};
  for (const PageRegion* p : s.page->regions) {
    if (p == &s || p == &r) continue;
    ORectD i = p->box;
    ORectD::Intersect(i, u);
    if (i.left <= i.right && i.top <= i.bottom && i.bottom - i.top > params.blockingHeight) return false;
  }
  return true;
}

namespace {

int32_t Checked(const ReadingOrderParams& params, PageRegion& r, PageRegion& s,
                int32_t (*join)(PageRegion&, PageRegion&)) {
  if (params.gapCheck == 255 && !IsGapFree(params, s, r)) return -1;
  if (params.edgeCheck == 255 && !SameEdgeRole(s, params, r)) return -1;
  return join ? join(s, r) : -1;
}

}  // namespace

int32_t CanJoinOnSameLine(const ReadingOrderParams& params, PageRegion& r, PageRegion& s, const RegionJoiner& joiner) {
  if (!(std::fabs(s.box.bottom - r.box.bottom) < params.lineTolerance)) return -1;
  if (!(std::min(std::fabs(s.box.left - r.box.right), std::fabs(s.box.right - r.box.left)) < params.gapTolerance))
    return -1;
  return Checked(params, r, s, joiner.onSameLine);
}

int32_t CanJoinStacked(const ReadingOrderParams& params, PageRegion& r, PageRegion& s, const RegionJoiner& joiner) {
  const bool adjacent = std::fabs(s.box.bottom - r.box.top) < params.gapTolerance ||
                        std::fabs(s.box.top - r.box.bottom) < params.gapTolerance;
  bool aligned = std::fabs(s.box.left - r.box.left) < params.leftTolerance ||
                 std::fabs(s.box.right - r.box.right) < params.rightTolerance;
  if (!aligned && (LineCount(s) == 1 || LineCount(r) == 1)) {
    const double ws = s.box.right - s.box.left;
    const double wr = r.box.right - r.box.left;
    aligned = std::min(ws, wr) > 0.25 * std::max(ws, wr);
  }
  if (!adjacent || !aligned) return -1;
  return Checked(params, r, s, joiner.stacked);
}

TextLine* LineBeside(PageRegion& region, const TextLine& line) {
  TextLine* best = nullptr;
  double most = 0;
  for (TextLine& t : region.lines) {
    if (!ORectD::IsValid(t.box) || !(t.box.right < line.box.left || line.box.right < t.box.left)) continue;
    const double shared = std::min(t.box.bottom, line.box.bottom) - std::max(t.box.top, line.box.top);
    if (shared >= 0.5 * std::min(Height(t.box), Height(line.box)) && shared > most) {
      most = shared;
      best = &t;
    }
  }
  return best;
}

std::vector<std::vector<int32_t>> LineRowsOf(const RegionTableRow& row) {
  // The lines of each cell that hold text.
  std::vector<std::vector<int32_t>> lines(row.cells.size());
  size_t lead = 0, filled = 0;
  for (size_t c = 0; c < row.cells.size(); ++c) {
    const PageRegion* region = row.cells[c].region;
    if (!region || region->kind != kRegionText) continue;
    for (size_t i = 0; i < region->lines.size(); ++i)
      if (HoldsText(region->lines[i])) lines[c].push_back(static_cast<int32_t>(i));
    if (lines[c].empty()) continue;
    if (lines[c].size() < 2) return {};  // a cell of one line beside a wrapped one
    ++filled;
    if (lines[c].size() > lines[lead].size()) lead = c;
  }
  if (filled < 2) return {};
  PageRegion& leading = *row.cells[lead].region;
  std::vector<std::vector<int32_t>> rows(lines[lead].size(), std::vector<int32_t>(row.cells.size(), -1));
  for (size_t j = 0; j < lines[lead].size(); ++j) rows[j][lead] = lines[lead][j];
  for (size_t c = 0; c < row.cells.size(); ++c) {
    if (c == lead) continue;
    for (int32_t i : lines[c]) {
      const TextLine* partner = LineBeside(leading, row.cells[c].region->lines[static_cast<size_t>(i)]);
      const auto at = std::find(lines[lead].begin(), lines[lead].end(),
                                partner ? static_cast<int32_t>(partner - leading.lines.data()) : -1);
      if (at == lines[lead].end()) return {};
      int32_t& slot = rows[static_cast<size_t>(at - lines[lead].begin())][c];
      if (slot >= 0) return {};  // two lines of the cell on one line of the other
      slot = i;
    }
  }
  return rows;
}

int32_t CanJoinBeside(const ReadingOrderParams& params, PageRegion& r, PageRegion& s, const RegionJoiner& joiner) {
  if (!joiner.beside) return -1;
  const bool rRight = s.box.right < r.box.left;
  if (!rRight && !(r.box.right < s.box.left)) return -1;
  const bool sNarrow = s.box.right - s.box.left <= r.box.right - r.box.left;
  PageRegion& narrow = sNarrow ? s : r;
  PageRegion& wide = sNarrow ? r : s;
  if (!(narrow.box.right - narrow.box.left <= kBesideWidthShare * (wide.box.right - wide.box.left))) return -1;
  // Every line of the column continues its own line of the block.
  std::vector<const TextLine*> partners;
  double height = 0;  // pixels
  for (const TextLine& line : narrow.lines) {
    if (!HoldsText(line)) continue;
    const TextLine* partner = LineBeside(wide, line);
    if (!partner || std::find(partners.begin(), partners.end(), partner) != partners.end()) return -1;
    partners.push_back(partner);
    height += std::max(Height(line.box), Height(partner->box));
  }
  if (partners.size() < 2) return -1;
  height /= static_cast<double>(partners.size());
  const double dpi = s.page ? s.page->GetDpiX() : 72.0;
  const double gap = (rRight ? r.box.left - s.box.right : s.box.left - r.box.right) * dpi;
  if (!(gap <= kBesideGapLines * height)) return -1;
  return Checked(params, r, s, joiner.beside);
}

int32_t MergeNeighbourRegions(ReadingOrderParams& params, OPage& page, PageRegion& s, const RegionJoiner& joiner) {
  for (int32_t j = 1; j <= static_cast<int32_t>(page.regions.size()); ++j) {
    PageRegion& r = *page.regions[j - 1];
    if (&r == &s || r.kind != kRegionText || Degenerate(r)) continue;
    int32_t result = -1;
    if (LineCount(s) == 1 && LineCount(r) == 1) result = CanJoinOnSameLine(params, r, s, joiner);
    if (result != 0) result = CanJoinStacked(params, r, s, joiner);
    if (result != 0 && (LineCount(s) > 1 || LineCount(r) > 1)) result = CanJoinBeside(params, r, s, joiner);
    if (result == 0) {
      params.joined = 255;
      page.RemoveRegionAt(j);
      --j;  // the next region moved into this position
    }
  }
  return 0;
}

int32_t SortRegionsReadingOrder(OPage* page, ReadingOrderParams& params, const RegionJoiner& joiner) {
  if (!page || page->regions.empty()) return -1;
  if (page->regions.size() == 1) return 0;
  ComputeSortTolerances(params, *page);
  SortRegionList(*page);
  do {
    params.joined = 0;
    for (int32_t i = 1; i <= static_cast<int32_t>(page->regions.size()); ++i) {
      PageRegion& s = *page->regions[i - 1];
      if (s.kind == kRegionText && !Degenerate(s)) MergeNeighbourRegions(params, *page, s, joiner);
    }
  } while (params.repeat == 255 && params.joined == 255);
  // Joins change the boxes: a column whose first line stood higher than the
  // neighbouring column's heading has absorbed the rest of its column and
  // would otherwise be read first.
  SortRegionList(*page);
  return 0;
}

}  // namespace ocr
