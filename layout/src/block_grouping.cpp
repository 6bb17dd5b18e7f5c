#include "layout/block_grouping.h"

#include <algorithm>
#include <cstdlib>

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
  for (int i = 0; i < a.GetCount(); ++i) v.push_back(a.GetAt(i));
  if (b)
    for (int i = 0; i < b->GetCount(); ++i) v.push_back(b->GetAt(i));
  return v;
}

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// The mode's geometric rule for G joining M.
bool GeometryHolds(int mode, const BlockItem& m, const BlockItem& g, bool spreadsheet) {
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
      if (RectsOverlap(M, G)) return false;
      return !spreadsheet || std::max(M.top, G.top) < std::min(M.bottom, G.bottom);
    default:
      return true;
  }
}

// Whether another block lies between or beside the pair.
bool NeighbourhoodRefuses(int mode, const std::vector<BlockItem>& items, size_t m, size_t g) {
  const RECT u = Union(items[m].box, items[g].box);
  std::vector<BlockOverlap> withM = ComputeBlockOverlaps(items, items[m].box);
  std::vector<BlockOverlap> withG = ComputeBlockOverlaps(items, items[g].box);
  std::vector<BlockOverlap> withU = ComputeBlockOverlaps(items, u);
  for (size_t k : {m, g}) withM[k] = withG[k] = withU[k] = BlockOverlap{};
  if (mode <= 1) {
    int count = 0;
    for (size_t k = 0; k < items.size(); ++k) {
      if (!withU[k].overlaps) continue;
      ++count;
      if (items[k].box.top <= items[g].box.top) ++count;
    }
    return count > 1;
  }
  for (size_t k = 0; k < items.size(); ++k) {
    if (!items[k].stacked) continue;
    const bool either = withM[k].overlaps || withG[k].overlaps;
    const double area = withM[k].area + withG[k].area;
    if ((withU[k].overlaps && !either) || area * 2 < withU[k].area) return true;
  }
  return false;
}

bool IsCandidate(int mode, const BlockItem& m, const BlockItem& g) {
  if (mode == 2 || mode == 4) {
    std::vector<PDFObject*> a = EntriesOf(*m.domain, nullptr);
    std::vector<PDFObject*> b = EntriesOf(*g.domain, nullptr);
    return ListsStackable(a.data(), static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size()));
  }
  std::vector<PDFObject*> all = EntriesOf(*m.domain, g.domain);
  return ChainsOnSeparateLines(all.data(), static_cast<int>(all.size()), false);
}

int ChoosePartner(int mode, const std::vector<BlockItem>& items, size_t m) {
  int best = -1;
  for (size_t k = 0; k < items.size(); ++k) {
    if (!items[k].candidate) continue;
    if (mode == 5) return static_cast<int>(k);
    if (mode == 2 || mode == 4) {
      if (items[k].box.left > items[m].box.left &&
          (best < 0 || items[k].box.left < items[best].box.left))
        best = static_cast<int>(k);
    } else if (items[k].box.top > items[m].box.top &&
               (best < 0 || items[k].box.top < items[best].box.top)) {
      best = static_cast<int>(k);
    }
  }
  return best;
}

// Moves B's lines into A and tidies A; true when A is no longer stacked.
bool MergeBlocks(int mode, PDFObjectDomain* a, PDFObjectDomain* b) {
  b->MoveObjectsTo(a, -1);
  a->SetOwners();
  ProcessTextRecursive(*a, false);
  if (mode == 2 || mode == 4) JoinChainsOnBaseline(*a, false);
  a->SortObjects();
  a->UpdateBounds(false);
  b->MarkDeleted();
  b->UpdateBounds(false);
  return !a->IsSingleLine(nullptr);
}

// One sweep of one mode; true when anything merged.
bool Sweep(PDFObjectDomain& domain, int mode, bool* unstackedMerge) {
  std::vector<BlockItem> items = BuildBlockList(domain);
  const bool spreadsheet =
      domain.GetDocument() && domain.GetDocument()->GetOutputType() == kOutputSpreadsheet;
  bool merged = false;
  for (size_t m = 0; m < items.size(); ++m) {
    if (spreadsheet && mode != 2 && mode != 4) break;
    while (items[m].stacked) {
      for (BlockItem& it : items) it.candidate = false;
      for (size_t g = 0; g < items.size(); ++g) {
        if (g == m || !items[g].stacked) continue;
        if (!GeometryHolds(mode, items[m], items[g], spreadsheet)) continue;
        if (NeighbourhoodRefuses(mode, items, m, g)) continue;
        if (IsCandidate(mode, items[m], items[g])) items[g].candidate = true;
      }
      const int partner = ChoosePartner(mode, items, m);
      if (partner < 0) break;
      BlockItem& b = items[partner];
      if (MergeBlocks(mode, items[m].domain, b.domain)) {
        *unstackedMerge = true;
        CountStatistic(domain.GetDocument(), "blocks.unstackedMerge");
      }
      items[m] = MakeItem(items[m].domain);
      b.stacked = false;
      b.score = 0;
      b.box = QuadRectOf(*b.domain);
      merged = true;
    }
  }
  for (BlockItem& it : items) it.candidate = false;
  return merged;
}

}  // namespace

std::vector<BlockItem> BuildBlockList(PDFObjectDomain& domain) {
  std::vector<BlockItem> items;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObjectDomain* d = internal::AsNestedDomain(domain.GetAt(i));
    if (!d || d->deleted || d->IsInitialPiece() || d->IsTextBox()) continue;
    items.push_back(MakeItem(d));
  }
  std::stable_sort(items.begin(), items.end(), [](const BlockItem& a, const BlockItem& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.box.top != b.box.top) return a.box.top < b.box.top;
    return a.box.left < b.box.left;
  });
  return items;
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
  for (int mode = 0; mode <= 5; ++mode)
    while (Sweep(domain, mode, &unstackedMerge)) {
    }
  domain.Compact();
  if (unstackedMerge) domain.SplitBlocksIntoLines();
}

}  // namespace layout
