#include "row_lines.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "layout/reading_order.h"
#include "pass_util.h"

namespace layout {
namespace internal {

using namespace pagemodel;

namespace {

// Two lines stand on one baseline to a tenth of their size.
constexpr int kSameBaseline = 10;
// A white this many ems wide inside a line parts two columns, and the
// columns of two rows start together to a quarter of an em.
constexpr int kColumnGapEms = 2;
constexpr int kSameStartQuarters = 1;

struct Block {
  const PDFObjectDomain* domain;
  RECT box;
  std::vector<LineBaseline> lines;
  // Baselines of the block's lines without text: an empty cell's line, which
  // holds its row's place in the column.
  std::vector<int> blanks;
};

bool Level(const LineBaseline& a, const LineBaseline& b) {
  return std::abs(a.baseline - b.baseline) * 100 <= kSameBaseline * std::max(a.size, b.size);
}

bool HasLevel(const std::vector<LineBaseline>& lines, const LineBaseline& l) {
  return std::any_of(lines.begin(), lines.end(), [&](const LineBaseline& o) { return Level(o, l); });
}

// Whether the column x holds a line beside l: one of its lines with text
// level with l, or, nearer to l than any of those, a line without text (a
// heading across the table stands beside an empty cell, whose line need not
// share the heading's baseline).
bool Beside(const Block& x, const LineBaseline& l) {
  if (HasLevel(x.lines, l)) return true;
  if (x.blanks.empty()) return false;
  auto distance = [&](int baseline) { return std::abs(baseline - l.baseline); };
  int blank = INT_MAX, text = INT_MAX;
  for (int b : x.blanks) blank = std::min(blank, distance(b));
  for (const LineBaseline& o : x.lines) text = std::min(text, distance(o.baseline));
  return blank < text;
}

// The lines of a level with one of b's, when a and b are two columns of a
// table: every line of either in the rows of the other has a line of the
// other beside it (Beside), the lines of one all lie in the other's rows, and
// they pair with more than half of the other's lines (a note of a few lines
// beside a paragraph is no table). Empty otherwise.
std::vector<int> RowsBeside(const Block& a, const Block& b) {
  auto within = [](const LineBaseline& l, const Block& x) {
    return l.baseline >= x.box.top && l.baseline <= x.box.bottom;
  };
  std::vector<int> rows;
  std::size_t inA = 0, inB = 0;
  for (const LineBaseline& l : a.lines) {
    if (!within(l, b)) continue;
    if (!Beside(b, l)) return {};
    rows.push_back(l.baseline);
    ++inB;
  }
  for (const LineBaseline& l : b.lines) {
    if (!within(l, a)) continue;
    if (!Beside(a, l)) return {};
    ++inA;
  }
  const bool wholeA = inB == a.lines.size(), wholeB = inA == b.lines.size();
  if (rows.size() < 2 || (!(wholeA && 2 * inA > b.lines.size()) && !(wholeB && 2 * inB > a.lines.size()))) return {};
  return rows;
}

// Where the columns after the line's wide whites start: their left ends,
// so only in a line read left to right.
std::vector<int> ColumnStarts(const FLOWING_LINE_DESC& line, int* em) {
  std::vector<int> starts;
  const PDFTextRun* before = nullptr;
  for (const PDFTextRun* r = line.run; r; r = r->NextRun()) {
    if (r->direction != kLeftToRight) return {};
    if (r->text.empty() || r->IsWhiteSpace(false)) continue;
    *em = std::max(*em, r->sizeTwips);
    if (before) {
      const int end = before->originX + std::abs(before->quad.p[1].x - before->quad.p[0].x);
      if (r->originX - end >= kColumnGapEms * std::max(r->sizeTwips, before->sizeTwips)) starts.push_back(r->originX);
    }
    before = r;
  }
  return starts;
}

// Whether the chain that starts at head holds any text other than white.
bool HasText(const PDFTextRun& head) {
  for (const PDFTextRun* r = &head; r; r = r->NextRun())
    if (!r->text.empty() && !r->IsWhiteSpace(true)) return true;
  return false;
}

}  // namespace

std::vector<RowLines> RowBlocks(const PDFObjectDomain& page) {
  std::vector<Block> blocks;
  for (int i = 0; i < page.GetCount(); ++i) {
    const PDFObjectDomain* d = AsNestedDomain(page.GetAt(i));
    if (!d || d->deleted || !d->IsSingleLine(nullptr)) continue;
    Block b{d, TextBox(*d), {}};
    for (int k = 0; k < d->GetCount(); ++k) {
      const PDFTextRun* r = AsRun(d->GetAt(k));
      if (!r || r->deleted || r->prev) continue;
      if (HasText(*r))
        b.lines.push_back(LineBaselineOf(*r));
      else
        b.blanks.push_back(r->originY);
    }
    if (b.lines.size() >= 2) blocks.push_back(std::move(b));
  }
  std::vector<RowLines> out;
  if (blocks.size() < 2) return out;
  const std::vector<int> gutters = ColumnGutters(page);
  for (const Block& a : blocks) {
    const int column = ColumnOf(gutters, a.box);
    for (const Block& b : blocks) {
      if (&a == &b || !SharesRows(a.box, b.box) || (b.box.left < a.box.right && b.box.right > a.box.left) ||
          ColumnOf(gutters, b.box) != column)
        continue;
      std::vector<int> rows = RowsBeside(a, b);
      if (rows.empty()) continue;
      out.push_back(RowLines{a.domain, std::move(rows)});
      break;
    }
  }
  return out;
}

bool StartsRow(const std::vector<FLOWING_LINE_DESC*>& lines, std::size_t j) {
  if (j == 0 || !lines[j - 1]->run || !lines[j]->run) return false;
  int em = 0;
  const std::vector<int> above = ColumnStarts(*lines[j - 1], &em), here = ColumnStarts(*lines[j], &em);
  for (int a : above)
    for (int h : here)
      if (std::abs(a - h) * 4 <= kSameStartQuarters * em) return true;
  return false;
}

}  // namespace internal
}  // namespace layout
