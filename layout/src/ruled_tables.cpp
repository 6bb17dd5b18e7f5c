// The domain's bridge to the ruling-line table recogniser: the domain's rule
// segments become rulings, and every grid the recogniser accepts becomes a
// PDFTable that FinishTable fills from the page and keeps or refuses.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

#include "layout/continued_tables.h"
#include "layout/rule_segments.h"
#include "layout/ruling_tables.h"
#include "layout/word_tables.h"
#include "pagemodel/page_model_document.h"
#include "pagemodel/shape.h"
#include "pass_util.h"

namespace layout {

using namespace pagemodel;

namespace {

constexpr int kFewestRulings = 8;
constexpr int kMostRulings = 5000;
constexpr int kCollectedLimit = 10000;

// Half up, truncated toward zero (a negative value moves one toward zero).
int RoundCoordinate(int v) { return static_cast<int>(v + 0.5); }

RulingLine ToRuling(const RuleSegment& r) {
  RulingLine l;
  l.top = RoundCoordinate(r.y);
  l.left = RoundCoordinate(r.x);
  l.right = RoundCoordinate(r.x + r.width);
  l.bottom = RoundCoordinate(r.y + r.height);
  l.red = static_cast<int>(r.colour & 0xFF);
  l.green = static_cast<int>((r.colour >> 8) & 0xFF);
  l.blue = static_cast<int>((r.colour >> 16) & 0xFF);
  l.sources.push_back(r.index);
  return l;
}

RuleSegment ToBorder(const RulingLine& l) {
  RuleSegment r;
  r.colour = static_cast<COLORREF>((l.red & 0xFF) | ((l.green & 0xFF) << 8) | ((l.blue & 0xFF) << 16));
  r.x = l.left;
  r.y = l.top;
  r.width = l.right - l.left;
  r.height = l.bottom - l.top;
  r.zOrder = 0;
  return r;
}

void BookRunTime(PageModelDocument* doc, double ms) {
  static const int kBuckets[] = {2000, 1500, 1200, 1000, 500, 200, 100};
  for (int limit : kBuckets)
    if (ms > limit) {
      CountStatistic(doc, "ruledtable.runtime.over" + std::to_string(limit));
      return;
    }
  CountStatistic(doc, "ruledtable.runtime.fast");
}

// The table of a kind-1 candidate; null when memory runs out.
PDFTable* MakeTable(const TableCandidate& c, PageModelDocument* doc) {
  const TableGrid* grid = c.useAlternative && c.alternativeGrid ? c.alternativeGrid.get() : c.grid.get();
  if (!grid) return nullptr;
  if (c.useAlternative) CountStatistic(doc, "ruledtable.spanGrid");
  auto table = std::unique_ptr<PDFTable>(new (std::nothrow) PDFTable);
  if (!table) return nullptr;
  table->SetDocument(doc);
  for (std::size_t i = 0; i < grid->rows.size(); ++i) {
    const auto& cells = grid->rows[i].cells;
    for (std::size_t j = 0; j < cells.size(); ++j) {
      const TableGridCell& cell = cells[j];
      table->AddCell(static_cast<int>(i), static_cast<int>(j));
      if (!table->GetCurrentCell()) return nullptr;
      if (c.useAlternative) {
        table->SetCellRowSpan(cell.rowSpan);
        table->SetCellColSpan(cell.columnSpan);
        table->SetCellGridRow(cell.row);
        table->SetCellGridColumn(cell.column);
      }
      const RuleSegment left = ToBorder(cell.leftBorder), right = ToBorder(cell.rightBorder);
      const RuleSegment top = ToBorder(cell.topBorder), bottom = ToBorder(cell.bottomBorder);
      table->SetCellLeftBorder(&left);
      table->SetCellRightBorder(&right);
      table->SetCellTopBorder(&top);
      table->SetCellBottomBorder(&bottom);
    }
  }
  return table.release();
}

long long GridArea(const TableCandidate& c) {
  if (!c.grid) return 0;
  return static_cast<long long>(c.grid->right - c.grid->left) * (c.grid->bottom - c.grid->top);
}

bool Holds(const std::vector<int>& sorted, int v) { return std::binary_search(sorted.begin(), sorted.end(), v); }

// Filled rectangles of a colour: the candidates for cells shaded as a grid.
std::vector<ShadedBox> ShadedBoxes(PDFObjectDomain& domain) {
  std::vector<ShadedBox> boxes;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFShape* shape = internal::AsShape(domain.GetAt(i));
    if (!shape || shape->deleted || !shape->IsFilled() || shape->GetFillImage() || shape->fillColor == internal::kWhite)
      continue;
    int count = 0;
    const PathSegment* seg = shape->GetSegments(&count);
    for (int k = 0; k < count; ++k) {
      if (seg[k].kind != kRectSegment) continue;
      const POINT* p = seg[k].twips;
      if (!(p[0].y == p[1].y && p[1].x == p[2].x) && !(p[0].x == p[1].x && p[1].y == p[2].y)) continue;
      boxes.push_back(ShadedBox{QuadBounds(Quad{{p[0], p[1], p[2], p[3]}}), shape->fillColor});
    }
  }
  return boxes;
}

int CellCount(const TableGrid& grid) {
  int n = 0;
  for (const TableGridRow& row : grid.rows) n += static_cast<int>(row.cells.size());
  return n;
}

// Boxes the recogniser set apart as a table nested in a cell of the outer
// grid, though each box sits under a column of that grid and they stand
// under more than one column: they are the outer table's own cells, drawn
// with their sides where the rows around them leave theirs undrawn (the
// recogniser then merges those rows into one cell across the columns). A
// table truly nested in a cell has its inner sides inside that cell's column.
bool CellsOfOuterGrid(const TableGrid& outer, const TableGrid& boxes, int margin) {
  std::vector<int> sides;
  for (const TableGridRow& row : outer.rows)
    for (const TableGridCell& cell : row.cells) {
      sides.push_back(cell.left);
      sides.push_back(cell.right);
    }
  std::sort(sides.begin(), sides.end());
  sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
  auto column = [&](int x) {
    for (std::size_t k = 0; k < sides.size(); ++k)
      if (std::abs(sides[k] - x) <= margin) return static_cast<int>(k);
    return -1;
  };
  std::vector<int> columns;
  for (const TableGridRow& row : boxes.rows)
    for (const TableGridCell& cell : row.cells) {
      const int left = column(cell.left), right = column(cell.right);
      if (left < 0 || right < 0 || right <= left) return false;
      columns.push_back(left);
    }
  std::sort(columns.begin(), columns.end());
  return std::unique(columns.begin(), columns.end()) - columns.begin() > 1;
}

// The lattice tables join the recogniser's: one where it found nothing, or
// instead of the one grid it found over the same rectangle when that grid
// has no merged cells and the lattice has more cells (the recogniser joins
// cells whose shared side is left undrawn; a cell drawn across columns is
// merged on purpose and stays). Boxes the recogniser nested in the grid
// that are cells of its columns show that its merged cells were not drawn
// so: the lattice stands for the grid and the boxes together.
void AddPartialBorderTables(std::vector<TableCandidate> lattices, std::vector<TableCandidate>* candidates) {
  constexpr int kMargin = 60;
  auto same = [](int a, int b) { return std::abs(a - b) <= kMargin; };
  for (TableCandidate& l : lattices) {
    std::vector<std::size_t> overlapping;
    for (std::size_t i = 0; i < candidates->size(); ++i) {
      const TableCandidate& c = (*candidates)[i];
      if (c.kind != kRulingAccepted || !c.grid) continue;
      const TableGrid& g = *c.grid;
      if (g.right > l.left && l.right > g.left && g.bottom > l.top && l.bottom > g.top) overlapping.push_back(i);
    }
    // The outer grid first: the one that holds every other.
    std::stable_sort(overlapping.begin(), overlapping.end(),
                     [&](std::size_t a, std::size_t b) { return GridArea((*candidates)[a]) > GridArea((*candidates)[b]); });
    bool nestedBoxes = overlapping.size() > 1;
    int boxCells = 0;
    for (std::size_t k = 1; k < overlapping.size() && nestedBoxes; ++k) {
      const TableGrid& outer = *(*candidates)[overlapping.front()].grid;
      const TableGrid& inner = *(*candidates)[overlapping[k]].grid;
      nestedBoxes = inner.left >= outer.left - kMargin && inner.right <= outer.right + kMargin &&
                    inner.top >= outer.top - kMargin && inner.bottom <= outer.bottom + kMargin &&
                    CellsOfOuterGrid(outer, inner, kMargin);
      boxCells += CellCount(inner);
    }
    if (overlapping.size() > 1 && !nestedBoxes) continue;
    if (!overlapping.empty()) {
      TableCandidate& c = (*candidates)[overlapping.front()];
      const TableGrid& g = *c.grid;
      if ((!nestedBoxes && (c.useAlternative || RulingTableRecognizer::HasSpannedCells(g))) || !same(g.left, l.left) ||
          !same(g.right, l.right) || !same(g.top, l.top) || !same(g.bottom, l.bottom) ||
          CellCount(*l.grid) <= CellCount(g) + boxCells)
        continue;
      for (std::size_t i : overlapping) (*candidates)[i].kind = kRulingRejectedGrid;
    }
    candidates->push_back(std::move(l));
  }
}

void ClearMarks(RuleList& rules) {
  for (RuleSegment* r = rules.first; r; r = r->next) r->tableCandidate = r->usedByTable = 0;
}

// A ruled table keeps its text off its rules, so no side of a cell inside
// the table falls between two letters of a word. A grid that does cut one (a frame around
// prose, grown into rows and columns from a small box drawn round a word or
// two inside it) is no table of the page. Two letters belong to one word
// when they follow each other on a line with less than an eighth of an em
// between them; a word space is about a quarter of an em.
bool CutsWords(const TableGrid& grid, PDFObjectDomain& domain) {
  for (int i = 0; i < domain.GetCount(); ++i) {
    const PDFTextRun* a = internal::AsRun(domain.GetAt(i));
    if (!a || a->deleted || a->direction != kLeftToRight || a->IsWhiteSpace(false) || !a->next) continue;
    const PDFTextRun* b = internal::AsRun(a->next);
    if (!b || b->deleted || b->direction != kLeftToRight || b->IsWhiteSpace(false)) continue;
    const RECT ra = QuadBounds(a->fontBoxValid ? a->fontBoxTwips : a->quad);
    const RECT rb = QuadBounds(b->fontBoxValid ? b->fontBoxTwips : b->quad);
    const int em = std::max(a->sizeTwips, b->sizeTwips);
    if (em <= 0 || rb.left - ra.right >= em / 8 || rb.left <= ra.left) continue;
    const int left = (ra.left + ra.right) / 2, right = (rb.left + rb.right) / 2;
    const int middle = (ra.top + ra.bottom) / 2;
    for (const TableGridRow& row : grid.rows)
      for (const TableGridCell& cell : row.cells) {
        if (middle <= cell.top || middle >= cell.bottom) continue;
        for (int side : {cell.left, cell.right})
          if (side > left && side < right && side > grid.left && side < grid.right) return true;
      }
  }
  return false;
}

// Makes a table of every accepted candidate, smaller ones first: a table
// drawn inside another's cell must be made before the outer one gathers the
// cell's content, or its cells would run together as lines of the outer
// cell. The number of tables made.
int FinishCandidates(PDFObjectDomain& domain, RuleList& rules, std::vector<TableCandidate>& candidates) {
  PageModelDocument* doc = domain.GetDocument();
  int made = 0;
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const TableCandidate& a, const TableCandidate& b) { return GridArea(a) < GridArea(b); });
  for (TableCandidate& c : candidates) {
    if (c.kind != kRulingAccepted) {
      CountStatistic(doc, "ruledtable.kind" + std::to_string(c.kind));
      continue;
    }
    if (c.grid && CutsWords(*c.grid, domain)) {
      CountStatistic(doc, "ruledtable.cutsWords");
      continue;
    }
    PDFTable* table = MakeTable(c, doc);
    if (!table) continue;
    const int maxBorder = table->GetMaxBorderWidth();
    if (maxBorder > 119)
      CountStatistic(doc, "ruledtable.borderOver119");
    else if (maxBorder > 39)
      CountStatistic(doc, "ruledtable.borderOver39");
    std::vector<int> outside = c.outsideSegments, used = c.usedSegments, dropped = c.droppedSegments;
    for (auto* list : {&outside, &used, &dropped}) std::sort(list->begin(), list->end());
    ClearMarks(rules);
    for (RuleSegment* r = rules.first; r; r = r->next) {
      if (r->removed || Holds(outside, r->index)) continue;
      if (Holds(used, r->index))
        r->tableCandidate = r->usedByTable = 1;
      else if (!Holds(dropped, r->index))
        r->usedByTable = 1;
    }
    const std::size_t rows = c.grid ? c.grid->rows.size() : 0;
    if (FinishTable(domain, table, rules.first, true)) {
      ++made;
      if (rows >= 2 && rows <= 5) CountStatistic(doc, "ruledtable.rows" + std::to_string(rows));
      if (c.grid && c.grid->borderColourCount > 1) CountStatistic(doc, "ruledtable.manyColours");
    } else {
      ClearMarks(rules);
    }
  }
  return made;
}

}  // namespace

int CollectHVLinesFromPathsForNewTable(PDFObjectDomain& domain, const PageEndTable* continued) {
  PageModelDocument* doc = domain.GetDocument();
  RuleList rules;
  CollectRuleSegments(domain, &rules, true, false, true);
  AppendDashedRules(domain, &rules);
  std::vector<RulingLine> lines;
  for (RuleSegment* r = rules.first; r && lines.size() <= kCollectedLimit; r = r->next) lines.push_back(ToRuling(*r));
  // Producers often leave a table's sides open or mark its cells by shading
  // alone; the rulings those imply go in beside the drawn ones.
  if (lines.size() <= kCollectedLimit) {
    AddShadedCellEdges(ShadedBoxes(domain), &lines);
    CloseOpenBottom(&lines);
    CloseOpenSides(&lines);
  }
  const std::size_t n = lines.size();
  int made = 0;
  if (n > kMostRulings) {
    CountStatistic(doc, n > kCollectedLimit ? "ruledtable.tooManyRulings" : "ruledtable.manyRulings");
  } else if (n >= kFewestRulings) {
    std::vector<TableCandidate> candidates;
    {
      RulingTableRecognizer recognizer;
      const auto start = std::chrono::steady_clock::now();
      recognizer.Run(lines, domain.pageWidth, domain.pageHeight, 1.0);
      BookRunTime(doc, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      candidates = recognizer.TakeTables();
    }
    const std::vector<RECT> words = internal::WordBoxes(domain);
    std::vector<TableCandidate> lattices = FindPartialBorderTables(lines);
    JoinContinuationRows(&lattices, words);
    AddPartialBorderTables(std::move(lattices), &candidates);
    AddUnruledColumns(&candidates, words);
    SplitRowsAtSideEnds(&candidates, lines, words);
    SplitColumnsAtWhiteGaps(&candidates, words);
    made = FinishCandidates(domain, rules, candidates);
  }
  // A rule under a header needs no other, and the part of a table carried
  // over from the page before none at all: they are looked for among the
  // rules and words the tables above left.
  if (n <= kMostRulings && (n > 0 || continued)) {
    auto left = [&] {
      std::vector<RulingLine> out;
      for (RuleSegment* r = rules.first; r; r = r->next)
        if (!r->removed) out.push_back(ToRuling(*r));
      return out;
    };
    if (n > 0) {
      std::vector<TableCandidate> headed = FindHeaderRuleTables(left(), internal::WordBoxes(domain));
      made += FinishCandidates(domain, rules, headed);
    }
    if (continued) {
      std::vector<TableCandidate> part = FindContinuedTable(*continued, left(), internal::WordBoxes(domain));
      made += FinishCandidates(domain, rules, part);
    }
  }
  FreeRuleList(&rules);
  domain.RemoveEmptyShapes();
  domain.Compact();
  domain.SortByZOrder();
  return made;
}

}  // namespace layout
