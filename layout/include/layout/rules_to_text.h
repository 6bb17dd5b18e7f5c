// Thin lines drawn under or through text become the underline or
// strike-through of the runs they belong to, and leave the drawing.
#pragma once

#include "pagemodel/domain.h"

namespace layout {

// Before the runs are chained each run is matched alone; afterwards whole
// lines are, and collinear pieces of a line are joined first.
void ApplyRulesToText(pagemodel::PDFObjectDomain& domain, bool afterMerge);

// The points lie in the box grown by margin and, for two or four points,
// half of them reach its left end and the rest its right end.
bool IsRuleAcrossBox(int left, int top, int right, int bottom, const pagemodel::POINT* points,
                     int count, int margin);

}  // namespace layout
