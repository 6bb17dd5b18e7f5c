#include "layout/reading_order.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "pass_util.h"

namespace layout {

using namespace pagemodel;

namespace {

// The pairs are weighed against every other block: a page of more blocks
// than this (a scattered chart's labels) keeps the order it has.
constexpr std::size_t kMostBlocks = 400;

struct Block {
  PDFObject* object;
  RECT box;
  // Where its text stands: a domain's runs, a table's box.
  std::vector<RECT> pieces;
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
  if (WidthsOverlap(a, b)) {
    // Side by side where they are level: a column beside a block that a
    // title above it makes as wide as both.
    const RECT la = LevelSpan(blocks[ia], b.top, b.bottom);
    const RECT lb = LevelSpan(blocks[ib], a.top, a.bottom);
    if (la.left < la.right && lb.left < lb.right) {
      if (la.right <= lb.left) return true;
      if (lb.right <= la.left) return false;
    }
    // Above the other: most of a lies higher than most of b.
    return a.top + a.bottom < b.top + b.bottom;
  }
  if (a.right > b.left) return false;
  // a is wholly left of b: a comes first unless a block that shares the
  // width of both stands between them, below a and above b.
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    if (k == ia || k == ib) continue;
    const RECT& c = blocks[k].box;
    if (WidthsOverlap(c, a) && WidthsOverlap(c, b) && c.top >= a.bottom && c.bottom <= b.top) return false;
  }
  return true;
}

}  // namespace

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
  // Kahn's order over the "read before" relation; among the blocks free to
  // come next, the one that came first in the list. A cycle (boxes that
  // overlap crosswise) is broken the same way.
  std::vector<std::vector<std::size_t>> after(n);
  std::vector<int> pending(n, 0);
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = 0; b < n; ++b)
      if (a != b && ReadBefore(blocks, a, b)) {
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
      for (std::size_t k = 0; k < n && next == n; ++k)
        if (!done[k]) next = k;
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
