#include "layout/regions.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "layout/rule_segments.h"
#include "layout/occupancy_map.h"
#include "layout/reading_order.h"
#include "pass_util.h"

namespace layout {

using namespace pagemodel;

namespace {


// Longest marker: "iii)", "(12)", "2.3.".
constexpr int kMarkerChars = 4;

int NonSpaceChars(const PDFTextRun& r) {
  return static_cast<int>(
      std::count_if(r.text.begin(), r.text.end(), [](char16_t c) { return c != u' ' && c != 0xA0; }));
}

RECT BoxOf(const PDFObject& o) {
  RECT r;
  o.GetQuadRect(&r);
  return r;
}

int VerticalOverlap(const RECT& a, const RECT& b) { return std::min(a.bottom, b.bottom) - std::max(a.top, b.top); }

bool IsPlainRun(const PDFTextRun* r) { return r && !r->deleted && !r->IsGraphicText() && r->direction == kLeftToRight; }

// The region (other than `from`) whose line starts just right of the
// marker, beside it; null when there is none. A line read from the right
// starts at its right end: its marker stands right of it.
PDFObjectDomain* LineBeside(PDFObjectDomain& page, const PDFObjectDomain* from, const PDFTextRun& marker,
                            bool rightToLeft) {
  const RECT m = BoxOf(marker);
  const int height = m.bottom - m.top;
  if (height <= 0) return nullptr;
  // An indent wider than this is a gap between columns, not after a marker.
  const int reach = std::max(marker.sizeTwips, 200) * 2;
  PDFObjectDomain* best = nullptr;
  int bestGap = 0;
  for (int i = 0; i < page.GetCount(); ++i) {
    PDFObjectDomain* d = internal::AsNestedDomain(page.GetAt(i));
    if (!d || d == from || d->deleted || d->IsTextBox()) continue;
    const PDFTextRun* first = nullptr;  // the run of d that starts the marker's line
    RECT f{};
    for (int k = 0; k < d->GetCount(); ++k) {
      const PDFTextRun* r = internal::AsRun(d->GetAt(k));
      if (!IsPlainRun(r) || r->IsWhiteSpace(false)) continue;
      const RECT b = BoxOf(*r);
      const int overlap = VerticalOverlap(m, b);
      if (overlap * 2 < std::min(height, b.bottom - b.top)) continue;
      if (!first || (rightToLeft ? b.right > f.right : b.left < f.left)) {
        first = r;
        f = b;
      }
    }
    if (!first) continue;
    const int gap = rightToLeft ? m.left - f.right : f.left - m.right;
    if (gap < 0 || gap > reach) continue;
    if (!best || gap < bestGap) {
      best = d;
      bestGap = gap;
    }
  }
  return best;
}

// The characters of the region's runs on the run's line: a marker split
// into runs of single letters counts as a whole.
int CharsOnLine(const PDFObjectDomain& region, const PDFTextRun& run) {
  const RECT m = BoxOf(run);
  int chars = 0;
  for (int k = 0; k < region.GetCount(); ++k) {
    const PDFTextRun* r = internal::AsRun(region.GetAt(k));
    if (!r || r->deleted) continue;
    const RECT b = BoxOf(*r);
    if (VerticalOverlap(m, b) > 0) chars += NonSpaceChars(*r);
  }
  return chars;
}

bool JoinRegionMarkers(PDFObjectDomain& page, PDFObjectDomain& region, bool rightToLeft, int* moved) {
  // A column of markers is one run or a few per item; a region of many runs
  // is text.
  constexpr int kMaxRuns = 256;
  if (region.GetCount() > kMaxRuns) return false;
  std::vector<std::pair<PDFObject*, PDFObjectDomain*>> moves;
  bool any = false;
  for (int k = 0; k < region.GetCount(); ++k) {
    PDFObject* o = region.GetAt(k);
    if (!o || o->deleted) continue;
    PDFTextRun* r = internal::AsRun(o);
    if (!IsPlainRun(r)) return false;
    if (r->IsWhiteSpace(false)) continue;
    if (CharsOnLine(region, *r) > kMarkerChars) return false;
    PDFObjectDomain* target = LineBeside(page, &region, *r, rightToLeft);
    if (!target) return false;
    moves.emplace_back(o, target);
    any = true;
  }
  if (!any) return false;
  for (int k = 0; k < region.GetCount(); ++k) {
    PDFObject* o = region.GetAt(k);
    if (!o || o->deleted) continue;
    auto it = std::find_if(moves.begin(), moves.end(), [o](const auto& m) { return m.first == o; });
    // Blank runs of the region are dropped with it.
    if (it == moves.end() || !it->second->Add(o)) continue;
    region.SetAt(k, nullptr);
    ++*moved;
  }
  region.DeleteAll();
  region.MarkDeleted();
  return true;
}

}  // namespace

void SplitIntoRegions(PDFObjectDomain& page, int pageWidth, int pageHeight) {
  if (!page.IsPageRoot()) return;
  PDFMap map;
  map.Init(pageWidth, pageHeight);
  for (int i = 0; i < page.GetCount(); ++i) {
    PDFObject* o = page.GetAt(i);
    if (o && !o->deleted) map.MarkObject(o);
  }
  {
    RuleList rules;
    CollectRuleSegments(page, &rules, true, false, true);
    // White rules are invisible on the page and must not keep text apart.
    for (RuleSegment* r = rules.first; r; r = r->next)
      if (r->colour != internal::kWhite) map.MarkRule(r->x, r->y, r->width, r->height);
  }
  map.FindRegions(page.GetDocument());

  // All regions are gathered in one pass over the page's objects.
  std::vector<std::unique_ptr<PDFObjectDomain>> regions;
  std::vector<GatherRequest> requests;
  try {
    for (int i = 0; i < map.GetRegionCount(); ++i) {
      RECT rect;
      if (!map.GetRegionRect(i, &rect)) continue;
      auto region = std::make_unique<PDFObjectDomain>();
      region->SetDocument(page.GetDocument());
      region->SetRootDomain(&page);
      GatherRequest request;
      request.target = region.get();
      request.rect = rect;
      regions.push_back(std::move(region));
      requests.push_back(request);
    }
  } catch (const std::bad_alloc&) {
    // The regions made so far are kept.
    if (requests.size() < regions.size()) regions.pop_back();
  }
  GatherStats options;
  options.textOnly = true;
  options.zThreshold = -1;
  page.GatherObjectsInRects(options, requests.data(), static_cast<int>(requests.size()));
  for (std::unique_ptr<PDFObjectDomain>& region : regions) {
    if (page.Add(region.get())) {
      region.release();
    } else {
      // The region cannot be kept: its text goes back to the page.
      region->MoveObjectsTo(&page, -1);
    }
  }
  page.Compact();

  for (int i = 0; i < page.GetCount(); ++i) {
    PDFTextRun* r = internal::AsRun(page.GetAt(i));
    if (r && !r->deleted && !r->unmapped && !r->IsGraphicText() && r->IsWhiteSpace(false))
      r->MarkDeleted();
  }
  page.Compact();
}

int JoinMarkersToLines(PDFObjectDomain& page) {
  int moved = 0;
  bool joined = false;
  const bool rightToLeft = ReadsRightToLeft(page);
  for (int i = 0; i < page.GetCount(); ++i) {
    PDFObjectDomain* region = internal::AsNestedDomain(page.GetAt(i));
    if (region && !region->deleted && !region->IsTextBox())
      joined |= JoinRegionMarkers(page, *region, rightToLeft, &moved);
  }
  if (joined) {
    for (int i = 0; i < page.GetCount(); ++i) {
      PDFObjectDomain* region = internal::AsNestedDomain(page.GetAt(i));
      if (region && !region->deleted) region->SetOwners();
    }
    page.Compact();
    CountStatistic(page.GetDocument(), "region.markerJoined", moved);
  }
  return moved;
}

int WrapLinesInDomains(PDFObjectDomain& domain) {
  domain.FlattenChains();
  const int count = domain.GetCount();
  for (int i = 0; i < count; ++i) {
    PDFTextRun* head = internal::AsRun(domain.GetAt(i));
    if (!head || head->deleted || head->prev || head->IsGraphicText()) continue;
    CountStatistic(domain.GetDocument(), "wrap.line");
    auto* line = new (std::nothrow) PDFObjectDomain;
    if (!line) continue;  // the chain stays at this level
    line->SetDocument(domain.GetDocument());
    line->SetRootDomain(&domain);
    line->owner = &domain;
    const RECT empty{0, 0, 0, 0};
    line->SetPageBox(&empty, domain.pageWidth, domain.pageHeight, domain.scale);
    // The chain's runs follow their head in the flattened entries; a run
    // that is not an entry here stays where it is, cut off the line.
    std::vector<PDFObject*> chain;
    int j = i;
    for (PDFObject* x = head; x; x = x->next) {
      while (j < count && domain.GetAt(j) != x) ++j;
      if (j == count) {
        x->UnlinkPrev();
        break;
      }
      domain.SetAt(j, nullptr);
      chain.push_back(x);
    }
    for (PDFObject* x : chain)
      if (!line->Add(x)) delete x;
    line->SetOwners();
    line->UpdateBounds(false);
    if (!domain.Add(line)) {
      line->MoveObjectsTo(&domain, -1);
      delete line;
    }
  }
  return domain.Compact();
}

}  // namespace layout
