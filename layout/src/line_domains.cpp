/*
 * Moves text lines out of the page's nested blocks into line domains of their own.
 * SplitBlocksIntoLines takes apart blocks that are not a single line and deletes a block once its
 * lines have all moved, while SplitLinesAtGaps detaches leading runs and leaves the rest of the
 * line in its block. Both clear the block's entries for what moved and compact the page at the
 * end.
 */
#include "layout/line_domains.h"

#include <unordered_set>

#include "pagemodel/page_model_document.h"
#include "pagemodel/text_run.h"
#include "pass_util.h"

namespace layout {

using namespace pagemodel;
using internal::AsNestedDomain;
using internal::AsRun;

int SplitBlocksIntoLines(PDFObjectDomain& page) {
  const int original = page.GetCount();
  for (int i = 0; i < original; ++i) {
    auto* q = AsNestedDomain(page.GetAt(i));
    if (!q || q->deleted) continue;
    if (q->IsSingleLine(nullptr)) continue;
    q->FlattenChains();
    RECT box;
    q->GetQuadRect(&box);
    std::unordered_set<PDFObject*> moved;
    bool complete = true;
    for (int k = 0; k < q->GetCount(); ++k) {
      PDFObject* head = q->GetAt(k);
      // Runs with a prev travel with their chain's head, and a head listed twice gets one line
      // domain.
      if (!head || head->prev || moved.count(head)) continue;
      if (!page.NewLineDomain(head, box)) {
        complete = false;
        break;
      }
      CountStatistic(page.GetDocument(), "domain.lineDomain");
      for (PDFObject* x = head; x; x = x->next) moved.insert(x);
    }
    for (int k = 0; k < q->GetCount(); ++k)
      if (moved.count(q->GetAt(k))) q->SetAt(k, nullptr);
    // When a line domain could not be made, the rest stays in its block.
    if (complete) q->MarkDeleted();
    q->Compact();
    if (!complete) q->UpdateBounds(false);
  }
  return page.Compact();
}

int SplitLinesAtGaps(PDFObjectDomain& page) {
  const int original = page.GetCount();
  for (int i = 0; i < original; ++i) {
    auto* q = AsNestedDomain(page.GetAt(i));
    if (!q || q->deleted) continue;
    RECT box;
    q->GetQuadRect(&box);
    for (int k = 0; k < q->GetCount(); ++k) {
      PDFTextRun* r = AsRun(q->GetAt(k));
      if (!r || !r->IsChainHead() || !r->NextRun()) continue;
      int baseline = 0, largest = 0;
      if (!r->NextRun()->GetDominantBaseline(&baseline, &largest)) continue;
      // With sizeTwips 240, a largest of 79 passes and 80 leaves the line whole.
      if (largest >= r->sizeTwips / 3) continue;
      // The rest becomes a chain head itself, so a later entry for it in q is tested in its turn.
      PDFObject* rest = r->UnlinkNext();
      PDFObjectDomain* d = page.NewLineDomain(r, box);
      if (!d) {
        r->LinkNext(rest);  // keep the line whole rather than lose its first run
        continue;
      }
      q->SetAt(k, nullptr);
      d->SetInitialPiece(true);
      CountStatistic(page.GetDocument(), "domain.initialPiece");
    }
    q->Compact();
    q->UpdateBounds(false);
  }
  return page.Compact();
}

}  // namespace layout
