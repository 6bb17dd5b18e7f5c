#include "layout/rules_to_text.h"

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "layout/rule_segments.h"
#include "pass_util.h"

namespace layout {

using namespace pagemodel;

namespace {

constexpr int kMargin = 20;

struct Bounds {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  void Add(const Quad& q) {
    const RECT r = QuadBounds(q);
    left = std::min(left, static_cast<int>(r.left));
    top = std::min(top, static_cast<int>(r.top));
    right = std::max(right, static_cast<int>(r.right));
    bottom = std::max(bottom, static_cast<int>(r.bottom));
  }
};

bool Holds(const PDFTextRun* run, const POINT& p) {
  const RECT r = QuadBounds(run->quad);
  return PointNearRect(r.left, r.top, r.right, r.bottom, p.x, p.y, kMargin);
}

// Tries the rule against one chain; true when it became the chain's underline
// or strike-through.
bool ApplyRule(RuleSegment* rule, const std::vector<PDFTextRun*>& chain, const Bounds& cb,
               PageModelDocument* doc) {
  const int cy = rule->y + rule->height / 2;
  const POINT ends[2] = {{rule->x, cy}, {rule->x + rule->width, cy}};
  if (rule->y < cb.top - kMargin || rule->y > cb.bottom + kMargin) return false;
  if (!PointsNearRect(cb.left, cb.top, cb.right, cb.bottom, ends, 2, kMargin)) return false;

  size_t last = chain.size() - 1;
  for (size_t i = 0; i < chain.size(); ++i)
    if (Holds(chain[i], ends[1])) {
      last = i;
      break;
    }
  size_t first = 0;
  for (size_t i = 0; i <= last; ++i)
    if (Holds(chain[i], ends[0])) first = i;

  Bounds covered;
  for (size_t i = first; i <= last; ++i) {
    if (chain[i]->originY != chain[first]->originY) return false;
    if (chain[i]->style.colour != chain[first]->style.colour) return false;
    covered.Add(chain[i]->quad);
  }
  if (chain[first]->style.colour != rule->colour) return false;
  const int b = chain[first]->originY - kMargin;
  if (!IsRuleAcrossBox(covered.left, b + (covered.top - b) * 3 / 5, covered.right,
                       covered.bottom, ends, 2, kMargin))
    return false;

  const bool underline =
      PointsNearRect(covered.left, b, covered.right, covered.bottom, ends, 2, kMargin);
  for (size_t i = first; i <= last; ++i) {
    const int flag = underline ? chain[i]->style.underline : chain[i]->style.strike;
    if (flag) {
      CountStatistic(doc, underline ? "rules.alreadyUnderlined" : "rules.alreadyStruck");
      return false;
    }
  }
  for (size_t i = first; i <= last; ++i)
    (underline ? chain[i]->style.underline : chain[i]->style.strike) = 1;
  CountStatistic(doc, underline ? "rules.underline" : "rules.strike");
  rule->removed = 1;
  return true;
}

// Whether one of the heights (of live rules) lies level with the chains
// that the rules are tried on (those of GetSortedRuns(kRunsByLine)): a rule
// further than kMargin above or below all of them together is further than
// that from each chain, which ApplyRule refuses first; then the runs need
// not be sorted at all. Only the chains' vertical span matters, and the walk
// stops at the first chain that brings a rule level.
bool LevelWithChains(PDFObjectDomain& domain, const std::vector<int>& heights) {
  if (heights.empty()) return false;
  int top = INT_MAX, bottom = INT_MIN;
  for (int i = 0; i < domain.GetCount(); ++i) {
    const PDFTextRun* head = internal::AsRun(domain.GetAt(i));
    if (!head || head->deleted || head->prev || head->IsGraphicText() ||
        head->direction != kLeftToRight)
      continue;
    for (const PDFTextRun* r = head; r; r = r->NextRun())
      for (const POINT& p : r->quad.p) {
        top = std::min(top, static_cast<int>(p.y));
        bottom = std::max(bottom, static_cast<int>(p.y));
      }
    for (int y : heights)
      if (y >= top - kMargin && y <= bottom + kMargin) return true;
  }
  return false;
}

bool RuleLevelWithChains(PDFObjectDomain& domain, const RuleList& rules) {
  std::vector<int> heights;
  for (const RuleSegment* rule = rules.first; rule; rule = rule->next)
    if (!rule->removed) heights.push_back(rule->y);
  return LevelWithChains(domain, heights);
}

// Whether ApplyRulesToText with the cache's kept rules can change nothing
// but what it does when no rule lies level with the chains; then the kept
// rules need not even be copied. Merging collinear pieces keeps the
// position of the piece that stays, so no merged rule is level either.
bool KeptRulesMissChains(PDFObjectDomain& domain, const std::vector<RuleSegment>& kept) {
  std::vector<int> heights;
  for (const RuleSegment& rule : kept)
    if (!rule.removed) heights.push_back(rule.y);
  return !LevelWithChains(domain, heights);
}

// The heads of the chains among GetSortedRuns(kRunsByLine), in its order:
// the rules are tried on whole chains, so the runs inside them need no
// place in the sort, and a stable sort of the heads alone leaves them in the
// order they have among all the runs.
std::vector<PDFTextRun*> SortedChainHeads(PDFObjectDomain& domain) {
  struct Key {
    int y, x, z;
    PDFTextRun* run;
  };
  std::vector<PDFTextRun*> heads;
  try {
    std::vector<Key> keys;
    for (int i = 0; i < domain.GetCount(); ++i) {
      PDFTextRun* r = internal::AsRun(domain.GetAt(i));
      if (!r || r->deleted || r->prev || r->IsGraphicText() || r->direction != kLeftToRight)
        continue;
      keys.push_back(Key{r->originY, r->originX, r->zOrder, r});
    }
    // By baseline, then from the left; the later drawn first.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
      if (a.y != b.y) return a.y < b.y;
      if (a.x != b.x) return a.x < b.x;
      return a.z > b.z;
    });
    heads.reserve(keys.size());
    for (const Key& k : keys) heads.push_back(k.run);
  } catch (const std::bad_alloc&) {
    heads.clear();
  }
  return heads;
}

bool HoldsLiveShape(PDFObjectDomain& domain) {
  for (int i = 0; i < domain.GetCount(); ++i) {
    const PDFShape* shape = internal::AsShape(domain.GetAt(i));
    if (shape && !shape->deleted) return true;
  }
  return false;
}

}  // namespace

const std::vector<RuleSegment>* PageRuleCache::Kept(PDFObjectDomain& domain) const {
  if (!valid_ || HoldsLiveShape(domain)) return nullptr;
  const double scale = domain.scale > 0 ? domain.scale : 1.0;
  if (root_ != domain.GetRootDomain() || scale_ != scale || changes_ != ShapeChangeCount())
    return nullptr;
  return &rules_;
}

bool PageRuleCache::KeptRulesJoin() {
  if (joins_ < 0) {
    RuleList copy;
    for (const RuleSegment& kept : rules_) {
      auto* r = new RuleSegment(kept);
      AppendRule(&copy, r);
    }
    const int live = CountRules(copy, false);
    MergeCollinearRules(&copy);
    joins_ = CountRules(copy, false) != live ? 1 : 0;
  }
  return joins_ == 1;
}

void PageRuleCache::Collect(PDFObjectDomain& domain, RuleList* out) {
  // Shapes of the domain's own join the page's in one list: only the list
  // of the page's shapes alone is kept.
  if (HoldsLiveShape(domain)) {
    CollectRuleSegments(domain, out, true, true, false);
    return;
  }
  const PDFObjectDomain* root = domain.GetRootDomain();
  const double scale = domain.scale > 0 ? domain.scale : 1.0;
  if (valid_ && root_ == root && scale_ == scale && changes_ == ShapeChangeCount()) {
    for (const RuleSegment& kept : rules_) {
      auto* r = new (std::nothrow) RuleSegment(kept);
      if (!r) {
        FreeRuleList(out);
        break;
      }
      AppendRule(out, r);
    }
    if (out->first || rules_.empty()) return;
  }
  valid_ = false;
  joins_ = -1;
  CollectRuleSegments(domain, out, true, true, false);
  try {
    rules_.clear();
    for (const RuleSegment* r = out->first; r; r = r->next) rules_.push_back(*r);
  } catch (const std::bad_alloc&) {
    rules_.clear();
    return;
  }
  // Collecting may itself note shape changes; the count it leaves is the key.
  root_ = root;
  scale_ = scale;
  changes_ = ShapeChangeCount();
  valid_ = true;
}

bool IsRuleAcrossBox(int left, int top, int right, int bottom, const POINT* points, int count,
                     int margin) {
  if (!PointsNearRect(left, top, right, bottom, points, count, margin)) return false;
  if (count != 2 && count != 4) return true;
  const int lo = std::min(top, bottom) - margin, hi = std::max(top, bottom) + margin;
  int inLeft = 0;
  for (int i = 0; i < count; ++i) {
    const POINT& p = points[i];
    if (p.y < lo || p.y > hi) return false;
    if (p.x >= left - margin && p.x <= left + 2 * margin)
      ++inLeft;
    else if (!(p.x >= right - 2 * margin && p.x <= right + margin))
      return false;
  }
  return inLeft == count / 2;
}

void ApplyRulesToText(PDFObjectDomain& domain, bool afterMerge, PageRuleCache* cache) {
  PageModelDocument* doc = domain.GetDocument();
  if (cache)
    if (const std::vector<RuleSegment>* kept = cache->Kept(domain);
        kept && KeptRulesMissChains(domain, *kept)) {
      // What the whole pass below comes to then: the merged pieces are
      // flushed (a shape change, though their sources went to the pieces
      // that stay), and the empty shapes go.
      if (afterMerge) {
        if (kept->empty()) return;
        if (cache->KeptRulesJoin()) NoteShapeChange();
      }
      internal::RootOf(domain)->RemoveEmptyShapes();
      return;
    }
  RuleList rules;
  if (cache)
    cache->Collect(domain, &rules);
  else
    CollectRuleSegments(domain, &rules, true, true, false);
  if (afterMerge) {
    if (!rules.first) return;
    MergeCollinearRules(&rules);
  }
  // Collecting the rules leaves the runs alone, so they are sorted only when
  // there is a rule to try on them.
  std::vector<PDFTextRun*> heads;
  if (rules.first && RuleLevelWithChains(domain, rules)) heads = SortedChainHeads(domain);
  std::vector<PDFTextRun*> chain;
  for (PDFTextRun* head : heads) {
    chain.clear();
    Bounds cb;
    for (PDFTextRun* r = head; r; r = r->NextRun()) {
      chain.push_back(r);
      cb.Add(r->quad);
    }
    for (RuleSegment* rule = rules.first; rule; rule = rule->next)
      if (!rule->removed) ApplyRule(rule, chain, cb, doc);
  }
  FlushRemovedRules(&rules);
  FreeRuleList(&rules);
  internal::RootOf(domain)->RemoveEmptyShapes();
}

}  // namespace layout
