// Line domains: a block's text chains each become a domain of their own, and
// a large first letter is split from the rest of its line.
#pragma once

#include "pagemodel/domain.h"

namespace layout {

// Every stacked block of the page becomes one domain per text chain; a block
// whose line domains cannot all be made keeps what is left. Returns the
// page's entry count.
int SplitBlocksIntoLines(pagemodel::PDFObjectDomain& page);
// A chain whose first run is much larger than the rest of its line (an
// initial) is split: the first run becomes a line domain of its own, marked
// as an initial piece. Returns the page's entry count.
int SplitLinesAtGaps(pagemodel::PDFObjectDomain& page);

}  // namespace layout
