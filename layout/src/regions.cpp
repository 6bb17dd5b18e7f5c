#include "layout/regions.h"

#include <memory>
#include <vector>

#include "layout/rule_segments.h"
#include "layout/occupancy_map.h"
#include "pass_util.h"

namespace layout {

using namespace pagemodel;

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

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
      if (r->colour != kWhite) map.MarkRule(r->x, r->y, r->width, r->height);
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
