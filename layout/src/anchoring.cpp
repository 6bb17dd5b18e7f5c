#include "layout/anchoring.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "cell_util.h"
#include "layout/block_grouping.h"
#include "layout/flowing_lines.h"
#include "layout/reading_order.h"
#include "pagemodel/image.h"
#include "pagemodel/shape.h"
#include "pass_util.h"

namespace layout {

using namespace pagemodel;

namespace {

using internal::WellFormed;

// A block narrower than a column of prose is read as a column of its own
// when it holds at least this many lines.
constexpr int kNarrowColumnLines = 3 * kColumnLines;

// Rotation of the matrix's x axis in degrees, 0 to 360.
double RotationDegrees(const ASFixedMatrix& m) {
  double a = std::atan2(FixedToDouble(m.b), FixedToDouble(m.a)) * 180.0 / M_PI;
  if (a < 0) a += 360.0;
  return a;
}

// Quarter turns put the object's width along the page's y axis.
bool IsSideways(double degrees) {
  return (degrees > 45 && degrees < 135) || (degrees > 225 && degrees < 315);
}

RECT CentredBox(POINT c, int w, int h) {
  const int l = c.x - w / 2, t = c.y - h / 2;
  return RECT{l, t, l + w, t + h};
}

RECT DisplayBoxOf(PDFObject* o) {
  RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  switch (o->GetType()) {
    case kTypeShape: {
      if (!o->IsFilled() && !o->IsStroked()) break;
      for (PDFObject* s = o; s; s = s->next) {
        PDFShape* shape = internal::AsShape(s);
        RECT r;
        if (!shape || !shape->GetPathBounds(&r, true)) continue;
        box = RECT{std::min(box.left, r.left), std::min(box.top, r.top),
                   std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
      }
      break;
    }
    case kTypeImage: {
      const Quad& q = o->quad;
      const int h = PointDistance(q.p[0].x, q.p[0].y, q.p[3].x, q.p[3].y);
      const int w = PointDistance(q.p[3].x, q.p[3].y, q.p[2].x, q.p[2].y);
      const POINT c{(q.p[0].x + q.p[2].x) / 2, (q.p[0].y + q.p[2].y) / 2};
      box = IsSideways(RotationDegrees(o->matrix)) ? CentredBox(c, h, w) : CentredBox(c, w, h);
      break;
    }
    case kTypeTextRun: {
      auto* r = static_cast<PDFTextRun*>(o);
      if (!r->IsGraphicText()) break;
      if (r->direction == kLeftToRight) {
        r->GetChainBounds(&box.left, &box.top, &box.right, &box.bottom, true);
      } else {
        int length = 0, height = 0;
        POINT c{0, 0};
        r->GetChainGeometry(&length, &height, &c, true);
        box = IsSideways(FixedToDouble(r->angle)) ? CentredBox(c, height, length)
                                                  : CentredBox(c, length, height);
      }
      break;
    }
    case kTypeTable:
      static_cast<PDFTable*>(o)->GetBorderBounds(&box.left, &box.top, &box.right, &box.bottom);
      break;
    case kTypeDomain: {
      auto* d = static_cast<PDFObjectDomain*>(o);
      d->UpdateBounds(true);
      d->GetQuadRect(&box);
      break;
    }
    default:
      break;
  }
  return box;
}

// A table is a nested domain too: it travels with the text beside it.
bool IsAnchorable(const PDFObject* o) {
  const int t = o->GetType();
  return t == kTypeShape || t == kTypeImage || t == kTypeDomain || t == kTypeTable;
}

void Anchor(PDFTextRun* run, PDFObject* x) {
  run->attached.push_back(x);
  x->consumed = 1;
}

PDFObjectDomain* FindFlow(PDFObjectDomain& domain, bool selfIsFlow) {
  if (selfIsFlow) return &domain;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObjectDomain* d = internal::AsNestedDomain(domain.GetAt(i));
    if (d && !d->deleted && d->IsMainFlow()) return d;
  }
  return nullptr;
}

// The last line of the flow whose top is not below the object's top.
PDFTextRun* FindAnchorLine(PDFObjectDomain& flow, int top, bool skipEmptyLines) {
  PDFTextRun* anchor = nullptr;
  for (int i = 0; i < flow.GetCount(); ++i) {
    PDFTextRun* r = internal::AsRun(flow.GetAt(i));
    if (!r || r->deleted || r->prev || !r->lineExtents) continue;
    if (r->lineExtents->top > top) break;
    if (skipEmptyLines && !r->next && r->text.empty()) continue;
    anchor = r;
  }
  return anchor;
}

// A block wholly left of the flow's line (a paragraph, once the lines are
// joined), its middle within the line's height, is read before it, as a
// row is read from the left: a borderless table's name before the
// description beside it. It goes with the line before; with the line
// itself when there is none.
PDFTextRun* ReadBeforeLineBeside(PDFObjectDomain& flow, PDFTextRun* line, const RECT& b, bool skipEmptyLines) {
  const FLOWING_LINE_DESC& d = *line->lineExtents;
  // The line's own first glyph: a line's extents may reach out to the
  // flow's margin.
  RECT first{};
  line->GetQuadRect(&first);
  if (b.right > first.left || b.top + b.bottom > 2 * d.bottom) return line;
  PDFTextRun* before = nullptr;
  for (int i = 0; i < flow.GetCount(); ++i) {
    PDFTextRun* r = internal::AsRun(flow.GetAt(i));
    if (!r || r->deleted || r->prev || !r->lineExtents) continue;
    if (r == line) break;
    if (skipEmptyLines && !r->next && r->text.empty()) continue;
    before = r;
  }
  return before ? before : line;
}

// A table above every line of the flow goes before the topmost line (the
// emitter writes a run's objects before its text), not after the page's
// text.
void AnchorBeforeFirstLine(PDFObjectDomain& flow, PDFObject* x, bool skipEmptyLines) {
  PDFTextRun* first = nullptr;
  for (int i = 0; i < flow.GetCount(); ++i) {
    PDFTextRun* r = internal::AsRun(flow.GetAt(i));
    if (!r || r->deleted || r->prev || !r->lineExtents) continue;
    if (skipEmptyLines && !r->next && r->text.empty()) continue;
    if (!first || r->lineExtents->top < first->lineExtents->top) first = r;
  }
  if (first) Anchor(first, x);
}

// The span of the flow's lines level with the rows top..bottom (the lines'
// own glyphs, not the box the page fitting gave the flow) and their count;
// every line of a paragraph keeps its extents.
RECT LevelLinesSpan(const PDFObjectDomain& flow, int top, int bottom, int* lines) {
  RECT span{INT_MAX, top, INT_MIN, bottom};
  *lines = 0;
  for (int i = 0; i < flow.GetCount(); ++i) {
    const PDFTextRun* r = internal::AsRun(flow.GetAt(i));
    if (!r || r->deleted || !r->lineExtents) continue;
    const FLOWING_LINE_DESC& d = *r->lineExtents;
    if (d.bottom <= top || d.top >= bottom || d.textRight <= d.left) continue;
    // The line's first glyph: the fitting moves a heading's or an indented
    // line's left to the flow's margin.
    RECT glyph{};
    r->GetQuadRect(&glyph);
    span.left = std::min(span.left, std::max(d.left, glyph.left));
    span.right = std::max(span.right, d.textRight);
    ++*lines;
  }
  return span;
}

// Whether the other blocks of the page leave white at least `least` wide
// through the whole height of the gutter between the flow and x.
bool GutterStaysWhite(PDFObjectDomain& page, const PDFObjectDomain& flow, const PDFObject& x,
                      const RECT& gutter, int least) {
  std::vector<std::pair<int, int>> taken;
  for (int i = 0; i < page.GetCount(); ++i) {
    const PDFObject* o = page.GetAt(i);
    if (!o || o->deleted || o == &flow || o == &x || o->prev) continue;
    if (o->GetType() != kTypeDomain && o->GetType() != kTypeTable) continue;
    if (!WellFormed(o->chainBox)) continue;
    const RECT& b = o->chainBox;
    if (b.left < gutter.right && b.right > gutter.left && b.top < gutter.bottom && b.bottom > gutter.top)
      taken.emplace_back(std::max(b.left, gutter.left), std::min(b.right, gutter.right));
  }
  std::sort(taken.begin(), taken.end());
  int from = gutter.left;
  for (const auto& t : taken) {
    if (t.first - from >= least) return true;
    from = std::max(from, t.second);
  }
  return gutter.right - from >= least;
}

// A block of text wholly left or right of the flow is a column of its own:
// anchored at the flow's line beside its top, it would cut into the flow's
// paragraphs; left free, it is read whole, in column order. Beside the
// flow's box, or beside the flow's own lines level with it when both sides
// are several lines deep and nothing else crosses the white between them
// (the page fitting widens a flow's box to the margins, over the columns
// beside it).
bool IsColumnBesideFlow(PDFObjectDomain& page, PDFObjectDomain& flow, const PDFObject& x) {
  if (x.GetType() != kTypeDomain) return false;
  RECT box{};
  flow.GetQuadRect(&box);
  const RECT& b = x.chainBox;
  if (b.right <= box.left || b.left >= box.right) return true;
  // A Word page keeps the column anchored at the line beside its top, where
  // the page shows it; only a book reads the anchored column into the flow.
  const PageModelDocument* doc = page.GetDocument();
  if (!doc || (doc->GetOutputType() != kOutputEpub && doc->GetOutputType() != kOutputMobi)) return false;
  const auto& block = static_cast<const PDFObjectDomain&>(x);
  const int em = GetLastLineSize(block);
  // A narrow block is a column too when it runs down many lines: a card's
  // column of code beside its descriptions.
  const int lines = TextLines(block);
  if (lines < kColumnLines || (b.right - b.left < kColumnEms * em && lines < kNarrowColumnLines)) return false;
  int level = 0;
  const RECT span = LevelLinesSpan(flow, b.top, b.bottom, &level);
  if (level < kColumnLines || span.right - span.left < kColumnEms * em) return false;
  RECT gutter{0, std::max(b.top, span.top), 0, std::min(b.bottom, span.bottom)};
  if (b.left >= span.right) {
    gutter.left = span.right, gutter.right = b.left;
  } else if (b.right <= span.left) {
    gutter.left = b.right, gutter.right = span.left;
  } else {
    return false;
  }
  return GutterStaysWhite(page, flow, x, gutter, em);
}

// Whether a text block that is no column by itself ends or starts one that
// is: wholly beside the flow's text (the span of all its lines), it shares
// the width of a column beside the flow above or below it (the column's
// last line, a note under it). A book reads it with that column, as plain
// text does.
bool ContinuesColumnBeside(const RECT& flowText, const std::vector<RECT>& columns, const PDFObject& x) {
  const RECT& b = x.chainBox;
  if (x.GetType() != kTypeDomain || (b.left < flowText.right && b.right > flowText.left)) return false;
  for (const RECT& c : columns) {
    const int shared = std::min(b.right, c.right) - std::max(b.left, c.left);
    if (2 * shared > std::min(b.right - b.left, c.right - c.left)) return true;
  }
  return false;
}

void AnchorObject(PDFObjectDomain& flow, PDFTextRun* line, PDFObject* x) {
  const FLOWING_LINE_DESC& d = *line->lineExtents;
  PDFTextRun* z = line->LastRun();
  if (z->text.empty()) {
    Anchor(z, x);
    return;
  }
  PDFTextRun* empty =
      MakeSpacerRun(*line, d.right, d.top, d.right, d.bottom, d.baseline, z->sizeTwips);
  if (!empty) return;
  empty->lineExtents.reset();  // part of the line, not a line of its own
  if (!flow.Add(empty)) {
    delete empty;
    return;
  }
  z->LinkNext(empty);
  Anchor(empty, x);
}

const char* KindName(const PDFObject* o) {
  switch (o->GetType()) {
    case kTypeShape: return "shape";
    case kTypeImage: return "image";
    default: return "domain";
  }
}

// Where an object stands in the drawing order. A block of text has no
// place of its own: its lines were drawn where its first run was, so a
// label printed over a picture drawn before it is not pulled to the
// picture's anchor.
int DrawnAt(const PDFObject* o) {
  if (o->zOrder >= 0 || o->GetType() != kTypeDomain) return o->zOrder;
  const auto* d = static_cast<const PDFObjectDomain*>(o);
  int z = INT_MAX;
  for (int i = 0; i < d->GetCount(); ++i) {
    const PDFObject* r = d->GetAt(i);
    if (r && !r->deleted && r->GetType() == kTypeTextRun && r->zOrder >= 0) z = std::min(z, r->zOrder);
  }
  return z == INT_MAX ? o->zOrder : z;
}

// Moves an object that overlaps one drawn at or after it, at an earlier
// anchor, to that anchor; true when anything moved.
bool GatherOverlaps(std::vector<std::vector<PDFObject*>*>& lists) {
  bool moved = false;
  for (size_t d = lists.size(); d-- > 1;) {
    std::vector<PDFObject*>& list = *lists[d];
    for (PDFObject*& g : list) {
      if (!g || !WellFormed(g->chainBox)) continue;
      bool placed = false;
      for (size_t k = 0; k < d && !placed; ++k)
        for (PDFObject* p : *lists[k]) {
          if (!p || DrawnAt(p) < DrawnAt(g) || !RectsOverlap(p->chainBox, g->chainBox)) continue;
          lists[k]->push_back(g);
          g = nullptr;
          placed = moved = true;
          break;
        }
    }
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
  }
  return moved;
}

}  // namespace

int TextLines(const PDFObjectDomain& d) {
  int lines = 0;
  for (int i = 0; i < d.GetCount(); ++i) {
    const PDFTextRun* r = internal::AsRun(d.GetAt(i));
    if (!r || r->deleted || (r->prev && !r->lineExtents)) continue;
    for (const PDFTextRun* k = r; k && (k == r || !k->lineExtents); k = k->NextRun())
      if (!k->IsWhiteSpace(false)) {
        ++lines;
        break;
      }
  }
  return lines;
}

void GetDisplayBox(PDFObject* object, int* left, int* top, int* right, int* bottom) {
  const RECT box = DisplayBoxOf(object);
  *left = box.left;
  *top = box.top;
  *right = box.right;
  *bottom = box.bottom;
}

void ReflowText(PDFObjectDomain& domain, bool selfIsFlow, bool skipEmptyLines) {
  PDFObjectDomain* flow = FindFlow(domain, selfIsFlow);
  if (!flow || !flow->HasFlowingLines()) return;
  PageModelDocument* doc = domain.GetDocument();
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* o = domain.GetAt(i);
    if (o && !o->deleted && !o->prev) o->chainBox = DisplayBoxOf(o);
  }
  // A book reads a block or table in another column of the page whole, in
  // column order, instead of cutting it into the flow's column.
  const bool book = doc && (doc->GetOutputType() == kOutputEpub || doc->GetOutputType() == kOutputMobi);
  std::vector<int> gutters;
  if (book) gutters = ColumnGutters(domain);
  const int flowColumn = ColumnOf(gutters, *flow);
  std::vector<bool> column(domain.GetCount(), false);
  std::vector<RECT> columns;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* x = domain.GetAt(i);
    if (!x || x->deleted || x->background || x == flow || x->prev || !IsAnchorable(x)) continue;
    if (!WellFormed(x->chainBox) || !IsColumnBesideFlow(domain, *flow, *x)) continue;
    column[i] = true;
    columns.push_back(x->chainBox);
  }
  int flowLines = 0;
  const RECT flowText = LevelLinesSpan(*flow, INT_MIN, INT_MAX, &flowLines);
  const bool continuations = book && !columns.empty() && flowLines > 0;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* x = domain.GetAt(i);
    if (!x || x->deleted || x->background || x == flow || x->prev || !IsAnchorable(x)) continue;
    if (!WellFormed(x->chainBox)) continue;
    if (column[i] || (continuations && ContinuesColumnBeside(flowText, columns, *x))) continue;
    if (!gutters.empty() && (x->GetType() == kTypeDomain || x->GetType() == kTypeTable) &&
        ColumnOf(gutters, *x) != flowColumn)
      continue;
    PDFTextRun* line = FindAnchorLine(*flow, x->chainBox.top, skipEmptyLines);
    if (line && x->GetType() == kTypeDomain) line = ReadBeforeLineBeside(*flow, line, x->chainBox, skipEmptyLines);
    if (line)
      AnchorObject(*flow, line, x);
    else if (x->GetType() == kTypeTable)
      AnchorBeforeFirstLine(*flow, x, skipEmptyLines);
    CountStatistic(doc, std::string("anchor.") + KindName(x) + (x->consumed ? ".anchored" : ".free"));
  }
  // Anchored objects leave the shape chains they were drawn in.
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* o = domain.GetAt(i);
    if (!o || o->deleted || o == flow || o->prev) continue;
    PDFObject* cur = o->next;
    while (cur) {
      PDFObject* after = cur->next;
      if (cur->consumed) cur->UnlinkPrev();
      cur = after;
    }
  }
  flow->SortObjects();
  std::vector<PDFTextRun*> anchoredRuns;
  for (int i = 0; i < flow->GetCount(); ++i) {
    PDFTextRun* r = internal::AsRun(flow->GetAt(i));
    if (!r || r->attached.empty()) continue;
    SortTextRunArray(r->attached);
    anchoredRuns.push_back(r);
  }

  std::vector<PDFObject*> holder;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* o = domain.GetAt(i);
    if (!o || o->deleted || o->consumed) continue;
    const PDFTextRun* r = internal::AsRun(o);
    if (o->GetType() == kTypeShape || o->GetType() == kTypeImage || (r && r->IsGraphicText()))
      holder.push_back(o);
  }
  std::vector<std::vector<PDFObject*>*> lists;
  if (!holder.empty()) lists.push_back(&holder);
  for (PDFTextRun* r : anchoredRuns) lists.push_back(&r->attached);
  while (GatherOverlaps(lists)) {
  }
  for (std::vector<PDFObject*>* list : lists) SortTextRunArray(*list);
  for (PDFObject* o : holder) o->consumed = 0;
}

}  // namespace layout
