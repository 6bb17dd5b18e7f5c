// The main flow of a page: the block written as its running text, which
// carries the objects anchored in the text; later blocks that fit between
// its lines join it. Also the split of graphic-text lines where their
// character format changes.
#pragma once

#include "pagemodel/domain.h"

namespace layout {

// Chooses the main flow among the nested domains of the domain: the
// stacked block furthest left (then highest) among those scoring at least
// 80 % of the best stacked score. Clears the flag on the others.
void MarkMainFlowBlock(pagemodel::PDFObjectDomain& domain);

// Moves every stacked block none of whose lines shares a line with the main
// flow into it; returns the number of blocks merged.
int MergeSplitLines(pagemodel::PDFObjectDomain& domain);

// When every chain head has a line descriptor, deletes the runs without
// text and returns UpdateBounds(true); otherwise false and no change.
bool RemoveEmptyRunsIfFlowing(pagemodel::PDFObjectDomain& domain);

// Splits graphic-text chains where the character format changes or after a
// wide gap, and trims their blank ends (recursive); returns Compact's
// result.
int UnifyLineFormats(pagemodel::PDFObjectDomain& domain);

}  // namespace layout
