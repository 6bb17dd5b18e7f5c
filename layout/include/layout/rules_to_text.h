// Thin lines drawn under or through text become the underline or
// strike-through of the runs they belong to, and leave the drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "pagemodel/domain.h"
#include "pagemodel/rule_segment.h"

namespace layout {

struct RuleList;

// The thin rules of a page's shapes, kept from one call to the next while
// no shape anywhere changed (ShapeChangeCount stands still) and the domain
// asking holds no shape of its own: the merges of one block grouping ask
// for them again and again, and the page's shapes rarely change meanwhile.
class PageRuleCache {
 public:
  PageRuleCache() = default;
  PageRuleCache(const PageRuleCache&) = delete;
  PageRuleCache& operator=(const PageRuleCache&) = delete;

  // The list CollectRuleSegments(domain, out, true, true, false) gives.
  void Collect(pagemodel::PDFObjectDomain& domain, RuleList* out);

  // The rules Collect would hand the domain, when it would hand the kept
  // ones; null when it would collect them anew.
  const std::vector<pagemodel::RuleSegment>* Kept(pagemodel::PDFObjectDomain& domain) const;

  // Whether MergeCollinearRules on the kept rules joins any of them.
  bool KeptRulesJoin();

 private:
  bool valid_ = false;
  int joins_ = -1;  // KeptRulesJoin's answer, -1 until asked
  const pagemodel::PDFObjectDomain* root_ = nullptr;
  double scale_ = 0;
  std::uint64_t changes_ = 0;
  std::vector<pagemodel::RuleSegment> rules_;
};

// Before the runs are chained each run is matched alone; afterwards whole
// lines are, and collinear pieces of a line are joined first. The rules
// come from cache when one is given.
void ApplyRulesToText(pagemodel::PDFObjectDomain& domain, bool afterMerge,
                      PageRuleCache* cache = nullptr);

// The points lie in the box grown by margin and, for two or four points,
// half of them reach its left end and the rest its right end.
bool IsRuleAcrossBox(int left, int top, int right, int bottom, const pagemodel::POINT* points,
                     int count, int margin);

}  // namespace layout
