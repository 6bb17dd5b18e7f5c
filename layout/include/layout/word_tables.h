// Tables and text boxes as word processors print them: every cell border
// drawn as its own short filled rectangle in a fixed order, and boxes as
// four rules. The detection runs once per page domain; every table found
// is finished (filled with its content and checked) before it is kept.
#pragma once

#include "layout/rule_segments.h"
#include "pagemodel/domain.h"
#include "pagemodel/table.h"

namespace layout {

enum RuleClass : int {
  kRuleShort = 0,
  kRuleShortPair = 1,
  kRuleHorizontal = 2,
  kRuleVertical = 3,
  kRuleBoxOrEnd = 4,
};

// Both rules short, at one x with one width, b at a's y or just above it.
bool IsShortPair(const pagemodel::RuleSegment* a, const pagemodel::RuleSegment* b);
// The class of the rule at the cursor; the cursor moves past it (and past
// its partner when they form a short pair) and past removed rules.
int NextRuleClass(pagemodel::RuleSegment** cursor);

struct PageEndTable;

// Framed pictures, word-processor tables, ruled tables, then text boxes;
// true when anything was made. continued: the table that closed the page
// before, when there is one.
bool DetectTablesAndTextBoxes(pagemodel::PDFObjectDomain& domain, const PageEndTable* continued = nullptr);
int DetectMWordTables(pagemodel::PDFObjectDomain& domain);
int DetectMWordTextBoxes(pagemodel::PDFObjectDomain& domain, bool picturesOnly);

// Reads the cell borders from start on; true when a table was made and
// kept.
bool BuildWordTable(pagemodel::PDFObjectDomain& domain, pagemodel::RuleSegment* start);

// Gathers the table's content, lays out its cells and keeps the table when
// its cells form a simple grid of single lines. Takes the table either
// way.
bool FinishTable(pagemodel::PDFObjectDomain& domain, pagemodel::PDFTable* table,
                 pagemodel::RuleSegment* rules, bool fromRecognizer);

}  // namespace layout
