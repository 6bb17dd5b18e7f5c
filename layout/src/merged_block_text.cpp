#include "layout/merged_block_text.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "layout/rules_to_text.h"
#include "layout/runs_into_lines.h"
#include "pass_util.h"

namespace layout {

using namespace pagemodel;

namespace {

// The furthest apart across that the line building continues a line ending
// in t: a join on one baseline (10), a link or merge within the tolerance
// of widened or bulleted runs (25, a quarter of the smaller size) and a
// script in its window (six tenths of t's size).
int LineReach(const PDFTextRun& t) {
  constexpr int kWidestTolerance = 25;
  // A quarter of the smaller size never exceeds six tenths of t's.
  return std::max(kWidestTolerance, t.sizeTwips * 6 / 10);
}

}  // namespace

bool LinesStayApart(const PDFObjectDomain& domain) {
  // Chain heads by their place across, and the end of each chain.
  std::vector<std::pair<int, const PDFTextRun*>> heads;
  for (int i = 0; i < domain.GetCount(); ++i) {
    const PDFTextRun* r = internal::AsRun(domain.GetAt(i));
    if (!r || r->direction != kLeftToRight) return false;
    if (r->IsChainHead()) heads.emplace_back(internal::Across(*r), r);
  }
  std::sort(heads.begin(), heads.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& h : heads) {
    const PDFTextRun* t = h.second->LastRun();
    if (t->direction != kLeftToRight) return false;
    const int across = internal::Across(*t), reach = LineReach(*t);
    auto it = std::lower_bound(heads.begin(), heads.end(), across - reach,
                               [](const auto& a, int v) { return a.first < v; });
    for (; it != heads.end() && it->first <= across + reach; ++it)
      if (it->second != h.second) return false;
  }
  return true;
}

bool LayoutOrderCanWait(const PDFObjectDomain& domain) {
  std::vector<int> starts;
  const int n = domain.GetCount();
  for (int i = 0; i < n;) {
    const PDFObject* head = domain.GetAt(i);
    // Text only: the layout sort also sorts nested domains, each time anew.
    if (!head || head->prev || head->GetType() != kTypeTextRun) return false;
    starts.push_back(head->zOrder);
    for (const PDFObject* x = head; x; x = x->next, ++i)
      if (i >= n || domain.GetAt(i) != x || x->GetType() != kTypeTextRun) return false;
  }
  std::sort(starts.begin(), starts.end());
  return std::adjacent_find(starts.begin(), starts.end()) == starts.end();
}

bool ProcessMergedBlockText(PDFObjectDomain& domain, PageRuleCache* ruleCache) {
  // The steps of ProcessTextRecursive and BuildTextLines, in their order
  // (sorting by z-order leaves the entries compacted).
  domain.SortByZOrder();
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObjectDomain* nested = internal::AsNestedDomain(domain.GetAt(i));
    if (nested && !nested->deleted) ProcessTextRecursive(*nested, false);
  }
  const bool rules = internal::LayoutMode(domain) != 2;
  if (rules) ApplyRulesToText(domain, false, ruleCache);
  // Judged where the line building would start.
  const bool rebuild = !LinesStayApart(domain);
  if (rebuild) {
    LinkRunsIntoLines(domain, false);
    MergeTextRuns(domain);
    JoinChainsOnBaseline(domain, false);
  }
  if (rules) ApplyRulesToText(domain, true, ruleCache);
  ConvertBarsToLines(domain);
  domain.RemoveEmptyShapes();
  domain.Compact();
  return rebuild;
}

}  // namespace layout
