#include "layout/main_flow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "layout/block_grouping.h"
#include "layout/merged_block_text.h"
#include "layout/reading_order.h"
#include "pass_util.h"

namespace layout {

using namespace pagemodel;

namespace {

constexpr double kMainFlowShare = 0.8;
// A gap wider than this many times the half-point size ends a graphic line.
constexpr int kWideGapFactor = 5;

struct MainFlowItem {
  PDFObjectDomain* domain;
  bool stacked;
  double score;
};

bool SameFormat(const MSWordCharFormat& a, const MSWordCharFormat& b) {
  return a.size == b.size && std::strcmp(a.fontName, b.fontName) == 0 &&
         std::memcmp(a.panose, b.panose, sizeof a.panose) == 0 && a.family == b.family &&
         std::memcmp(a.fontSignature, b.fontSignature, sizeof a.fontSignature) == 0 &&
         a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
         a.strike == b.strike && a.smallCaps == b.smallCaps && a.allCaps == b.allCaps &&
         a.shadow == b.shadow && a.subscript == b.subscript &&
         a.superscript == b.superscript && a.shadowColor == b.shadowColor &&
         a.shadowOffsetX == b.shadowOffsetX && a.shadowOffsetY == b.shadowOffsetY &&
         a.baselineShift == b.baselineShift && a.spacing == b.spacing &&
         a.horizontalScale == b.horizontalScale && a.fixedPitch == b.fixedPitch &&
         a.color == b.color && a.link == b.link && a.spaceWidth == b.spaceWidth;
}

MSWordCharFormat FormatOf(const PDFTextRun& r, int* spacing) {
  MSWordCharFormat f;
  r.GetCharFormat(&f, r.originY);
  if (spacing) *spacing = f.spacing;
  f.spacing = 0;
  f.baselineShift = 0;
  return f;
}

void SplitAtFormatChanges(PDFTextRun* head) {
  std::vector<PDFTextRun*> chain;
  for (PDFTextRun* r = head; r; r = r->NextRun()) chain.push_back(r);
  MSWordCharFormat reference = FormatOf(*head, nullptr);
  for (PDFTextRun* r : chain) {
    int spacing = 0;
    const MSWordCharFormat f = FormatOf(*r, &spacing);
    if (!SameFormat(f, reference)) {
      reference = f;
      r->UnlinkPrev();
    } else if (spacing > kWideGapFactor * f.size) {
      r->UnlinkNext();
    }
  }
}

void TrimBlankEnds(PDFTextRun* head) {
  PDFTextRun* r = head;
  while (r && r->IsWhiteSpace(false)) {
    PDFTextRun* next = r->NextRun();
    r->MarkDeleted();
    r = next;
  }
  if (!r) return;
  PDFTextRun* last = r->LastRun();
  while (last != r && last->IsWhiteSpace(false)) {
    PDFTextRun* prev = last->PrevRun();
    last->MarkDeleted();
    last = prev;
  }
}

bool HasEmptyRuns(const PDFObjectDomain& d) {
  for (int i = 0; i < d.GetCount(); ++i) {
    const PDFTextRun* r = internal::AsRun(d.GetAt(i));
    if (r && !r->deleted && r->text.empty()) return true;
  }
  return false;
}

// Moves the block's lines into the main flow and tidies the flow. The
// flow's layout sort is left to the caller (*sortPending) when the next
// merge gives the same result without it: between merges the flow's order
// is read only by tests that do not depend on it. A merge first drops the
// empty runs of flowing lines, and a chain that loses its first run may
// start at another's z-order: a flow with empty runs is sorted before.
void MergeIntoFlow(PDFObjectDomain* flow, PDFObjectDomain* other, bool* sortPending) {
  if (*sortPending && HasEmptyRuns(*flow)) {
    flow->SortObjects();
    *sortPending = false;
  }
  other->MoveObjectsTo(flow, -1);
  RemoveEmptyRunsIfFlowing(*flow);
  flow->SetOwners();
  ProcessMergedBlockText(*flow);
  *sortPending = LayoutOrderCanWait(*flow);
  if (!*sortPending) flow->SortObjects();
  other->MarkDeleted();
  other->UpdateBounds(false);
}

// Books, and plain text and positioned HTML, which read a page's blocks
// as a book does but anchor nothing: none writes a block where the page
// shows it.
bool ReflowsText(const PDFObjectDomain& domain) {
  const PageModelDocument* doc = domain.GetDocument();
  if (!doc) return false;
  const int type = doc->GetOutputType();
  return type == kOutputEpub || type == kOutputMobi || type == kOutputText || type == kOutputHtml;
}

// The baselines of the domain's non-empty lines; false when a line is not
// plain horizontal text.
bool Baselines(const PDFObjectDomain& d, std::vector<internal::LineBaseline>* out) {
  for (int i = 0; i < d.GetCount(); ++i) {
    const PDFTextRun* r = internal::AsRun(d.GetAt(i));
    if (!r || r->deleted || r->prev || (!r->next && r->text.empty())) continue;
    if (r->IsGraphicText() || r->direction != kLeftToRight) return false;
    out->push_back(internal::LineBaselineOf(*r));
  }
  return true;
}

// Whether no line of block lies on a line of the flow: their baselines are
// further apart than most of a line (the block's own lines may overlap, a
// script's box may reach into the next line).
bool SharesNoLineWithFlow(const PDFObjectDomain& flow, const PDFObjectDomain& block) {
  std::vector<internal::LineBaseline> f, b;
  if (!Baselines(flow, &f) || !Baselines(block, &b) || b.empty()) return false;
  for (const internal::LineBaseline& x : f)
    for (const internal::LineBaseline& y : b)
      if (std::abs(x.baseline - y.baseline) * 10 <= 7 * std::max(x.size, y.size)) return false;
  return true;
}

}  // namespace

void MarkMainFlowBlock(PDFObjectDomain& domain) {
  std::vector<MainFlowItem> items;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObjectDomain* d = internal::AsNestedDomain(domain.GetAt(i));
    if (!d || d->deleted || d->IsTextBox()) continue;
    d->mainFlow = 0;
    items.push_back({d, d->IsSingleLine(nullptr), d->GetTextScore()});
  }
  std::stable_sort(items.begin(), items.end(), [](const MainFlowItem& a, const MainFlowItem& b) {
    if (a.stacked != b.stacked) return a.stacked;
    return a.score > b.score;
  });
  if (items.empty() || !items.front().stacked) return;
  const double threshold = kMainFlowShare * items.front().score;
  PDFObjectDomain* pick = nullptr;
  RECT best{};
  for (const MainFlowItem& it : items) {
    if (it.score < threshold) break;
    if (!it.stacked) continue;
    RECT r;
    it.domain->GetQuadRect(&r);
    if (!pick || r.left < best.left || (r.left == best.left && r.top < best.top)) {
      pick = it.domain;
      best = r;
    }
  }
  if (pick) pick->mainFlow = 1;
}

bool RemoveEmptyRunsIfFlowing(PDFObjectDomain& domain) {
  if (!domain.HasFlowingLines()) return false;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFTextRun* r = internal::AsRun(domain.GetAt(i));
    if (!r || r->deleted || !r->text.empty()) continue;
    // Keep the line whole: the runs around an empty one stay linked.
    PDFObject* prev = r->prev;
    PDFObject* next = r->next;
    r->MarkDeleted();
    if (prev && next) prev->LinkNext(next);
  }
  domain.Compact();
  return domain.UpdateBounds(true);
}

int MergeSplitLines(PDFObjectDomain& domain) {
  std::vector<BlockItem> items = BuildBlockList(domain);
  int mainIndex = -1;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].domain->IsMainFlow()) {
      mainIndex = static_cast<int>(i);
      break;
    }
  if (mainIndex < 0) return 0;
  // A reflowed book writes the blocks left beside the flow after all of it,
  // far from where the page shows them: there a formula or a figure's text
  // whose own lines overlap one another goes into the flow too, when none of
  // its lines shares a line with the flow's. Plain text and positioned HTML
  // take in the same blocks, so that every reading of the page agrees.
  const bool reflow = ReflowsText(domain);
  // A block across a gutter from the flow is another column of the page.
  const std::vector<int> gutters = ColumnGutters(domain);
  const int flowColumn = ColumnOf(gutters, *items[mainIndex].domain);
  // In a page of columns, one across a table from the flow is the column's
  // next section: a flow written whole would read it before or after the
  // table. A reflowed flow anchors the table to its line above instead.
  const std::vector<RECT> tables = gutters.empty() || reflow ? std::vector<RECT>{} : TableBoxes(domain);
  // Whether a block stays apart from the flow as it stands: in another
  // column, or on a line of the flow's.
  const auto standsApart = [&](size_t i) {
    const PDFObjectDomain& flow = *items[mainIndex].domain;
    PDFObjectDomain& other = *items[i].domain;
    if (!gutters.empty() && ColumnOf(gutters, other) != flowColumn) return true;
    if (reflow) return !SharesNoLineWithFlow(flow, other);
    // The block first: a line it shares with the flow is found before the
    // flow's own pairs are all gone through. The order of the list does not
    // change the answer.
    std::vector<PDFObject*> all;
    for (int k = 0; k < other.GetCount(); ++k) all.push_back(other.GetAt(k));
    for (int k = 0; k < flow.GetCount(); ++k) all.push_back(flow.GetAt(k));
    return !ChainsOnSeparateLines(all.data(), static_cast<int>(all.size()), true);
  };
  // A block under one that stays apart, sharing its width, stays apart too
  // (a closing note under the page's last column, a column's lower blocks):
  // in the flow it would be read before the text above it. A Word page
  // places the blocks left apart in frames where the page shows them, which
  // a reader of its text alone loses: there the flow takes in what it can.
  const PageModelDocument* doc = domain.GetDocument();
  const bool byBoxes = doc && (doc->GetOutputType() == kOutputWord || doc->GetOutputType() == kOutputRtf);
  std::vector<RECT> text(items.size());
  std::vector<bool> apart(items.size(), false);
  for (size_t i = 0; i < items.size(); ++i) {
    if (static_cast<int>(i) == mainIndex || items[i].domain->deleted) continue;
    text[i] = TextBox(*items[i].domain);
    apart[i] = standsApart(i);
  }
  for (bool spread = !byBoxes; spread;) {
    spread = false;
    for (size_t i = 0; i < items.size(); ++i) {
      if (apart[i] || static_cast<int>(i) == mainIndex || items[i].domain->deleted) continue;
      for (size_t k = 0; k < items.size() && !apart[i]; ++k)
        if (apart[k] && text[k].bottom <= text[i].top && text[k].left < text[i].right && text[i].left < text[k].right)
          apart[i] = spread = true;
    }
  }
  int merged = 0;
  bool sortPending = false;
  for (size_t i = 0; i < items.size(); ++i) {
    if (static_cast<int>(i) == mainIndex || apart[i]) continue;
    PDFObjectDomain* flow = items[mainIndex].domain;
    PDFObjectDomain* other = items[i].domain;
    if (other->deleted || TableBetween(tables, *flow, *other)) continue;
    if (reflow ? items[i].score <= 0 : !items[i].stacked) continue;
    // The flow grows with every merge: a line of the blocks it took in may
    // share one with this block.
    if (merged && standsApart(i)) continue;
    MergeIntoFlow(flow, other, &sortPending);
    ++merged;
  }
  if (sortPending) items[mainIndex].domain->SortObjects();
  domain.Compact();
  if (merged) CountStatistic(domain.GetDocument(), "mainflow.merged");
  return merged;
}

int UnifyLineFormats(PDFObjectDomain& domain) {
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObjectDomain* d = internal::AsNestedDomain(domain.GetAt(i));
    if (d && !d->deleted) UnifyLineFormats(*d);
  }
  const int count = domain.GetCount();
  for (int i = 0; i < count; ++i) {
    PDFTextRun* r = internal::AsRun(domain.GetAt(i));
    if (r && r->IsChainHead() && r->IsGraphicText()) SplitAtFormatChanges(r);
  }
  for (int i = 0; i < count; ++i) {
    PDFTextRun* r = internal::AsRun(domain.GetAt(i));
    if (r && r->IsChainHead() && r->IsGraphicText()) TrimBlankEnds(r);
  }
  return domain.Compact();
}

}  // namespace layout
