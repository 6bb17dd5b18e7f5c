#include "layout/reading_order.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "pass_util.h"
#include "platform/unicode_properties.h"

namespace layout {

using namespace pagemodel;

namespace {

// The pairs are weighed against every other block: a page of more blocks
// than this (a scattered chart's labels) keeps the order it has.
constexpr std::size_t kMostBlocks = 400;

// A gutter is this many ems of the page's text wide at least: wider than
// the gap between words or between a table's cells.
constexpr int kGutterEms = 2;

// Lines of one row stand on one baseline within a twentieth of an em.
constexpr int kBaselineSlack = 20;

struct Block {
  PDFObject* object;
  RECT box;
  // Where its text stands: a domain's runs, a table's box.
  std::vector<RECT> pieces;
  // Its text lines; none for a table.
  int lines = 0;
};

bool IsBlock(const PDFObject* o) {
  return o && !o->deleted && (o->GetType() == kTypeDomain || o->GetType() == kTypeTable);
}

// The block's pieces and their union. The page fitting widens a flow's box
// to the margins, over the columns beside it, but its runs keep their
// places: a domain is read where its text stands (byText). A Word page
// places its blocks by their boxes and keeps their order by them.
Block MakeBlock(PDFObject* o, bool byText) {
  Block b{o, RECT{}, {}};
  o->GetQuadRect(&b.box);
  if (byText && o->GetType() == kTypeDomain) {
    const auto* d = static_cast<const PDFObjectDomain*>(o);
    RECT text{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int i = 0; i < d->GetCount(); ++i) {
      const PDFTextRun* r = internal::AsRun(d->GetAt(i));
      if (!r || r->deleted || r->text.empty()) continue;
      if (!r->prev) ++b.lines;
      RECT q{};
      r->GetQuadRect(&q);
      if (q.right <= q.left || q.bottom <= q.top) continue;
      b.pieces.push_back(q);
      text = internal::Union(text, q);
    }
    if (!b.pieces.empty()) b.box = text;
  }
  if (b.pieces.empty()) b.pieces.push_back(b.box);
  return b;
}

bool WidthsOverlap(const RECT& a, const RECT& b) { return a.left < b.right && b.left < a.right; }

// A line's last letters may reach a little into the column beside it: boxes
// share their width only when more than a tenth of the narrower overlaps.
int BesideSlack(const RECT& a, const RECT& b) { return std::min(a.right - a.left, b.right - b.left) / 10; }

bool SharesWidth(const RECT& a, const RECT& b) {
  return std::min(a.right, b.right) - std::max(a.left, b.left) > BesideSlack(a, b);
}

// The width of the block's pieces level with the rows top..bottom (most of
// a piece's height within them: a line whose descent touches the next
// block's first line is not beside it); empty (left > right) when none is.
RECT LevelSpan(const Block& block, int top, int bottom) {
  RECT span{INT_MAX, top, INT_MIN, bottom};
  for (const RECT& p : block.pieces)
    if (2 * (std::min(p.bottom, bottom) - std::max(p.top, top)) > p.bottom - p.top)
      span.left = std::min(span.left, p.left), span.right = std::max(span.right, p.right);
  return span;
}

// Whether a is read before b by the page's geometry alone.
bool ReadBefore(const std::vector<Block>& blocks, std::size_t ia, std::size_t ib) {
  const RECT& a = blocks[ia].box;
  const RECT& b = blocks[ib].box;
  const int slack = BesideSlack(a, b);
  if (SharesWidth(a, b)) {
    // Side by side where they are level: a column beside a block that a
    // title above it makes as wide as both.
    const RECT la = LevelSpan(blocks[ia], b.top, b.bottom);
    const RECT lb = LevelSpan(blocks[ib], a.top, a.bottom);
    if (la.left < la.right && lb.left < lb.right) {
      const int levelSlack = std::min(la.right - la.left, lb.right - lb.left) / 10;
      if (la.right <= lb.left + levelSlack) return true;
      if (lb.right <= la.left + levelSlack) return false;
    }
    // Above the other: most of a lies higher than most of b.
    return a.top + a.bottom < b.top + b.bottom;
  }
  if (a.right > b.left + slack || a.left >= b.left) return false;
  // a is wholly left of b: a comes first unless a block that shares the
  // width of both stands between them, above one and below the other (a
  // heading across the columns ends those above it; a table's code column
  // beside its descriptions is read before the next heading's lines). A
  // line of b's column whose letters reach only a little over a's stands
  // beside a, not across it.
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    if (k == ia || k == ib) continue;
    const RECT& c = blocks[k].box;
    if (!SharesWidth(c, a) || !SharesWidth(c, b)) continue;
    if ((c.top >= a.bottom && c.bottom <= b.top) || (c.top >= b.bottom && c.bottom <= a.top)) return false;
  }
  return true;
}

// Where a block stands as the page's furniture: a single line alone under
// all the other blocks, well apart from them (a page number, a footer
// line centred under the columns), is read after all of them, though it
// lies left of a column's foot; one alone over them all (a running head)
// is read before them. 1 below, -1 above, 0 for the page's own text.
int FurnitureSide(const std::vector<Block>& blocks, std::size_t k) {
  const Block& f = blocks[k];
  if (f.lines != 1 || blocks.size() < 3) return 0;
  const int apart = 2 * (f.box.bottom - f.box.top);
  bool below = true, above = true;
  for (std::size_t j = 0; j < blocks.size(); ++j) {
    if (j == k) continue;
    below = below && f.box.top - blocks[j].box.bottom >= apart;
    above = above && blocks[j].box.top - f.box.bottom >= apart;
  }
  return below ? 1 : above ? -1 : 0;
}

// Two sides of a gap, each its text lines' baselines (sorted) and how many
// lines it holds (a table counts as a few lines, its rows unknown here).
struct Side {
  std::vector<int> baselines;
  int lines;
};

// Whether a line of `other` stands on baseline y, within the slack.
bool HasLineAt(const std::vector<int>& other, int y, int slack) {
  auto it = std::lower_bound(other.begin(), other.end(), y - slack);
  return it != other.end() && *it <= y + slack;
}

// Whether the blank rows of `dense` (a step down its baselines half as
// long again as its usual one) are blank in `other` too, those at least
// that have lines of `other` above and below them.
bool BlankRowsCross(const std::vector<int>& dense, const std::vector<int>& other, int slack) {
  std::vector<int> steps;
  for (std::size_t k = 1; k < dense.size(); ++k) steps.push_back(dense[k] - dense[k - 1]);
  if (steps.empty() || other.empty()) return false;
  std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
  const int pitch = steps[steps.size() / 2];
  int blank = 0, crossing = 0;
  for (std::size_t k = 1; k < dense.size(); ++k) {
    const int top = dense[k - 1] + slack, bottom = dense[k] - slack;
    if (2 * (dense[k] - dense[k - 1]) <= 3 * pitch || other.front() > top || other.back() < bottom) continue;
    ++blank;
    const auto below = std::upper_bound(other.begin(), other.end(), top);
    if (below == other.end() || *below >= bottom) ++crossing;
  }
  return crossing > 0 && 2 * crossing >= blank;
}

// Whether the two sides of a gap are the halves of a listing's rows (a
// grammar's names and alternatives), read across: half the lines of the
// side with fewer lines, and several, stand on a baseline of the other
// side, and the denser side's blank rows cross the gap, parting the rows
// into groups. Columns of a page run on their own: on their own baselines,
// or, set on one grid (a list in two columns), with blank rows of their
// own or none.
bool ListingRows(const Side& a, const Side& b, int em) {
  const Side& fewer = a.lines <= b.lines ? a : b;
  const Side& more = a.lines <= b.lines ? b : a;
  const int slack = std::max(1, em / kBaselineSlack);
  int shared = 0;
  for (int y : fewer.baselines) shared += HasLineAt(more.baselines, y, slack);
  if (shared < kColumnLines || 2 * shared < fewer.lines) return false;
  return more.baselines.size() >= fewer.baselines.size()
             ? BlankRowsCross(more.baselines, fewer.baselines, slack)
             : BlankRowsCross(fewer.baselines, more.baselines, slack);
}

// The letters of the domain's runs, nested domains' too (a table's cells
// are left out: a page's direction is its running text's).
void CountDirections(const PDFObjectDomain& d, int* rtl, int* ltr) {
  for (int i = 0; i < d.GetCount(); ++i) {
    const PDFObject* o = d.GetAt(i);
    if (!o || o->deleted) continue;
    if (o->GetType() == kTypeDomain) {
      CountDirections(*static_cast<const PDFObjectDomain*>(o), rtl, ltr);
    } else if (o->GetType() == kTypeTextRun) {
      for (char16_t c : static_cast<const PDFTextRun*>(o)->text) {
        *rtl += platform::unicode::IsRightToLeft(c);
        *ltr += platform::unicode::IsLeftToRight(c);
      }
    }
  }
}

// Mirrors a box about the page's left edge: a page read from the right is
// ordered as one read from the left.
RECT Mirrored(const RECT& r) { return RECT{-r.right, r.top, -r.left, r.bottom}; }

}  // namespace

bool ReadsRightToLeft(const PDFObjectDomain& page) {
  int rtl = 0, ltr = 0;
  CountDirections(page, &rtl, &ltr);
  return rtl > ltr;
}

std::vector<int> ColumnGutters(const PDFObjectDomain& page) {
  struct Piece {
    RECT box;
    int lines;
    // Its text lines' baselines: baselines[first, end); none for a table.
    std::size_t first, end;
  };
  std::vector<Piece> pieces;
  std::vector<int> sizes;
  std::vector<int> baselines;
  for (int i = 0; i < page.GetCount(); ++i) {
    const PDFObject* o = page.GetAt(i);
    if (!IsBlock(o)) continue;
    const RECT q = MakeBlock(const_cast<PDFObject*>(o), true).box;
    if (q.right <= q.left || q.bottom <= q.top) continue;
    // A table is as deep as a column's few lines; a block counts its lines.
    int lines = kColumnLines;
    const std::size_t first = baselines.size();
    if (o->GetType() == kTypeDomain) {
      const auto* d = static_cast<const PDFObjectDomain*>(o);
      lines = 0;
      for (int k = 0; k < d->GetCount(); ++k) {
        const PDFTextRun* r = internal::AsRun(d->GetAt(k));
        if (!r || r->deleted || r->text.empty() || r->prev) continue;
        ++lines;
        sizes.push_back(r->sizeTwips);
        baselines.push_back(internal::LineBaselineOf(*r).baseline);
      }
      if (lines == 0) continue;
    }
    pieces.push_back({q, lines, first, baselines.size()});
  }
  // A single line above or below all the other text (a running head, a page
  // number centred under the columns) is the page's furniture: the gutter
  // runs down the text between them.
  const auto furniture = [&](const Piece& p) {
    if (p.lines != 1) return false;
    bool above = true, below = true;
    for (const Piece& o : pieces) {
      if (&o == &p) continue;
      above = above && p.box.bottom <= o.box.top;
      below = below && p.box.top >= o.box.bottom;
    }
    return above || below;
  };
  std::vector<Piece> body;
  for (const Piece& p : pieces)
    if (!furniture(p)) body.push_back(p);
  pieces.swap(body);
  std::vector<int> gutters;
  if (pieces.size() < 2 || sizes.empty()) return gutters;
  std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
  const int em = sizes[sizes.size() / 2];
  const int least = kGutterEms * em;
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.box.left < b.box.left; });
  // The side of pieces[from, to).
  const auto sideOf = [&](std::size_t from, std::size_t to) {
    Side out{{}, 0};
    for (std::size_t k = from; k < to; ++k) {
      out.baselines.insert(out.baselines.end(), baselines.begin() + pieces[k].first, baselines.begin() + pieces[k].end);
      out.lines += pieces[k].lines;
    }
    std::sort(out.baselines.begin(), out.baselines.end());
    return out;
  };
  // Left to right: a gap that no box crosses, with several wide lines on
  // either side, the two sides level for most of the shorter one's height
  // (a page number in the margin beside the text is no column), and not a
  // listing's rows, read across.
  RECT side = pieces[0].box;
  int sideLines = pieces[0].lines;
  std::size_t sideFrom = 0;
  for (std::size_t k = 1; k < pieces.size(); ++k) {
    const Piece& p = pieces[k];
    if (p.box.left - side.right >= least) {
      RECT rest = p.box;
      int restLines = p.lines;
      for (std::size_t j = k + 1; j < pieces.size(); ++j) {
        rest = internal::Union(rest, pieces[j].box);
        restLines += pieces[j].lines;
      }
      const int level = std::min(side.bottom, rest.bottom) - std::max(side.top, rest.top);
      const int shorter = std::min(side.bottom - side.top, rest.bottom - rest.top);
      const bool wide = side.right - side.left >= kColumnEms * em && rest.right - rest.left >= kColumnEms * em;
      if (wide && sideLines >= kColumnLines && restLines >= kColumnLines && 2 * level >= shorter &&
          !ListingRows(sideOf(sideFrom, k), sideOf(k, pieces.size()), em)) {
        gutters.push_back((side.right + p.box.left) / 2);
        side = p.box;
        sideLines = p.lines;
        sideFrom = k;
        continue;
      }
    }
    side = internal::Union(side, p.box);
    sideLines += p.lines;
  }
  return gutters;
}

RECT TextBox(const PDFObject& block) { return MakeBlock(const_cast<PDFObject*>(&block), true).box; }

int ColumnOf(const std::vector<int>& gutters, const PDFObject& o) { return ColumnOf(gutters, TextBox(o)); }

int ColumnOf(const std::vector<int>& gutters, const RECT& box) {
  int column = 0;
  for (int g : gutters) {
    if (box.left < g && box.right > g) return -1;
    if (box.left >= g) ++column;
  }
  return column;
}

std::vector<RECT> TableBoxes(const PDFObjectDomain& page) {
  std::vector<RECT> tables;
  for (int i = 0; i < page.GetCount(); ++i) {
    const PDFObject* o = page.GetAt(i);
    if (!IsBlock(o) || o->GetType() != kTypeTable) continue;
    RECT q{};
    o->GetQuadRect(&q);
    tables.push_back(q);
  }
  return tables;
}

bool TableBetween(const std::vector<RECT>& tables, const RECT& a, const RECT& b) {
  const RECT u = internal::Union(a, b);
  for (const RECT& t : tables)
    if (RectsOverlap(t, u) && !RectsOverlap(t, a) && !RectsOverlap(t, b)) return true;
  return false;
}

bool TableBetween(const std::vector<RECT>& tables, const PDFObject& a, const PDFObject& b) {
  if (tables.empty()) return false;
  return TableBetween(tables, MakeBlock(const_cast<PDFObject*>(&a), true).box,
                      MakeBlock(const_cast<PDFObject*>(&b), true).box);
}

bool OrderBlocksForReading(PDFObjectDomain& page) {
  std::vector<int> places;
  std::vector<Block> blocks;
  const PageModelDocument* doc = page.GetDocument();
  const bool byText = !doc || (doc->GetOutputType() != kOutputWord && doc->GetOutputType() != kOutputRtf);
  for (int i = 0; i < page.GetCount(); ++i) {
    PDFObject* o = page.GetAt(i);
    if (!IsBlock(o)) continue;
    Block block = MakeBlock(o, byText);
    if (block.box.right <= block.box.left || block.box.bottom <= block.box.top) continue;
    places.push_back(i);
    blocks.push_back(std::move(block));
  }
  const std::size_t n = blocks.size();
  if (n < 2 || n > kMostBlocks) return false;
  if (ReadsRightToLeft(page))
    for (Block& b : blocks) {
      b.box = Mirrored(b.box);
      for (RECT& p : b.pieces) p = Mirrored(p);
    }
  // Kahn's order over the "read before" relation; among the blocks free to
  // come next, the one that came first in the list. A cycle (boxes that
  // overlap crosswise, a stray piece of a line beside its column) is broken
  // at the topmost block left, as the page is read downwards: breaking it at
  // the first in the list would read a column before blocks above it.
  std::vector<int> furniture(n);
  for (std::size_t k = 0; k < n; ++k) furniture[k] = FurnitureSide(blocks, k);
  const auto before = [&](std::size_t a, std::size_t b) {
    if (furniture[a] != furniture[b]) return furniture[a] < furniture[b];
    return ReadBefore(blocks, a, b);
  };
  std::vector<std::vector<std::size_t>> after(n);
  std::vector<int> pending(n, 0);
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = 0; b < n; ++b)
      if (a != b && before(a, b)) {
        after[a].push_back(b);
        ++pending[b];
      }
  std::vector<bool> done(n, false);
  std::vector<std::size_t> order;
  order.reserve(n);
  while (order.size() < n) {
    std::size_t next = n;
    for (std::size_t k = 0; k < n && next == n; ++k)
      if (!done[k] && pending[k] == 0) next = k;
    if (next == n)
      for (std::size_t k = 0; k < n; ++k)
        if (!done[k] && (next == n || blocks[k].box.top < blocks[next].box.top)) next = k;
    done[next] = true;
    order.push_back(next);
    for (std::size_t b : after[next]) --pending[b];
  }
  bool moved = false;
  for (std::size_t k = 0; k < n; ++k) {
    moved |= order[k] != k;
    page.SetAt(places[k], blocks[order[k]].object);
  }
  return moved;
}

}  // namespace layout

namespace layout {

namespace {

// A line of the flow: its head's place among the flow's entries, the
// chain's box, size and the place after its last run.
struct FlowLine {
  int head, end;
  RECT box;
  int size;
};

std::vector<FlowLine> FlowLines(const PDFObjectDomain& flow) {
  std::vector<FlowLine> lines;
  for (int i = 0; i < flow.GetCount(); ++i) {
    const PDFTextRun* r = internal::AsRun(flow.GetAt(i));
    if (!r || r->deleted || r->prev || r->IsGraphicText() || r->IsChainWhiteSpace(true)) continue;
    RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    int end = i + 1;
    for (const PDFTextRun* k = r; k; k = k->NextRun()) {
      RECT q{};
      k->GetQuadRect(&q);
      box = internal::Union(box, q);
    }
    // The chain's runs follow its head in the flow's list (FlattenChains).
    while (end < flow.GetCount() && flow.GetAt(end) && flow.GetAt(end)->prev) ++end;
    lines.push_back({i, end, box, r->sizeTwips});
  }
  return lines;
}

// Whether several of the flow's lines, together a column wide, stand level
// with the block wholly beside it: the block is a column of its own.
bool ColumnBeside(const std::vector<FlowLine>& lines, const RECT& b) {
  int count = 0, em = 0;
  RECT span{INT_MAX, b.top, INT_MIN, b.bottom};
  for (const FlowLine& l : lines) {
    if (l.box.bottom <= b.top || l.box.top >= b.bottom || WidthsOverlap(l.box, b)) continue;
    ++count;
    em = std::max(em, l.size);
    span.left = std::min(span.left, l.box.left);
    span.right = std::max(span.right, l.box.right);
  }
  return count >= kColumnLines && span.right - span.left >= kColumnEms * em;
}

// Whether the block stands before the flow's line `line`, level with it,
// and before the lines under it that are level with the block too, its
// middle no lower than their foot: a borderless table's name beside its
// description in the flow. It is read before them, as a row is read in the
// page's direction and as a book anchors it.
bool LevelBeforeLines(const std::vector<FlowLine>& lines, std::size_t line, const RECT& b, bool rightToLeft) {
  const auto before = [&](const RECT& l) { return rightToLeft ? b.left >= l.right : b.right <= l.left; };
  if (!before(lines[line].box) || lines[line].box.bottom <= b.top) return false;
  int foot = lines[line].box.bottom;
  for (std::size_t k = line + 1; k < lines.size() && lines[k].box.top < b.bottom && before(lines[k].box); ++k)
    foot = std::max(foot, lines[k].box.bottom);
  return b.top + b.bottom <= 2 * foot;
}

// The blocks read after one line of the flow, in page order, which reads
// blocks side by side column by column. Where they pair off as the cells of
// a table's rows (each level with at most one block beside it, and at least
// two such pairs, each with a cell of one line: a name, a value), they are
// read row by row instead, as a book reads them at the lines beside them: a
// row's cells in the page's direction, the rows and the blocks across them
// from the top. Two paragraphs level side by side are a passage set in
// columns, read column by column.
void ReadCellsInRows(std::vector<int>& blocks, const std::vector<Block>& cells, bool rightToLeft) {
  std::vector<RECT> boxes;
  for (const Block& c : cells) boxes.push_back(c.box);
  const std::size_t n = blocks.size();
  const auto level = [](const RECT& a, const RECT& b) { return a.top < b.bottom && b.top < a.bottom; };
  std::vector<int> partner(n, -1);
  int pairs = 0;
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a + 1; b < n; ++b) {
      if (WidthsOverlap(boxes[a], boxes[b]) || !level(boxes[a], boxes[b])) continue;
      if (partner[a] >= 0 || partner[b] >= 0) return;  // more than a row's two cells: columns
      if (cells[a].lines > 1 && cells[b].lines > 1) return;
      partner[a] = static_cast<int>(b);
      partner[b] = static_cast<int>(a);
      ++pairs;
    }
  if (pairs < 2) return;
  std::vector<std::size_t> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = k;
  const auto rowTop = [&](std::size_t k) {
    const int p = partner[k];
    return p < 0 ? boxes[k].top : std::min(boxes[k].top, boxes[static_cast<std::size_t>(p)].top);
  };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (rowTop(a) != rowTop(b)) return rowTop(a) < rowTop(b);
    return rightToLeft ? boxes[a].right > boxes[b].right : boxes[a].left < boxes[b].left;
  });
  std::vector<int> sorted;
  for (std::size_t k : order) sorted.push_back(blocks[k]);
  blocks.swap(sorted);
}

}  // namespace

int ReadBlocksInFlow(PDFObjectDomain& page) {
  PDFObjectDomain* flow = nullptr;
  for (int i = 0; i < page.GetCount() && !flow; ++i) {
    PDFObjectDomain* d = internal::AsNestedDomain(page.GetAt(i));
    if (d && !d->deleted && d->IsMainFlow()) flow = d;
  }
  if (!flow) return 0;
  std::vector<FlowLine> lines = FlowLines(*flow);
  if (lines.empty()) return 0;
  const std::vector<int> gutters = ColumnGutters(page);
  const int flowColumn = ColumnOf(gutters, *flow);
  const bool rightToLeft = ReadsRightToLeft(page);
  RECT text = lines.front().box;
  for (const FlowLine& l : lines) text = internal::Union(text, l.box);
  // The blocks each line takes after it, in page order.
  std::vector<std::vector<int>> after(lines.size());
  std::vector<std::vector<Block>> afterBlocks(lines.size());
  int moved = 0;
  for (int i = 0; i < page.GetCount(); ++i) {
    PDFObject* o = page.GetAt(i);
    if (!IsBlock(o) || o == flow) continue;
    const Block block = MakeBlock(o, true);
    const RECT& b = block.box;
    if (b.right <= b.left || b.bottom <= b.top) continue;
    if (!gutters.empty() && ColumnOf(gutters, b) != flowColumn) continue;
    if (!WidthsOverlap(b, text) || ColumnBeside(lines, b)) continue;
    std::size_t line = lines.size();
    for (std::size_t k = 0; k < lines.size() && lines[k].box.top <= b.top; ++k) line = k;
    if (line == lines.size()) continue;
    if (line > 0 && o->GetType() == kTypeDomain && LevelBeforeLines(lines, line, b, rightToLeft)) --line;
    after[line].push_back(i);
    afterBlocks[line].push_back(block);
    ++moved;
  }
  if (moved == 0 || !flow->Reserve(flow->GetCount() + moved)) return 0;
  for (std::size_t k = 0; k < lines.size(); ++k) ReadCellsInRows(after[k], afterBlocks[k], rightToLeft);
  // The flow's list anew: each line, then the blocks read after it.
  std::vector<PDFObject*> entries;
  std::size_t line = 0;
  for (int i = 0; i < flow->GetCount(); ++i) {
    entries.push_back(flow->GetAt(i));
    for (; line < lines.size() && i + 1 == lines[line].end; ++line)
      for (int k : after[line]) {
        entries.push_back(page.GetAt(k));
        page.SetAt(k, nullptr);
      }
  }
  const int count = flow->GetCount();
  for (std::size_t k = 0; k < entries.size(); ++k)
    if (static_cast<int>(k) < count)
      flow->SetAt(static_cast<int>(k), entries[k]);
    else
      flow->Add(entries[k]);  // room reserved above
  flow->SetOwners();
  page.Compact();
  return moved;
}

}  // namespace layout
