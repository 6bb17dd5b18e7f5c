#include "layout/reading_order.h"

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
};

bool IsBlock(const PDFObject* o) {
  return o && !o->deleted && (o->GetType() == kTypeDomain || o->GetType() == kTypeTable);
}

bool WidthsOverlap(const RECT& a, const RECT& b) { return a.left < b.right && b.left < a.right; }

// Whether a is read before b by the page's geometry alone.
bool ReadBefore(const std::vector<Block>& blocks, std::size_t ia, std::size_t ib) {
  const RECT& a = blocks[ia].box;
  const RECT& b = blocks[ib].box;
  if (WidthsOverlap(a, b)) {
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
  for (int i = 0; i < page.GetCount(); ++i) {
    PDFObject* o = page.GetAt(i);
    if (!IsBlock(o)) continue;
    RECT box{};
    o->GetQuadRect(&box);
    if (box.right <= box.left || box.bottom <= box.top) continue;
    places.push_back(i);
    blocks.push_back({o, box});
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
