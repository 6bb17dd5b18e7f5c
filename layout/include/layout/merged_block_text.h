// Bringing the lines of a block up to date after it took in another
// block's objects.
#pragma once

#include "layout/rules_to_text.h"
#include "pagemodel/domain.h"

namespace layout {

// What ProcessTextRecursive(domain, false) does, for a block that has just
// taken in another block's lines. A block grows one merge at a time and its
// lines are built again after each merge, so that the next choice sees the
// lines the two blocks make together; mostly, though, the lines of the two
// lie too far apart across to be linked, merged or joined, and then that
// step, which sorts every run of the block, would leave them as they are
// and is left out. Returns whether the lines were built again (they may
// have changed); false when they are provably as they were. The page's
// rules come from ruleCache when one is given.
bool ProcessMergedBlockText(pagemodel::PDFObjectDomain& domain,
                            PageRuleCache* ruleCache = nullptr);

// Whether linking, merging and joining runs into lines would leave the
// domain's chains as they are: every entry is a left-to-right run and no
// chain ends near enough across to another chain's start (the distance any
// of those steps, scripts included, needs to continue a line).
bool LinesStayApart(const pagemodel::PDFObjectDomain& domain);

// Whether the block's layout sort may wait for its last merge: the next
// merge starts by sorting the entries by z-order, which then gives the same
// order whether the block was sorted by layout or not. That holds when the
// entries are text runs, each chain lies whole and in one piece among them,
// starting with its first run, and no two chains start at the same z-order.
bool LayoutOrderCanWait(const pagemodel::PDFObjectDomain& domain);

}  // namespace layout
