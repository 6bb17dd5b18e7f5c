// Axis-parallel rules made from the path shapes of a domain: the list that
// the underline, frame, table and region passes read. Each rule remembers the
// path segments it came from, so that a pass that consumes a rule can erase
// it from its shape.
#pragma once

#include <vector>

#include "pagemodel/domain.h"
#include "pagemodel/rule_segment.h"
#include "pagemodel/shape.h"

namespace layout {

using pagemodel::RuleSegment;

// A doubly linked list of rules; it owns them and frees them when it goes.
struct RuleList {
  RuleSegment* first = nullptr;
  RuleSegment* last = nullptr;

  RuleList() = default;
  ~RuleList();
  RuleList(const RuleList&) = delete;
  RuleList& operator=(const RuleList&) = delete;
};

// A rule over the bounds of the source segment's four twips points (at the
// origin without a source), at least 1 x 1; null when memory runs out.
RuleSegment* NewRuleSegment(const pagemodel::PathSegment* source, pagemodel::COLORREF colour,
                            int z);
// A rule for a horizontal or vertical line piece drawn lineWidth twips wide,
// centred on the line; null for any other piece.
RuleSegment* NewRuleFromLine(int x1, int y1, int x2, int y2,
                             const pagemodel::PathSegment* source, pagemodel::COLORREF colour,
                             int lineWidth, int z);
bool AppendRuleSources(RuleSegment* rule, const pagemodel::PathSegment* const* sources, int n);

void AppendRule(RuleList* list, RuleSegment* rule);
void FreeRule(RuleList* list, RuleSegment* rule);
void FreeRuleList(RuleList* list);
// Erases the sources of every removed rule from their shapes, then frees it.
void FlushRemovedRules(RuleList* list);
// Turns the rule's source segments into moves so that their shapes no longer
// draw it; returns the number of sources.
int DisableRuleSources(RuleSegment* rule);

int CountRules(const RuleList& list, bool includeRemoved);

// Builds the rules of the domain's path shapes (and, unless ownObjectsOnly,
// of its root domain's), folding pieces that draw one bar or box. With
// thinLinesOnly only single lines and filled bars no taller than 150 twips
// are kept; with dropBoxes rules both wider and taller than 150 twips go.
int CollectRuleSegments(pagemodel::PDFObjectDomain& domain, RuleList* out, bool dropBoxes,
                        bool thinLinesOnly, bool ownObjectsOnly);

// Appends the rules of the domain's own dashed and dotted strokes, which
// CollectRuleSegments leaves out (a dashed line is no underline or frame),
// and numbers the list again. A table drawn with dashed borders is still
// ruled. Returns the number of rules in the list.
int AppendDashedRules(pagemodel::PDFObjectDomain& domain, RuleList* out);

// Joins touching or nearly touching rules of one row (or column), one
// colour and one thickness, until nothing more joins.
void MergeCollinearRules(RuleList* list);

// The four rules draw the sides of one box of one thickness; outer is the
// box's outside, centre its rectangle through the middle of the sides.
bool IsRuleFrame(RuleSegment* const rules[4], pagemodel::RECT* outer, pagemodel::RECT* centre,
                 int* thickness);

// All rules (removed ones too) by y then x (byRow) or by x then y.
std::vector<RuleSegment*> SortRules(const RuleList& list, bool byRow);

}  // namespace layout
