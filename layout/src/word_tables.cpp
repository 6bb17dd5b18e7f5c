/*
 * Finds tables by reading the ruled lines of a domain as a sequence of corner pieces, horizontals
 * and verticals in a fixed drawing order, and turns a match into a table with laid-out cells. A
 * sweep collects the rules, BuildWordTable parses them from a corner pair through phases that
 * share one Grammar, and FinishTable fills and checks a clone before the domain's own objects are
 * given up. A success disables the rules it used, so the sweep starts again from a new list.
 * DetectTablesAndTextBoxes sets the order of the table and box passes.
 */
#include "layout/word_tables.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "cell_util.h"
#include "layout/frames_and_fills.h"
#include "layout/page_passes.h"
#include "layout/paragraphs.h"
#include "layout/ruling_tables.h"
#include "layout/runs_into_lines.h"
#include "layout/table_cells.h"
#include "pass_util.h"

namespace layout {

using namespace pagemodel;

namespace {

// Rules up to this many twips across are border pieces; longer ones are
// border lines.
constexpr int kShortLimit = 150;
constexpr int kMaxCharsOfRefusedTable = 5;

// Sorts a rule by which of its sides stay within kShortLimit: 10 by 10 is short, 2000 by 10
// horizontal, 10 by 2000 vertical. A rule large both ways shares its class with the end of the
// list, and the grammar accepts neither.
int ClassOf(const RuleSegment* r) {
  const bool narrow = r->width <= kShortLimit;
  const bool low = r->height <= kShortLimit;
  if (narrow && low) return kRuleShort;
  if (low) return kRuleHorizontal;
  if (narrow) return kRuleVertical;
  return kRuleBoxOrEnd;
}

RuleSegment* SkipRemoved(RuleSegment* r) {
  while (r && r->removed) r = r->next;
  return r;
}

void BuildCellParagraphs(PDFTable& table) {
  internal::ForEachCellWithContent(table, [](PDFObjectDomain& cell, const RECT& r) {
    BuildParagraphs(cell, r, true);
  });
}

// The shapes drawing the rules the table used, each once per run of rules
// that share it.
std::vector<PDFObject*> UsedShapes(RuleSegment* rules) {
  std::vector<PDFObject*> shapes;
  for (RuleSegment* r = rules; r; r = r->next) {
    if (!r->usedByTable) continue;
    PDFObject* last = nullptr;
    for (const PathSegment* s : r->sources)
      if (s->owner && s->owner != last) {
        if (shapes.empty() || shapes.back() != s->owner) shapes.push_back(s->owner);
        last = s->owner;
      }
  }
  return shapes;
}

bool GatherInto(PDFObjectDomain& domain, PDFObjectDomain* target, const RECT& rect,
                const std::vector<PDFObject*>* excluded) {
  GatherStats stats;
  // Excluded shapes stay in the domain. Without a list nothing is held back this way.
  if (excluded) {
    stats.excluded = excluded->data();
    stats.excludedCount = static_cast<int>(excluded->size());
  }
  stats.zThreshold = -1;
  GatherRequest request;
  request.target = target;
  request.rect = rect;
  request.stats = &stats;
  return domain.GatherObjectsInRect(request);
}

// Deletes the table, handing back to the domain what it gathered.
// Text chains of a cell that share a line but overlap one another are the
// pieces of one symbol built up from marks, not words side by side: the cell
// still reads as stacked lines.
bool Overprinted(const PDFObjectDomain& cell) {
  std::vector<RECT> chains;
  for (int i = 0; i < cell.GetCount(); ++i) {
    const PDFObject* o = cell.GetAt(i);
    // Only the head of a chain is measured, as the chain bounds stand for the runs linked to it.
    if (!o || o->deleted || o->prev || o->GetType() != kTypeTextRun) continue;
    RECT b;
    static_cast<const PDFTextRun*>(o)->GetChainBounds(&b.left, &b.top, &b.right, &b.bottom, false);
    chains.push_back(b);
  }
  for (std::size_t i = 0; i < chains.size(); ++i)
    for (std::size_t j = i + 1; j < chains.size(); ++j) {
      const RECT &a = chains[i], &b = chains[j];
      const int shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
      if (shared <= 0) continue;
      // Marks of one symbol sit mostly on each other; a line that only
      // grazes another (text half hidden under a banner) is no such mark.
      const int lower = std::min(a.bottom - a.top, b.bottom - b.top);
      // Sharing exactly half the lower height is enough: for heights 200 and 240, a shared 100
      // passes and 80 fails, since 160 is less than 200. A pair side by side fails whatever height
      // it shares.
      if (!(a.left < b.right && b.left < a.right) || 2 * shared < lower) return false;
    }
  return true;
}

// Every cell holds its text as stacked lines (or overprinted marks).
bool CellsReadAsLines(const PDFTable& table) {
  if (table.GetColumnCount() == 0) return false;
  for (int k = 0; k < table.GetCellCount(); ++k) {
    const PDFObjectDomain& d = *table.GetCell(k)->GetContentDomain();
    if (!d.IsSingleLine(nullptr) && !Overprinted(d)) return false;
  }
  return true;
}

// The originals go back to the domain before their table is deleted, and the clone goes with its
// copies. The result is always false, so a caller can return it directly.
bool Refuse(PDFObjectDomain& domain, PDFTable* gathered, PDFObject* clone, const char* why) {
  CountStatistic(domain.GetDocument(), std::string("table.refused.") + why);
  gathered->MoveObjectsTo(&domain, -1);
  delete gathered;
  delete clone;
  return false;
}

// The parser's position. r and c name the cell last opened, with c at -1 before the first vertical
// of a row. columnsSeen counts the cells closed in a row, and cornerShorts the cells opened along
// the rule beneath it.
struct Grammar {
  PDFTable* table;
  int r = 0, c = -1, phase = 0, step = 0, columnsSeen = 0, cornerShorts = 0;
};

enum StepResult { kGoOn, kEnd, kFail };

// Reads the top edge: a corner pair followed by a horizontal, then horizontals parted by single
// shorts, then a second pair followed by a vertical. Each single short opens the next cell of row
// 0, so three columns show two of them.
StepResult Phase0(Grammar& g, int K, int N, RuleSegment* cur) {
  PDFTable* t = g.table;
  switch (K) {
    case kRuleShort:
      if (g.step != 1) return kFail;
      t->AddCell(g.r, g.c + 1);
      t->SetCellLeadingRules(cur, cur);
      ++g.c;
      return kGoOn;
    case kRuleShortPair:
      if (g.step == 0) {
        t->AddCell(0, 0);
        t->SetCellLeadingRules(cur, cur->next);
        g.step = 1;
        if (N != kRuleHorizontal) return kFail;
        g.r = 0;
        g.c = 0;
        return kGoOn;
      }
      if (g.step == 1) {
        if (N != kRuleVertical) return kFail;
        g.step = 2;
        g.phase = 1;
        g.columnsSeen = 0;
        g.c = -1;
        return kGoOn;
      }
      return kFail;
    case kRuleHorizontal:
      t->SetCellTopBorder(cur);
      return kGoOn;
    default:
      return kFail;
  }
}

// Reads the verticals of one row. Each one after the first closes the cell to its left, and unless
// the row ends there it opens the next. What follows the vertical decides whether another row or
// the bottom edge comes next.
StepResult Phase1(Grammar& g, int K, int N, RuleSegment* cur, PageModelDocument* doc) {
  PDFTable* t = g.table;
  if (K != kRuleVertical) return kFail;
  if (g.c >= 0) {
    t->SetCellRightBorder(cur);
    ++g.columnsSeen;
  }
  if (N == kRuleShort) {
    g.phase = 2;
    g.cornerShorts = 0;
    ++g.r;
    g.c = -1;
    return kGoOn;
  }
  // The row's cells were created while its top edge was read. With three of them, a fourth
  // vertical is valid only as the closing one, which has already returned above.
  if (g.c >= t->GetCellCountInRow(g.r) - 1) return kFail;
  t->AddCell(g.r, g.c + 1);
  t->SetCellLeftBorder(cur);
  ++g.c;
  if (N == kRuleShortPair) g.phase = 3;
  // Here the bottom edge starts with a horizontal and no corner pair, so step is set to 3 at once
  // and the closing vertical can be recognised.
  if (N == kRuleHorizontal) {
    g.phase = 4;
    g.step = 3;
    CountStatistic(doc, "wordtable.lastRowAfterRule");
  }
  return kGoOn;
}

// Reads the edge between two rows. Each short but the last opens a cell of the new row, and the
// last is known by the vertical after it.
StepResult Phase2(Grammar& g, int K, int N, RuleSegment* cur) {
  PDFTable* t = g.table;
  if (K == kRuleHorizontal) {
    t->SetCellTopBorder(cur);
    return kGoOn;
  }
  if (K != kRuleShort) return kFail;
  if (N == kRuleVertical) {
    // The new row must have as many cells as the one above. After three closed cells, the fourth
    // short arrives with cornerShorts at 3.
    if (g.cornerShorts != g.columnsSeen) return kFail;
    g.phase = 1;
    g.columnsSeen = 0;
    g.c = -1;
    return kGoOn;
  }
  t->AddCell(g.r, g.c + 1);
  t->SetCellLeadingRules(cur, cur);
  ++g.c;
  ++g.cornerShorts;
  return kGoOn;
}

// Handles a vertical of the last row for both bottom-edge phases. The one directly before the
// closing corner ends the last cell; the others open a cell, within the number the row already
// has.
StepResult LastRowVertical(Grammar& g, int N, int closingClass, RuleSegment* cur) {
  PDFTable* t = g.table;
  if (g.step == 3 && N == closingClass) {
    t->SetCellRightBorder(cur);
    return kGoOn;
  }
  if (g.c >= t->GetCellCountInRow(g.r) - 1) return kFail;
  t->AddCell(g.r, g.c + 1);
  t->SetCellLeftBorder(cur);
  ++g.c;
  return kGoOn;
}

// Reads the last row when its bottom edge starts with a corner pair. The first pair only moves
// step to 3, and the second ends the table.
StepResult Phase3(Grammar& g, int K, int N, RuleSegment* cur) {
  PDFTable* t = g.table;
  switch (K) {
    case kRuleShort:
      if (g.c > 0) {
        t->AddCell(g.r, g.c - 1);
        t->AddCell(g.r, g.c);
      }
      return kGoOn;
    case kRuleShortPair:
      if (g.step == 2) {
        g.step = 3;
        return kGoOn;
      }
      return kEnd;
    case kRuleHorizontal:
      t->SetCellBottomBorder(cur);
      return kGoOn;
    case kRuleVertical:
      if (g.c >= 0) t->SetCellRightBorder(cur);
      return LastRowVertical(g, N, kRuleShortPair, cur);
    default:
      return kFail;
  }
}

// Reads the last row when no pair starts its bottom edge. A single short then ends the table.
StepResult Phase4(Grammar& g, int K, int N, RuleSegment* cur) {
  switch (K) {
    case kRuleShort:
      return kEnd;
    case kRuleHorizontal:
      g.table->SetCellBottomBorder(cur);
      return kGoOn;
    case kRuleVertical:
      return LastRowVertical(g, N, kRuleShort, cur);
    default:
      return kFail;
  }
}

}  // namespace

// Two short rules make a corner when they agree in x and width and b either starts at the same y
// as a or ends where a begins. For a at y 1000, b may be at 1000, or at 990 with height 10, but
// not at 1010.
bool IsShortPair(const RuleSegment* a, const RuleSegment* b) {
  if (!a || !b || a->removed || b->removed) return false;
  if (ClassOf(a) != kRuleShort || ClassOf(b) != kRuleShort) return false;
  return a->x == b->x && a->width == b->width && (b->y == a->y || b->y + b->height == a->y);
}

// Moves the cursor past the rule it classifies, or past both halves of a pair. A null cursor
// afterwards can also mean that the last rule was just read, so callers go by the class.
int NextRuleClass(RuleSegment** cursor) {
  RuleSegment* r = SkipRemoved(*cursor);
  if (!r) {
    *cursor = nullptr;
    return kRuleBoxOrEnd;
  }
  int k = ClassOf(r);
  RuleSegment* after = SkipRemoved(r->next);
  if (k == kRuleShort && after && IsShortPair(r, after)) {
    k = kRuleShortPair;
    after = SkipRemoved(after->next);
  }
  *cursor = after;
  return k;
}

// Parses one table from start and hands it to FinishTable. Running out of rules before a phase
// reports the end is a failure, and the unfinished table is freed on return.
bool BuildWordTable(PDFObjectDomain& domain, RuleSegment* start) {
  PageModelDocument* doc = domain.GetDocument();
  auto table = std::unique_ptr<PDFTable>(new (std::nothrow) PDFTable);
  if (!table) return false;
  table->SetDocument(doc);
  Grammar g{table.get()};
  RuleSegment* cursor = start;
  auto fail = [doc](const char* why) {
    CountStatistic(doc, std::string("wordtable.failed.") + why);
    return false;
  };
  RuleSegment* end = nullptr;
  for (;;) {
    RuleSegment* cur = SkipRemoved(cursor);
    if (!cur) return fail("outOfRules");
    const int K = NextRuleClass(&cursor);
    cur->visited = 1;
    if (K == kRuleShortPair && cur->next) cur->next->visited = 1;
    // The look-ahead runs on a copy, so the next round still reads the same rule as its own.
    RuleSegment* peek = cursor;
    const int N = NextRuleClass(&peek);
    StepResult result = kFail;
    switch (g.phase) {
      case 0: result = Phase0(g, K, N, cur); break;
      case 1: result = Phase1(g, K, N, cur, doc); break;
      case 2: result = Phase2(g, K, N, cur); break;
      case 3: result = Phase3(g, K, N, cur); break;
      default: result = Phase4(g, K, N, cur); break;
    }
    if (result == kFail) return fail("grammar");
    if (result == kEnd) {
      end = cursor;
      break;
    }
  }
  if (!table->CompleteBorders()) return fail("borders");
  CountStatistic(doc, "wordtable.made");
  CountStatistic(doc, "wordtable.rows", table->GetRowCount());
  // end is the first rule after the table. The marks tell FinishTable which shapes to leave out of
  // the gathering and which rules to retire.
  for (RuleSegment* r = start; r && r != end; r = r->next) r->tableCandidate = r->usedByTable = 1;
  if (FinishTable(domain, table.release(), start, false)) return true;
  // A refused table must not keep its claim on the rules, as a parse from another start may need
  // them.
  for (RuleSegment* r = start; r && r != end; r = r->next) r->tableCandidate = r->usedByTable = 0;
  return fail("refused");
}

// Takes ownership of table whatever the outcome. Cell layout changes its objects for good, so it
// runs on a clone while table keeps the originals, ready to be handed back if a check fails.
bool FinishTable(PDFObjectDomain& domain, PDFTable* table, RuleSegment* rules,
                 bool fromRecognizer) {
  RECT bounds{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  if (!table->GetBorderBounds(&bounds.left, &bounds.top, &bounds.right, &bounds.bottom) ||
      !table->ValidateSpans()) {
    delete table;
    return false;
  }
  table->SetDocument(domain.GetDocument());
  table->SetRootDomain(internal::RootOf(domain));
  const std::vector<PDFObject*> shapes = UsedShapes(rules);
  GatherInto(domain, table, bounds, &shapes);
  domain.Compact();
  auto* clone = static_cast<PDFTable*>(table->Clone());
  if (!clone) {
    table->MoveObjectsTo(&domain, -1);
    delete table;
    return false;
  }
  // Five characters or fewer refuse a table only when it comes from the recognizer; one parsed
  // from its rules may be nearly empty.
  if (clone->CountPlainTextChars() <= kMaxCharsOfRefusedTable && fromRecognizer)
    return Refuse(domain, table, clone, "littleText");
  DistributeContentToCells(*clone);
  LayoutCells(*clone, domain.chainShapes != 0);
  BuildCellParagraphs(*clone);
  if (CountTextBoxes(*clone) > 0 || CountTables(*clone) > 0)
    return Refuse(domain, table, clone, "nestedBox");
  // Recognizer tables are judged by how their cells read, parsed ones by having a simple grid.
  if (!(fromRecognizer ? CellsReadAsLines(*clone) : clone->IsSimpleGrid()))
    return Refuse(domain, table, clone, "notSimpleGrid");
  CountStatistic(domain.GetDocument(), "table.leftOutsideCells", clone->GetCount());

  // From here on there is no way back: the clone holds the copies, and the originals go with this
  // table.
  delete table;
  int z = INT_MAX;
  for (RuleSegment* r = rules; r; r = r->next) {
    if (!r->tableCandidate) continue;
    DisableRuleSources(r);
    r->removed = 1;
    // The table takes the lowest z-order among its rules, so rules at 12, 7 and 9 put it at 7.
    z = std::min(z, r->zOrder);
  }
  // A second gathering, now without exclusions, picks up what is still within the bounds. It then
  // leaves the table together with the objects that found no cell.
  GatherInto(domain, clone, bounds, nullptr);
  domain.Compact();
  if (domain.GetDocument() && domain.GetDocument()->GetOutputType() == kOutputSpreadsheet)
    clone->Clear(true);
  else
    clone->MoveObjectsTo(&domain, -1);
  if (z != INT_MAX) clone->zOrder = z;
  if (!domain.Add(clone)) {
    delete clone;
    return false;
  }
  clone->owner = &domain;
  return true;
}

// Makes at most one table per sweep, because a success changes both the domain and the rules the
// list was built from. The result is the number of tables made.
int DetectMWordTables(PDFObjectDomain& domain) {
  int made = 0;
  int before = INT_MAX;
  for (bool found = true; found;) {
    found = false;
    RuleList rules;
    CollectRuleSegments(domain, &rules, true, false, true);
    // A success must use up rules; otherwise the next sweep would find the
    // same table again.
    const int count = CountRules(rules, false);
    if (count >= before) break;
    before = count;
    // Starts are tried from the end of the list backwards, and a failed parse simply moves on to
    // the next earlier pair.
    for (RuleSegment* p = rules.last; p; p = p->prev)
      if (IsShortPair(p, p->next) && BuildWordTable(domain, p)) {
        ++made;
        found = true;
        break;
      }
    FreeRuleList(&rules);
    domain.RemoveEmptyShapes();
    domain.Compact();
    domain.SortByZOrder();
  }
  return made;
}

// Sweeps like the table search, but any rule may start a box. DetectFramedBox decides, and
// picturesOnly is passed through to it.
int DetectMWordTextBoxes(PDFObjectDomain& domain, bool picturesOnly) {
  int made = 0;
  int before = INT_MAX;
  for (bool found = true; found;) {
    found = false;
    RuleList rules;
    CollectRuleSegments(domain, &rules, false, false, true);
    const int count = CountRules(rules, false);
    if (count >= before) break;  // as for tables: no progress, no new sweep
    before = count;
    for (RuleSegment* p = rules.last; p; p = p->prev)
      if (DetectFramedBox(domain, p, picturesOnly)) {
        ++made;
        found = true;
        break;
      }
    FreeRuleList(&rules);
    domain.RemoveEmptyShapes();
    domain.Compact();
    domain.SortByZOrder();
  }
  return made;
}

// Boxes asked for with picturesOnly go first and the remaining boxes last, so that both table
// passes get their pick of the rules before a general box can claim a table's border.
bool DetectTablesAndTextBoxes(PDFObjectDomain& domain, const PageEndTable* continued) {
  domain.SortByZOrder();
  int total = DetectMWordTextBoxes(domain, true);
  total += DetectMWordTables(domain);
  total += CollectHVLinesFromPathsForNewTable(domain, continued);
  total += DetectMWordTextBoxes(domain, false);
  return total > 0;
}

}  // namespace layout
