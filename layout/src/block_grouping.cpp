#include "layout/block_grouping.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "layout/line_domains.h"
#include "layout/merged_block_text.h"
#include "layout/reading_order.h"
#include "layout/runs_into_lines.h"
#include "pass_util.h"

namespace layout {

using namespace pagemodel;

namespace {

constexpr int kDefaultLineSize = 200;
constexpr int kNearLeftEdge = 20;

RECT QuadRectOf(const PDFObject& o) {
  RECT r;
  o.GetQuadRect(&r);
  return r;
}

BlockItem MakeItem(PDFObjectDomain* d) {
  BlockItem item;
  item.domain = d;
  item.box = QuadRectOf(*d);
  item.score = d->GetTextScore();
  item.stacked = d->IsSingleLine(nullptr);
  return item;
}

std::vector<PDFObject*> EntriesOf(const PDFObjectDomain& a, const PDFObjectDomain* b) {
  std::vector<PDFObject*> v;
  v.reserve(a.GetCount() + (b ? b->GetCount() : 0));
  for (int i = 0; i < a.GetCount(); ++i) v.push_back(a.GetAt(i));
  if (b)
    for (int i = 0; i < b->GetCount(); ++i) v.push_back(b->GetAt(i));
  return v;
}

// The mode's geometric rule for G joining M.
bool GeometryHolds(int mode, const BlockItem& m, const BlockItem& g) {
  const RECT& M = m.box;
  const RECT& G = g.box;
  switch (mode) {
    case 0:
    case 1: {
      const bool leftOk =
          mode == 0 ? M.left == G.left : std::abs(M.left - G.left) <= kNearLeftEdge;
      return M.top < G.top && leftOk && M.bottom + GetLastLineSize(*g.domain) >= G.top;
    }
    case 3:
      return M.top < G.top && G.left <= M.right && G.right >= M.left;
    case 2:
    case 4:
      // Side by side: a block wholly below or above the other, in a column
      // further right (a card's closing note under its last column), is no
      // part of it.
      if (RectsOverlap(M, G)) return false;
      return internal::SharesRows(M, G);
    default:
      return internal::SharesRowsOrWidth(M, G);
  }
}

// Whether a lies wholly to one side of b, level with some of its rows.
bool Beside(const RECT& a, const RECT& b) {
  return internal::SharesRows(a, b) && (a.left >= b.right || a.right <= b.left);
}

// Whether two blocks one above the other under one left edge, further
// apart than a line and in one size, are cells of two rows of a borderless
// table: each has a block of its own beside it, on the same side, under one
// left edge, in one size and in the same page column, and the white between
// the two crosses that column too. Read row by row, a name goes with the
// description beside it, not with the next row's name.
bool CellsOfTwoRows(const std::vector<BlockItem>& items, size_t m, size_t g, const std::vector<int>& gutters) {
  const bool mUpper = items[m].box.top < items[g].box.top;
  const BlockItem& upper = mUpper ? items[m] : items[g];
  const BlockItem& lower = mUpper ? items[g] : items[m];
  const RECT& u = upper.box;
  const RECT& l = lower.box;
  const int size = GetLastLineSize(*lower.domain);
  if (u.bottom + size >= l.top || std::abs(u.left - l.left) > kNearLeftEdge) return false;
  // A table's column is set in one size: smaller notes under a page's
  // columns are no row of one.
  if (GetLastLineSize(*upper.domain) != size) return false;
  const int column = ColumnOf(gutters, u);
  for (size_t x = 0; x < items.size(); ++x) {
    if (x == m || x == g || items[x].domain->deleted) continue;
    const RECT& bx = items[x].box;
    if (!Beside(bx, u) || bx.bottom > l.top || ColumnOf(gutters, bx) != column) continue;
    const bool right = bx.left >= u.right;
    for (size_t y = 0; y < items.size(); ++y) {
      if (y == m || y == g || y == x || items[y].domain->deleted) continue;
      const RECT& by = items[y].box;
      if (!Beside(by, l) || (by.left >= l.right) != right || by.top < bx.bottom) continue;
      if (std::abs(bx.left - by.left) > kNearLeftEdge) continue;
      if (GetLastLineSize(*items[x].domain) != GetLastLineSize(*items[y].domain)) continue;
      // The white row between the two side blocks meets the white between
      // the pair.
      if (std::max(u.bottom, bx.bottom) < std::min(l.top, by.top)) return true;
    }
  }
  return false;
}

// One item's overlap with rect, as ComputeBlockOverlaps gives it.
BlockOverlap OverlapOf(const BlockItem& item, const RECT& rect) {
  BlockOverlap out;
  if (!item.domain || item.domain->deleted) return out;
  RECT inter;
  if (!RectsOverlap(item.box, rect, &inter)) return out;
  out.overlaps = true;
  out.area = SameRect(item.box, rect) ? RectArea(rect) : RectArea(inter);
  return out;
}

// Whether another block lies between or beside the pair. Asked for many
// pairs of every sweep: the overlaps are worked out item by item and the
// answer given as soon as it is known, with no lists made.
bool NeighbourhoodRefuses(int mode, const std::vector<BlockItem>& items, size_t m, size_t g) {
  const RECT u = internal::Union(items[m].box, items[g].box);
  if (mode <= 1) {
    int count = 0;
    for (size_t k = 0; k < items.size(); ++k) {
      if (k == m || k == g || !OverlapOf(items[k], u).overlaps) continue;
      ++count;
      if (items[k].box.top <= items[g].box.top) ++count;
      if (count > 1) return true;
    }
    return false;
  }
  for (size_t k = 0; k < items.size(); ++k) {
    if (k == m || k == g || !items[k].stacked) continue;
    const BlockOverlap withU = OverlapOf(items[k], u);
    // Apart from the union there is nothing to refuse (areas are never negative).
    if (!withU.overlaps) continue;
    const BlockOverlap withM = OverlapOf(items[k], items[m].box);
    const BlockOverlap withG = OverlapOf(items[k], items[g].box);
    const bool either = withM.overlaps || withG.overlaps;
    const double area = withM.area + withG.area;
    if ((withU.overlaps && !either) || area * 2 < withU.area) return true;
  }
  return false;
}

bool ChainsMeasurable(BlockItem& item, const std::vector<PDFObject*>& entries) {
  if (item.chainsMeasurable < 0)
    item.chainsMeasurable =
        pagemodel::ChainsMeasurable(entries.data(), static_cast<int>(entries.size())) ? 1 : 0;
  return item.chainsMeasurable == 1;
}

bool IsCandidate(int mode, BlockItem& m, BlockItem& g) {
  if (mode == 2 || mode == 4) {
    std::vector<PDFObject*> a = EntriesOf(*m.domain, nullptr);
    std::vector<PDFObject*> b = EntriesOf(*g.domain, nullptr);
    // Two columns whose lines share baselines are not one block read across.
    // ListsStackable, with each block's chains measured once.
    return ChainsMeasurable(m, a) && ChainsMeasurable(g, b) &&
           ListsStackableMeasured(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size())) &&
           !BlocksMeetAtGutter(*m.domain, *g.domain);
  }
  // Both blocks are stacked (their items say so only while it holds), so a
  // pair that shares a line holds a chain of each: only those pairs are
  // compared.
  std::vector<PDFObject*> a = EntriesOf(*g.domain, nullptr);
  std::vector<PDFObject*> b = EntriesOf(*m.domain, nullptr);
  return ChainListsOnSeparateLines(a.data(), static_cast<int>(a.size()), b.data(),
                                   static_cast<int>(b.size()));
}

// The items that may become m's partner, in the order the choice prefers
// them: the candidate nearest below (modes 0, 1, 3) or nearest to the right
// (modes 2, 4), the first of equals; in mode 5 the first candidate.
std::vector<size_t> PartnerOrder(int mode, const std::vector<BlockItem>& items, size_t m) {
  std::vector<size_t> order;
  order.reserve(items.size());
  for (size_t k = 0; k < items.size(); ++k) {
    if (k == m || !items[k].stacked) continue;
    if (mode == 5) {
      order.push_back(k);
    } else if (mode == 2 || mode == 4) {
      if (items[k].box.left > items[m].box.left) order.push_back(k);
    } else if (items[k].box.top > items[m].box.top) {
      order.push_back(k);
    }
  }
  if (mode == 5) return order;
  const bool byLeft = mode == 2 || mode == 4;
  std::stable_sort(order.begin(), order.end(), [&items, byLeft](size_t a, size_t b) {
    return byLeft ? items[a].box.left < items[b].box.left : items[a].box.top < items[b].box.top;
  });
  return order;
}

// The first item in the preferred order that passes the mode's geometry, the
// neighbourhood and the line test: the checks are costly, so they stop at
// the partner instead of marking every candidate first.
int ChoosePartner(int mode, std::vector<BlockItem>& items, size_t m,
                  const std::vector<int>& gutters, const std::vector<RECT>& tables) {
  const int column = ColumnOf(gutters, items[m].box);
  for (size_t g : PartnerOrder(mode, items, m)) {
    if (!GeometryHolds(mode, items[m], items[g])) continue;
    // Lines across a gutter of the page are in different columns.
    if (ColumnOf(gutters, items[g].box) != column) continue;
    if (TableBetween(tables, items[m].box, items[g].box)) continue;
    if ((mode == 3 || mode == 5) && !internal::SharesRows(items[m].box, items[g].box) &&
        CellsOfTwoRows(items, m, g, gutters))
      continue;
    if (NeighbourhoodRefuses(mode, items, m, g)) continue;
    if (IsCandidate(mode, items[m], items[g])) return static_cast<int>(g);
  }
  return -1;
}

// Moves B's lines into A and tidies A; A's item as it now is. A's layout
// sort is left to the caller (*sortPending) when the next merge gives the
// same result without it: until A's merges end, only the next merge looks
// at A's order.
BlockItem MergeBlocks(int mode, const BlockItem& itemA, const BlockItem& itemB,
                      PageRuleCache* rules, bool* sortPending) {
  PDFObjectDomain* a = itemA.domain;
  PDFObjectDomain* b = itemB.domain;
  // When the lines are not built again, the merged block holds the very runs
  // of both, unchanged: its run bounds are the union of theirs.
  RECT boundsB = itemB.runBounds;
  const bool knownB =
      itemA.runBoundsKnown && (itemB.runBoundsKnown || b->GetTextRunBounds(&boundsB));
  b->MoveObjectsTo(a, -1);  // sets the owners of a's entries
  const bool rebuilt = ProcessMergedBlockText(*a, rules);
  if (rebuilt && (mode == 2 || mode == 4)) JoinChainsOnBaseline(*a, false);
  *sortPending = LayoutOrderCanWait(*a);
  if (!*sortPending) a->SortObjects();
  BlockItem item;
  if (!rebuilt && knownB) {
    item.runBounds = internal::Union(itemA.runBounds, boundsB);
    item.runBoundsKnown = true;
  } else {
    item.runBoundsKnown = a->GetTextRunBounds(&item.runBounds);
  }
  if (item.runBoundsKnown)
    a->SetTextRunBounds(item.runBounds);
  else
    a->UpdateBounds(false);
  b->MarkDeleted();
  b->UpdateBounds(false);
  item.domain = a;
  item.box = QuadRectOf(*a);
  item.score = a->GetTextScore();
  // The partner was chosen in these modes only when the chains of both lay
  // on separate lines; when the lines were not built again they are those
  // very chains.
  item.stacked = !rebuilt && mode != 2 && mode != 4 ? true : a->IsSingleLine(nullptr);
  return item;
}

bool BlockOrderLess(const BlockItem& a, const BlockItem& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.box.top != b.box.top) return a.box.top < b.box.top;
  return a.box.left < b.box.left;
}

// The items in block order; entryIndex (when given) gets each item's index
// in the domain.
std::vector<BlockItem> BuildBlockList(PDFObjectDomain& domain, std::vector<size_t>* entryIndex) {
  std::vector<std::pair<size_t, BlockItem>> listed;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObjectDomain* d = internal::AsNestedDomain(domain.GetAt(i));
    if (!d || d->deleted || d->IsInitialPiece() || d->IsTextBox()) continue;
    listed.emplace_back(static_cast<size_t>(i), MakeItem(d));
  }
  std::stable_sort(listed.begin(), listed.end(),
                   [](const auto& a, const auto& b) { return BlockOrderLess(a.second, b.second); });
  std::vector<BlockItem> items;
  items.reserve(listed.size());
  if (entryIndex) entryIndex->clear();
  for (const auto& l : listed) {
    items.push_back(l.second);
    if (entryIndex) entryIndex->push_back(l.first);
  }
  return items;
}

// The list as BuildBlockList would make it again after a sweep: the blocks
// merged away left out, the rest in domain order sorted anew.
void ReorderBlockList(std::vector<BlockItem>* items, std::vector<size_t>* entryIndex) {
  std::vector<std::pair<size_t, BlockItem>> listed;
  listed.reserve(items->size());
  for (size_t k = 0; k < items->size(); ++k)
    if (!(*items)[k].domain->deleted) listed.emplace_back((*entryIndex)[k], (*items)[k]);
  std::sort(listed.begin(), listed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::stable_sort(listed.begin(), listed.end(),
                   [](const auto& a, const auto& b) { return BlockOrderLess(a.second, b.second); });
  items->clear();
  entryIndex->clear();
  for (const auto& l : listed) {
    items->push_back(l.second);
    entryIndex->push_back(l.first);
  }
}

// One sweep of one mode; true when anything merged.
bool Sweep(PDFObjectDomain& domain, std::vector<BlockItem>& items, int mode, const std::vector<int>& gutters,
           const std::vector<RECT>& tables, PageRuleCache* rules, bool* unstackedMerge) {
  const bool spreadsheet =
      domain.GetDocument() && domain.GetDocument()->GetOutputType() == kOutputSpreadsheet;
  bool merged = false;
  for (size_t m = 0; m < items.size(); ++m) {
    if (spreadsheet && mode != 2 && mode != 4) break;
    bool sortPending = false;
    while (items[m].stacked) {
      const int partner = ChoosePartner(mode, items, m, gutters, tables);
      if (partner < 0) break;
      BlockItem& b = items[partner];
      items[m] = MergeBlocks(mode, items[m], b, rules, &sortPending);
      if (!items[m].stacked) {
        *unstackedMerge = true;
        CountStatistic(domain.GetDocument(), "blocks.unstackedMerge");
      }
      b.stacked = false;
      b.score = 0;
      b.box = QuadRectOf(*b.domain);
      merged = true;
    }
    // The choices above read m's entries only through tests that do not
    // depend on their order; the blocks after m read it.
    if (sortPending) items[m].domain->SortObjects();
  }
  return merged;
}

}  // namespace

std::vector<BlockItem> BuildBlockList(PDFObjectDomain& domain) {
  return BuildBlockList(domain, nullptr);
}

std::vector<BlockOverlap> ComputeBlockOverlaps(const std::vector<BlockItem>& items,
                                               const RECT& rect) {
  std::vector<BlockOverlap> out(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].domain || items[i].domain->deleted) continue;
    RECT inter;
    if (!RectsOverlap(items[i].box, rect, &inter)) continue;
    out[i].overlaps = true;
    out[i].area = SameRect(items[i].box, rect) ? RectArea(rect) : RectArea(inter);
  }
  return out;
}

int GetLastLineSize(const PDFObjectDomain& domain) {
  for (int i = domain.GetCount() - 1; i >= 0; --i) {
    const PDFTextRun* r = internal::AsRun(domain.GetAt(i));
    if (!r || !r->IsChainHead()) continue;
    int baseline = 0, size = 0;
    return r->GetDominantBaseline(&baseline, &size) ? size : kDefaultLineSize;
  }
  return kDefaultLineSize;
}

void GroupLinesIntoBlocks(PDFObjectDomain& domain) {
  if (domain.GetCount() == 0) return;
  bool unstackedMerge = false;
  // A merge changes only the two blocks it joins, and the sweep brings the
  // first's item up to date: the others' items still hold for the next
  // sweep, which takes them in the order BuildBlockList would give.
  std::vector<size_t> entryIndex;
  std::vector<BlockItem> items = BuildBlockList(domain, &entryIndex);
  PageRuleCache rules;
  const std::vector<int> gutters = ColumnGutters(domain);
  // In a page of columns a table parts a column's sections; elsewhere text
  // runs on around a table (a figure's table inside a paragraph). A Word
  // page places its blocks where the page shows them: LibreOffice lays the
  // card's tables over its other columns once their headings stand apart.
  const PageModelDocument* doc = domain.GetDocument();
  const bool byBoxes = doc && (doc->GetOutputType() == kOutputWord || doc->GetOutputType() == kOutputRtf);
  const std::vector<RECT> tables = gutters.empty() || byBoxes ? std::vector<RECT>{} : TableBoxes(domain);
  for (int mode = 0; mode <= 5; ++mode)
    while (Sweep(domain, items, mode, gutters, tables, &rules, &unstackedMerge)) ReorderBlockList(&items, &entryIndex);
  domain.Compact();
  if (unstackedMerge) SplitBlocksIntoLines(domain);
}

}  // namespace layout
